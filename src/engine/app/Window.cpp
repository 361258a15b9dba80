#include "engine/app/Window.h"

#include <SDL.h>
#include "engine/render/Gl.h"

#include <chrono>
#include <cstdlib>
#include <thread>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/input/SdlInput.h"

namespace rb {

namespace {
#ifndef __EMSCRIPTEN__
bool HasDisplay() {
  const char* x = std::getenv("DISPLAY");
  const char* w = std::getenv("WAYLAND_DISPLAY");
  return (x && *x) || (w && *w);
}
#endif
}  // namespace

std::shared_ptr<Window> Window::Open(const WindowConfig& config, Log& log, std::string& error) {
#ifndef __EMSCRIPTEN__
  // With no display and no choice made, draw offscreen through EGL rather than fail.
  if (!std::getenv("SDL_VIDEODRIVER") && !HasDisplay()) setenv("SDL_VIDEODRIVER", "offscreen", 0);
#endif
  // The game keeps running, and stays fullscreen, when another window takes the focus.
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    error = std::string("SDL video could not start: ") + SDL_GetError();
    return nullptr;
  }
  // SDL's video and its GL driver stay loaded until the process ends (this reference is never given
  // back): loading Mesa again for every window is slow, and unloading it leaves blocks behind that
  // leak checkers can no longer name.
  if (SDL_GL_LoadLibrary(nullptr) != 0) {
    error = std::string("no OpenGL driver: ") + SDL_GetError();
    return nullptr;
  }
  std::shared_ptr<Window> w(new Window());
  w->log = &log;
  w->driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
  w->offscreen = w->driver == "offscreen";

#ifdef __EMSCRIPTEN__
  // WebGL 2 on the page's canvas.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
#else
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, SDL_GL_CONTEXT_FORWARD_COMPATIBLE_FLAG);
#endif
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
#ifndef __EMSCRIPTEN__
  // A window that stores sRGB lets the scene draw straight into it at full size, with no copy from
  // a target of its own (a whole-screen pass on a CPU rasteriser).
  SDL_GL_SetAttribute(SDL_GL_FRAMEBUFFER_SRGB_CAPABLE, 1);
#endif

  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
  if (config.resizable) flags |= SDL_WINDOW_RESIZABLE;
  if (config.hidden) flags |= SDL_WINDOW_HIDDEN;
  if (config.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  w->window = SDL_CreateWindow(config.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               std::max(config.width, 1), std::max(config.height, 1), flags);
  if (!w->window) {
    error = std::string("the window could not be opened: ") + SDL_GetError();
    return nullptr;
  }
  w->context = SDL_GL_CreateContext(w->window);
  if (!w->context) {
    error = std::string("no OpenGL 3.3 core context (driver ") + w->driver + "): " + SDL_GetError();
    return nullptr;
  }
  SDL_GL_MakeCurrent(w->window, static_cast<SDL_GLContext>(w->context));
  auto text = [](GLenum name) {
    const GLubyte* s = glGetString(name);
    return s ? std::string(reinterpret_cast<const char*>(s)) : std::string();
  };
  w->glVersion = text(GL_VERSION);
  w->glRenderer = text(GL_RENDERER);
  w->fullscreen = (SDL_GetWindowFlags(w->window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
  w->SetVsync(config.vsync);
#ifdef __EMSCRIPTEN__
  w->pacing = false;  // the browser's animation frames pace the game; waiting here would stall the page
#endif
  w->RefreshSize();
  w->lastPresent = SDL_GetPerformanceCounter();
  log.Infof("window {}x{} ({}{}), OpenGL {} on {}", w->drawableSize.x, w->drawableSize.y, w->driver,
            w->fullscreen ? ", fullscreen" : "", w->glVersion, w->glRenderer);
  return w;
}

Window::~Window() {
  sdlInput.reset();  // closes its controllers while SDL still runs
  if (controllers) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
  if (context) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context));
  if (window) SDL_DestroyWindow(window);
  // SDL's video part stays up on purpose, see Open.
}

int Window::AddControllerMappings(const std::filesystem::path& file, std::string& error) {
  if (!controllers) {
    error = "game controllers are not available";
    return -1;
  }
  int added = SDL_GameControllerAddMappingsFromFile(file.string().c_str());
  if (added < 0) error = SDL_GetError();
  return added;
}

void Window::AttachInput(std::shared_ptr<Input> in) {
  if (!controllers) {
    controllers = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
    if (!controllers && log) log->Warningf("game controllers are not available: {}", SDL_GetError());
  }
  sdlInput.reset();
  input = std::move(in);
  if (!input) return;
  sdlInput = std::make_unique<SdlInput>(*input);
  sdlInput->SetWindowSize(glm::vec2(WindowSize()), PixelScale());
}

void Window::BeginFrame(Engine& engine) {
  // 0 is no cap at all; -1 (never set) keeps the window's own.
  if (engine.GetTime().FrameRateTarget() >= 0) frameRateTarget = engine.GetTime().FrameRateTarget();
  if (!PollEvents()) engine.Quit();
  if (sdlInput) sdlInput->ApplyCursor();
}

