// Renderer: the engine module that draws each frame into the window: the current scene through its
// main camera (shadows, fog, particles, decals), then the scene's canvases and any overlays on top,
// then presents.
// It follows the QualitySettings every frame, so a level switch shows at once. F3 shows the frame
// statistics, F12 saves a screenshot to the pictures folder.
#pragma once

#include <glm/glm.hpp>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/EngineModule.h"
#include "engine/render/PixelImage.h"
#include "engine/render/RenderSurface.h"
#include "engine/render/SceneRenderer.h"
#include "engine/render/ScreenRect.h"
#include "engine/render/ShaderBinaryCache.h"
#include "engine/render/UiPainter.h"
#include "engine/render/UiRenderer.h"

namespace rb {

class Engine;
class QualitySettings;
class Scene;

struct FrameStats {
  int drawCalls = 0;  // every draw of the frame: shadows, the depth pre-pass, the scene, the UI
  int triangles = 0;  // likewise, instances counted
  int instances = 0;  // meshes drawn in the main pass
  int particles = 0;
  int decals = 0;
  int shadowRebuilds = 0;  // 1 when the kept shadows of the casters standing still were drawn anew
  double frameMs = 0.0;    // real time from the previous frame's render to this one's
  double renderMs = 0.0;   // spent drawing and handing the frame to the screen
  double fps = 0.0;        // smoothed over about a second
};

class Renderer : public EngineModule {
 public:
  // Needs the window's GL context current. Null with `error` set when a shader or the font fails.
  // An empty `font` takes GlyphAtlas::DefaultFont(). With a `shaderCache` folder the linked shader
  // programs are kept there for the next start.
  static std::shared_ptr<Renderer> Create(Engine& engine, std::shared_ptr<RenderSurface> window,
                                          std::shared_ptr<QualitySettings> quality, std::string& error,
                                          const std::string& font = {}, const std::filesystem::path& shaderCache = {});
  ~Renderer() override;
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  void Render(Engine& engine) override;  // draws and presents the frame
  // Off: frames are neither drawn nor presented, and only Capture draws (scripted runs that take a
  // few screenshots stay fast on a software rasteriser).
  void SetDrawEveryFrame(bool on) { drawEveryFrame = on; }
  bool DrawsEveryFrame() const { return drawEveryFrame; }

  // Draws the current state again without presenting and reads it back (the --screenshot flag, the
  // scenario step, tests). The scene is not advanced.
  PixelImage Capture(Engine& engine);
  // Saved at the end of the next frame; an empty path picks a new name in the pictures folder.
  void RequestScreenshot(std::filesystem::path file = {});
  // Writes a capture now; logs where it went (or why not) and returns whether it worked.
  bool SaveScreenshot(Engine& engine, const std::filesystem::path& file);

  // Builds one shader program that no frame has needed yet (each frame does this after its present);
  // false once all are built.
  bool BuildPendingProgram() { return scene.BuildPending(); }

  const FrameStats& Stats() const { return stats; }
  // The photo mode's clean view: the scene's UI is not drawn (it still takes input).
  void SetSceneUiHidden(bool hidden) { sceneUiHidden = hidden; }
  bool SceneUiHidden() const { return sceneUiHidden; }
  bool OverlayVisible() const { return overlay; }
  void SetOverlayVisible(bool on) { overlay = on; }
  // How often the statistics go into the trace as "render.stats" records; 0 stops them.
  void SetStatsTraceInterval(double realSeconds) { traceInterval = realSeconds; }

  // Drawn over the UI each frame, in screen pixels (the developer console, debug views).
  using Overlay = std::function<void(UiPainter& painter, glm::ivec2 screen)>;
  int AddOverlay(Overlay overlay);
  void RemoveOverlay(int id);
  // Called by an overlay as it draws: the statistics box keeps off `box` in this frame.
  void KeepStatsOff(const ScreenRect& box) { statsKeepOff.push_back(box); }

  UiPainter& Painter() { return painter; }
  // Pictures for UI images and video panels, by sprite name.
  void RegisterSprite(const std::string& name, const PixelImage& image) { ui.RegisterSprite(name, image); }
  glm::ivec2 ScreenSize() const;

 private:
  Renderer(std::shared_ptr<RenderSurface> window, std::shared_ptr<QualitySettings> quality);
  void DrawFrame(Engine& engine);
  void DrawStatsOverlay(glm::ivec2 screen);
  PixelImage ReadBack(glm::ivec2 size) const;
  // Saves `image` to `file` (a new name in the pictures folder when empty) and logs where, or why not.
  bool WriteScreenshot(Engine& engine, const PixelImage& image, std::filesystem::path file);
  void RecordStats(Engine& engine);

  std::shared_ptr<RenderSurface> window;
  std::shared_ptr<QualitySettings> quality;
  std::unique_ptr<ShaderBinaryCache> shaderCache;
  SceneRenderer scene;
  UiPainter painter;
  UiRenderer ui;
  FrameStats stats;
  bool overlay = false;
  bool drawEveryFrame = true;
  bool sceneUiHidden = false;
  double traceInterval = 1.0;
  double sinceTrace = 0.0;
  bool haveLastFrame = false;
  std::chrono::steady_clock::time_point lastFrame;
  std::vector<std::pair<int, Overlay>> overlays;
  std::vector<ScreenRect> statsKeepOff;  // this frame's, from the overlays
  int nextOverlay = 1;
  int windowListener = 0;
  bool screenshotPending = false;
  std::filesystem::path screenshotFile;
};

}  // namespace rb
