// Window: the game's SDL2 window with its OpenGL 3.3 core context. Windowed or fullscreen (F11 and
// Alt+Enter toggle), resizable, vsync on by default with a frame-rate cap when vsync is off. Without a
// display it opens on SDL's offscreen driver, so GL and screenshots work with no X server.
// As an engine module it polls SDL's events at the start of each frame and hands every one to its
// listeners (the input backend, the renderer's debug keys), so add it before those modules.
#pragma once

#include <filesystem>
#include <glm/glm.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/EngineModule.h"
#include "engine/render/RenderSurface.h"

union SDL_Event;
struct SDL_Window;

namespace rb {

class Input;
class Log;
class SdlInput;

struct WindowConfig {
  std::string title = "Ragbrawl";
  int width = 1280;
  int height = 720;
  bool fullscreen = false;
  bool resizable = true;
  bool vsync = true;
  bool hidden = false;  // tests and screenshot runs never show it
};

class Window : public EngineModule, public RenderSurface {
 public:
  // Null with `error` set when SDL or the GL context cannot be had. SDL's video part and the GL
  // driver then stay loaded until the process ends, whatever windows come and go.
  static std::shared_ptr<Window> Open(const WindowConfig& config, Log& log, std::string& error);
  ~Window() override;
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  void BeginFrame(Engine& engine) override;  // polls the events; a close request quits the engine
  // Polls without an engine (tests, loading screens); returns false once the window was asked to close.
  bool PollEvents();

  // Feeds every polled event to an SDL input backend for `input` (keys, mouse, wheel, game
  // controllers, fingers), keeps its screen size in step with the window and applies its cursor
  // state (visibility, relative mode when locked) each frame.
  void AttachInput(std::shared_ptr<Input> input);
  // Adds SDL game controller mappings from a gamecontrollerdb.txt (SDL's community format), for pads SDL
  // does not know; the number added, or -1 with `error`. Call after AttachInput, before the first frame.
  int AddControllerMappings(const std::filesystem::path& file, std::string& error);

  int AddEventListener(EventListener listener) override;
  void RemoveEventListener(int id) override;
  // Called with the new drawable size in pixels after the window changed size or fullscreen state.
  int AddResizeListener(std::function<void(glm::ivec2)> listener);
  void RemoveResizeListener(int id);

  glm::ivec2 Size() const override { return drawableSize; }  // drawable pixels: what the renderer and the UI use
  glm::ivec2 WindowSize() const;                             // SDL's window units (mouse events come in these)
  float PixelScale() const;                                  // drawable pixels per window unit (HiDPI)

  bool Fullscreen() const { return fullscreen; }
  void SetFullscreen(bool value);
  void ToggleFullscreen() { SetFullscreen(!fullscreen); }
  void SetWindowSize(glm::ivec2 size);  // window units; ignored while fullscreen
  bool Focused() const { return focused; }
  bool CloseRequested() const { return closeRequested; }

  bool Offscreen() const { return offscreen; }
  const std::string& VideoDriver() const { return driver; }
  const std::string& GlVersion() const { return glVersion; }
  const std::string& GlRenderer() const override { return glRenderer; }

  bool Vsync() const { return vsync; }
  void SetVsync(bool on);
  // The cap used when vsync is off or unavailable; 0 is none, below 0 means 60. The engine's
  // frame-rate target, when set (0 or more), overrides it each frame.
  void SetFrameRateTarget(int fps) { frameRateTarget = fps; }
  int FrameRateTarget() const { return frameRateTarget >= 0 ? frameRateTarget : 60; }
  // Pacing off lets screenshot and benchmark runs go flat out.
  void SetPacing(bool on) { pacing = on; }

  void Present() {  // shows the drawn frame, then waits out the frame-rate cap when needed
    SwapBuffers();
    WaitForNextFrame();
  }
  void SwapBuffers() override;
  void WaitForNextFrame() override;
  SDL_Window* Handle() const { return window; }

 private:
  Window() = default;
  void HandleEvent(const SDL_Event& e);
  void RefreshSize();

  std::shared_ptr<Input> input;
  std::unique_ptr<SdlInput> sdlInput;
  bool controllers = false;  // this window started SDL's game controller part
  SDL_Window* window = nullptr;
  void* context = nullptr;  // SDL_GLContext
  Log* log = nullptr;
  std::string driver;
  std::string glVersion;
  std::string glRenderer;
  glm::ivec2 drawableSize{0};
  bool fullscreen = false;
  bool focused = true;
  bool closeRequested = false;
  bool offscreen = false;
  bool vsync = false;
  bool pacing = true;
  int frameRateTarget = 60;
  std::uint64_t lastPresent = 0;
  int swallowKeyUp = 0;  // the key whose release belongs to a fullscreen toggle
  struct EventEntry {
    int id;
    EventListener call;
  };
  struct ResizeEntry {
    int id;
    std::function<void(glm::ivec2)> call;
  };
  std::vector<EventEntry> eventListeners;
  std::vector<ResizeEntry> resizeListeners;
  int nextListener = 1;
};

}  // namespace rb