bool Window::PollEvents() {
  SDL_Event e;
  while (SDL_PollEvent(&e)) HandleEvent(e);
  return !closeRequested;
}

void Window::HandleEvent(const SDL_Event& e) {
  switch (e.type) {
    case SDL_QUIT:
      closeRequested = true;
      break;
    case SDL_WINDOWEVENT:
      if (e.window.windowID != SDL_GetWindowID(window)) break;
      if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) RefreshSize();
      if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) focused = true;
      if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) focused = false;
      if (e.window.event == SDL_WINDOWEVENT_CLOSE) closeRequested = true;
      break;
    case SDL_KEYDOWN: {
      SDL_Keycode key = e.key.keysym.sym;
      bool toggle = key == SDLK_F11 || ((key == SDLK_RETURN || key == SDLK_KP_ENTER) && (e.key.keysym.mod & KMOD_ALT));
      if (toggle) {
        // The toggle keys are the window's: the game never sees them pressed or released.
        if (!e.key.repeat) ToggleFullscreen();
        swallowKeyUp = key;
        return;
      }
      break;
    }
    case SDL_KEYUP:
      if (swallowKeyUp != 0 && e.key.keysym.sym == swallowKeyUp) {
        swallowKeyUp = 0;
        return;
      }
      break;
    default:
      break;
  }
  if (sdlInput) sdlInput->Handle(e);
  // A listener may add or remove listeners: walk a copy.
  auto calls = eventListeners;
  for (auto& l : calls) l.call(e);
}

int Window::AddEventListener(EventListener listener) {
  eventListeners.push_back({nextListener, std::move(listener)});
  return nextListener++;
}

void Window::RemoveEventListener(int id) {
  std::erase_if(eventListeners, [id](const EventEntry& l) { return l.id == id; });
}

int Window::AddResizeListener(std::function<void(glm::ivec2)> listener) {
  resizeListeners.push_back({nextListener, std::move(listener)});
  return nextListener++;
}

void Window::RemoveResizeListener(int id) {
  std::erase_if(resizeListeners, [id](const ResizeEntry& l) { return l.id == id; });
}

void Window::RefreshSize() {
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(window, &w, &h);
  glm::ivec2 size(std::max(w, 1), std::max(h, 1));
  if (size == drawableSize) return;
  bool first = drawableSize == glm::ivec2(0);
  drawableSize = size;
  if (first) return;
  if (sdlInput) sdlInput->SetWindowSize(glm::vec2(WindowSize()), PixelScale());
  auto calls = resizeListeners;
  for (auto& l : calls) l.call(size);
}

glm::ivec2 Window::WindowSize() const {
  int w = 0, h = 0;
  SDL_GetWindowSize(window, &w, &h);
  return {w, h};
}

float Window::PixelScale() const {
  glm::ivec2 ws = WindowSize();
  return ws.x > 0 ? static_cast<float>(drawableSize.x) / static_cast<float>(ws.x) : 1.0f;
}

void Window::SetFullscreen(bool value) {
  if (value == fullscreen) return;
  if (SDL_SetWindowFullscreen(window, value ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
    if (log) log->Warningf("could not switch to {}: {}", value ? "fullscreen" : "a window", SDL_GetError());
    return;
  }
  fullscreen = value;
  RefreshSize();  // some drivers report the new size only through this call
}

void Window::SetWindowSize(glm::ivec2 size) {
  if (fullscreen || size.x <= 0 || size.y <= 0 || size == WindowSize()) return;
  SDL_SetWindowSize(window, size.x, size.y);
  RefreshSize();
}

void Window::SetVsync(bool on) {
  vsync = on && SDL_GL_SetSwapInterval(1) == 0;
  if (!on) SDL_GL_SetSwapInterval(0);
  // An offscreen surface has no display to wait for.
  if (offscreen) vsync = false;
}

void Window::SwapBuffers() { SDL_GL_SwapWindow(window); }

void Window::WaitForNextFrame() {
  std::uint64_t freq = SDL_GetPerformanceFrequency();
  if (pacing && !vsync && frameRateTarget != 0) {
    std::uint64_t period = freq / static_cast<std::uint64_t>(FrameRateTarget());
    std::uint64_t due = lastPresent + period;
    std::uint64_t now = SDL_GetPerformanceCounter();
    if (now < due) {
      // One sleep for the whole wait (the kernel wakes us well within a tenth of a millisecond): a spin
      // for the last millisecond took a core from a CPU rasteriser still drawing the last frame.
      std::this_thread::sleep_for(std::chrono::nanoseconds((due - now) * 1'000'000'000 / freq));
      // Stay on the beat unless we fell a whole frame behind.
      lastPresent = due;
      return;
    }
  }
  lastPresent = SDL_GetPerformanceCounter();
}

}  // namespace rb
