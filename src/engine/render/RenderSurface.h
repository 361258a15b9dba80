// RenderSurface: what the renderer draws into: a GL context with a drawable size, a buffer swap and a
// frame pace, and the platform's events for its debug keys. The app's Window is the desktop one; a
// browser canvas or a test surface can stand in without the renderer knowing.
#pragma once

#include <glm/glm.hpp>

#include <functional>
#include <string>

union SDL_Event;

namespace rb {

class RenderSurface {
 public:
  virtual ~RenderSurface() = default;
  virtual glm::ivec2 Size() const = 0;  // drawable pixels
  virtual const std::string& GlRenderer() const = 0;
  virtual void SwapBuffers() = 0;
  virtual void WaitForNextFrame() = 0;  // the frame-rate cap, when the swap does not pace
  using EventListener = std::function<void(const SDL_Event&)>;
  virtual int AddEventListener(EventListener listener) = 0;
  virtual void RemoveEventListener(int id) = 0;
};

}  // namespace rb
