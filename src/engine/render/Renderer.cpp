/*
 * Runs the frame loop's drawing. Render times the frame and calls DrawFrame, which lays the scene,
 * its UI, the overlays and the statistics box over each other in the window's back buffer; it then
 * saves a requested screenshot, swaps and updates the statistics. Capture goes through the same
 * DrawFrame but reads the pixels back instead of swapping. Screenshot requests from F12 or the
 * console only set a flag and a path, which the next Render consumes. Create must succeed before
 * any of this, as it initialises the scene renderer and the painter.
 */
#include "engine/render/Renderer.h"

#include <SDL.h>
#include "engine/render/Gl.h"

#include <fmt/format.h>
#include <algorithm>
#include <cstdlib>
#include <ctime>

#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "engine/render/Camera.h"
#include "engine/render/QualitySettings.h"
#include "engine/ui/EventSystem.h"

namespace rb {

namespace {
double MsBetween(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

// Tells an unset variable (nullopt) from one set to nothing (an empty string), and copies the
// text, since the storage behind getenv can change later.
std::optional<std::string> GetEnv(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::optional<std::string>(v) : std::nullopt;
}
}  // namespace

Renderer::Renderer(std::shared_ptr<RenderSurface> w, std::shared_ptr<QualitySettings> q)
    : window(std::move(w)), quality(std::move(q)) {}

std::shared_ptr<Renderer> Renderer::Create(Engine& engine, std::shared_ptr<RenderSurface> window,
                                           std::shared_ptr<QualitySettings> quality, std::string& error,
                                           const std::string& font, const std::filesystem::path& shaderCache) {
  if (!window || !quality) {
    error = "the renderer needs a window and the quality settings";
    return nullptr;
  }
  // The constructor is private, so std::make_shared could not reach it.
  std::shared_ptr<Renderer> r(new Renderer(window, quality));
  if (!shaderCache.empty())
    r->shaderCache = std::make_unique<ShaderBinaryCache>(shaderCache, ShaderBinaryCache::DriverId());
  // The scene renderer keeps this raw cache pointer for programs it builds in later frames, so the
  // cache is owned by the renderer and must outlive them.
  if (!r->scene.Init(error, r->shaderCache.get())) return nullptr;
  std::string fontError;
  if (!r->painter.Init(fontError, font, r->shaderCache.get())) {
    error = "the UI cannot draw text: " + fontError;
    return nullptr;
  }
  Renderer* self = r.get();
  // The raw pointer is enough here because the destructor removes the listener. A failed return
  // above leaves windowListener at 0, which tells the destructor there is nothing to remove.
  r->windowListener = window->AddEventListener([self](const SDL_Event& e) {
    // The event's key fields are valid only for key events, hence the type test first. Without the
    // repeat test, holding F3 would flicker the box.
    if (e.type != SDL_KEYDOWN || e.key.repeat) return;
    if (e.key.keysym.sym == SDLK_F3) self->overlay = !self->overlay;
    if (e.key.keysym.sym == SDLK_F12) self->RequestScreenshot();
  });
  // The console command is not unregistered by the destructor, so it holds a weak pointer: it
  // neither keeps the renderer alive nor reaches a destroyed one.
  std::weak_ptr<Renderer> weak = r;
  engine.GetConsole().Register(
      "screenshot", {{"FILE", ArgKind::Rest, true}},
      "saves the current frame as a PNG (in the pictures folder when no FILE is given)", [weak](const ConsoleArgs& a) {
        auto self = weak.lock();
        if (!self) return ConsoleResult{false, "there is no renderer"};
        self->RequestScreenshot(a.Has(0) ? std::filesystem::path(a.Str(0)) : std::filesystem::path());
        return ConsoleResult{true, "the screenshot is taken at the end of this frame"};
      });
  engine.GetLog().Infof("renderer ready: quality \"{}\", up to {}x multisampling", quality->Current().name,
                        r->scene.MaxSamples());
  return r;
}

Renderer::~Renderer() {
  if (window && windowListener) window->RemoveEventListener(windowListener);
}

glm::ivec2 Renderer::ScreenSize() const { return window->Size(); }

// Ids count up from 1 and are not reused; overlays draw in the order they were added, later ones
// on top.
int Renderer::AddOverlay(Overlay o) {
  overlays.emplace_back(nextOverlay, std::move(o));
  return nextOverlay++;
}

void Renderer::RemoveOverlay(int id) {
  std::erase_if(overlays, [id](const auto& p) { return p.first == id; });
}

// One request is held at a time: a second one before the next Render replaces the first one's
// path.
void Renderer::RequestScreenshot(std::filesystem::path file) {
  screenshotPending = true;
  screenshotFile = std::move(file);
}

void Renderer::DrawFrame(Engine& engine) {
  glm::ivec2 screen = window->Size();
  PassStats ps;
  Scene* current = engine.CurrentScene();
  Camera* camera = current ? Camera::FindMain(*current) : nullptr;
  if (camera) {
    // A copy, so that the override below stays out of the shared settings. With a level scale of
    // 1.0 and a player's choice of 0.75, the scene gets 0.75.
    QualityLevel level = quality->Current();
    level.renderScale = quality->RenderScale();  // the player's render scale, when set, beats the level's
    scene.Draw(*current, *camera, screen, level, engine.GetTime().GameTime(), ps);
    scene.Present(screen, ps);
  } else {
    // A scene of UI alone (or none) draws on a plain dark backdrop.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, screen.x, screen.y);
    // glClear obeys the scissor rectangle, so one left enabled would clear only part of the
    // screen.
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0.08f, 0.09f, 0.11f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  }
  painter.Begin(screen);
  if (current && !sceneUiHidden)
    ui.Draw(*current, painter, screen, engine.GetLog());
  else
    ui.ForgetDrawn();
  // Emptied before the overlays run, since they refill it through KeepStatsOff; the statistics box
  // comes last because it needs the full list. An overlay must not add or remove overlays while
  // drawing, as this loop walks the vector.
  statsKeepOff.clear();
  for (auto& [id, draw] : overlays) draw(painter, screen);
  if (overlay) DrawStatsOverlay(screen);
  painter.End();
  stats.drawCalls = ps.drawCalls + painter.DrawCalls();
  stats.triangles = ps.triangles + painter.Triangles();
  stats.instances = ps.instances;
  stats.particles = ps.particles;
  stats.decals = ps.decals;
  stats.shadowRebuilds = ps.shadowRebuilds;
}

// The counts shown are the previous frame's, because DrawFrame stores the new ones only after the
// painter has finished.
void Renderer::DrawStatsOverlay(glm::ivec2 screen) {
  const QualityLevel& q = quality->Current();
  glm::ivec2 target = scene.TargetSize();
  std::string text = fmt::format(
      "{:.0f} fps  {:.1f} ms (render {:.1f} ms)\n{} draw calls  {} triangles\n{} meshes  {} particles  {} decals\n"
      "quality \"{}\": {}x{} x{:.2f}, MSAA {}, shadows {}\n{}",
      stats.fps, stats.frameMs, stats.renderMs, stats.drawCalls, stats.triangles, stats.instances, stats.particles,
      stats.decals, q.name, target.x, target.y, quality->RenderScale(), scene.Samples(),
      scene.ShadowMapSize() > 0 ? std::to_string(scene.ShadowMapSize()) : std::string("off"), window->GlRenderer());
  // One 48th of the screen's height, at least 13: 720 rows give 15, 480 would give 10 and so get
  // 13.
  float size = std::max(13.0f, std::round(static_cast<float>(screen.y) / 48.0f));
  TextStyle style;
  style.size = size;
  style.wrap = false;
  style.colour = glm::vec4(0.92f, 0.96f, 0.88f, 1.0f);
  glm::vec2 extent = painter.MeasureText(text, size);
  float pad = std::round(size * 0.6f);
  // Wherever the scene's UI leaves room (under the HUD's panels, between the touch buttons), never over
  // another overlay such as the open console.
  ScreenRect box =
      UiRenderer::PlaceClear(screen, extent + glm::vec2(pad * 2), pad * 0.5f, ui.DrawnBoxes(), statsKeepOff);
  painter.DrawRect(box, glm::vec4(0.02f, 0.03f, 0.05f, 0.72f), pad * 0.6f);
  painter.DrawText(text, {box.x + pad, box.y + pad, extent.x + 4, extent.y + 4}, style);
}

PixelImage Renderer::ReadBack(glm::ivec2 size) const {
  PixelImage image(size.x, size.y);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, size.x, size.y, GL_RGBA, GL_UNSIGNED_BYTE, image.Bytes().data());
  // OpenGL returns the bottom row first, while an image starts at the top.
  image.FlipRows();
  // Blending leaves arbitrary alpha in the buffer; every fourth byte is set to 255 so the picture
  // is opaque.
  for (std::size_t i = 3; i < image.Bytes().size(); i += 4) image.Bytes()[i] = 255;
  return image;
}

PixelImage Renderer::Capture(Engine& engine) {
  // A capture between frames may see a screen no layout pass has measured: a display opened in the
  // middle of a run (a scenario's first picture) has just given the input its own size.
  if (Scene* current = engine.CurrentScene())
    if (EventSystem* events = current->FindSystem<EventSystem>()) events->UpdateLayout();
  DrawFrame(engine);
  return ReadBack(window->Size());
}

bool Renderer::WriteScreenshot(Engine& engine, const PixelImage& image, std::filesystem::path file) {
  if (file.empty()) file = ScreenshotPath(PicturesFolder(GetEnv), std::time(nullptr));
  std::string error;
  if (!image.SavePng(file, error)) {
    engine.GetLog().Error("could not save the screenshot: " + error);
    return false;
  }
  engine.GetLog().Info("screenshot saved to " + file.string());
  return true;
}

bool Renderer::SaveScreenshot(Engine& engine, const std::filesystem::path& file) {
  return WriteScreenshot(engine, Capture(engine), file);
}

void Renderer::Render(Engine& engine) {
  if (!drawEveryFrame) {
    if (screenshotPending) {
      // Cleared before saving, so a failed save is logged once and not tried again every frame.
      screenshotPending = false;
      SaveScreenshot(engine, screenshotFile);
    }
    return;
  }
  auto start = std::chrono::steady_clock::now();
  if (haveLastFrame) stats.frameMs = MsBetween(lastFrame, start);
  lastFrame = start;
  haveLastFrame = true;

  DrawFrame(engine);
  // Read before the swap, after which the back buffer's contents are undefined.
  if (screenshotPending) {
    screenshotPending = false;
    WriteScreenshot(engine, ReadBack(window->Size()), screenshotFile);
  }
  window->SwapBuffers();
  // Taken before WaitForNextFrame, so the frame cap's wait counts in frameMs but not in renderMs.
  stats.renderMs = MsBetween(start, std::chrono::steady_clock::now());
  if (stats.frameMs > 0.0) {
    double fps = 1000.0 / stats.frameMs;
    // The weight is the frame's length in seconds, which makes the smoothing independent of the
    // frame rate. A 20 ms frame (50 fps) moves an average of 60 to 60 - 10 * 0.02 = 59.8; a frame
    // of a second or more replaces it.
    stats.fps = stats.fps <= 0.0 ? fps : stats.fps + (fps - stats.fps) * std::min(1.0, stats.frameMs / 1000.0);
  }
  RecordStats(engine);
  // The programs the first frames did not need are built one a frame, after the picture is out.
  BuildPendingProgram();
  window->WaitForNextFrame();
}

void Renderer::RecordStats(Engine& engine) {
  if (traceInterval <= 0.0 || !engine.GetTrace().Enabled()) return;
  sinceTrace += stats.frameMs / 1000.0;
  if (sinceTrace < traceInterval) return;
  // The excess is dropped: with 300 ms frames and an interval of 1 s, a record comes every fourth
  // frame, at 1.2 s.
  sinceTrace = 0.0;
  engine.GetTrace().Record("render.stats", {{"drawCalls", stats.drawCalls},
                                            {"triangles", stats.triangles},
                                            {"frameMs", stats.frameMs},
                                            {"renderMs", stats.renderMs},
                                            {"fps", stats.fps},
                                            {"quality", quality->Current().name}});
}

}  // namespace rb
