// EventSystem: the scene's UI dispatcher. At the start of every frame it lays out the canvases, turns
// the Input module's touches and mouse into pointer events and sends them to the elements (see
// PointerHandler), and moves the keyboard and gamepad focus between controls. A Canvas creates it.
//
// Routing: a press goes to the topmost raycast target under the pointer (later canvases by sort order
// above earlier ones, children above their parents, later siblings above earlier ones) and from there
// to the first element up the tree with a live PointerHandler. That element keeps the pointer: its
// drags and its release go to it wherever the pointer is, and a click follows the release when the
// pointer is still over it. Each pointer (each finger, each mouse button) has its own pressed element.
// A locked cursor reaches no UI, as it is hidden and the game is using the mouse.
//
// Focus: the arrows, the d-pad and the left stick move the focus among the controls the pointer could
// press where they are (a control under a lock overlay or another panel is out of reach), inside the
// top-most open FocusScope when there is one, else on the top-most canvas that has such a control.
// Escape and the gamepad's B mean "back": they close an open dropdown, else run the top scope's back
// action; the game's own Escape handlers ask BackHandledThisFrame() first.
#pragma once

#include <cstdint>
#include <glm/glm.hpp>
#include <map>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/core/SceneSystem.h"
#include "engine/input/Touch.h"
#include "engine/ui/PointerEvent.h"

namespace rb {

class Canvas;
class FocusScope;
class Graphic;
class Input;
class Scene;
class SceneObject;
class Selectable;

struct RaycastHit {
  Graphic* graphic = nullptr;
  SceneObject* object = nullptr;  // the graphic's object
  explicit operator bool() const { return graphic != nullptr; }
};

class EventSystem : public SceneSystem {
 public:
  static constexpr int kPhaseOrder = SystemOrder::kUiEvents;
  static constexpr double kNavigationRepeatDelay = 0.5;  // real seconds before a held direction repeats
  static constexpr double kNavigationRepeatRate = 0.1;
  static constexpr float kStickNavigationThreshold = 0.5f;

  explicit EventSystem(Scene& scene);

  void BeginFrame() override;
  void AfterFrame() override;  // layout again, so what is drawn is what this frame set

  // The pointer side of the frame, public for tests and tools; the frame calls them from Input.
  void PointerDown(int pointerId, glm::vec2 position);
  void PointerMove(int pointerId, glm::vec2 position);
  void PointerUp(int pointerId, glm::vec2 position, bool canceled = false);
  void UpdateHover(glm::vec2 position, bool mousePresent);

  RaycastHit Raycast(glm::vec2 screenPoint) const;
  // Every live graphic of every canvas, back to front: the order to draw them in.
  std::vector<Graphic*> GraphicsInDrawOrder() const;
  std::vector<Canvas*> Canvases() const;  // root canvases, back to front
  void UpdateLayout();

  SceneObject* PressedObject(int pointerId) const;  // the element holding that pointer, or null
  bool IsPointerDown(int pointerId) const;

  // Keyboard and gamepad focus.
  Selectable* Selected() const;
  void SetSelected(Selectable* selectable, bool showFocus = true);
  void Navigate(glm::ivec2 direction);  // arrows, d-pad or stick
  void Submit();                        // Enter or the gamepad's A
  void Cancel();                        // closes an open dropdown, tells the focused control
  // Escape or B: an open dropdown closes, else the top scope's back action runs. True when either did.
  bool Back();
  bool BackHandledThisFrame() const;
  // The top-most open scope in draw order, or null.
  FocusScope* TopScope() const;
  // Whether the pointer could press `s` where it is now: some point of it is not covered.
  bool Reachable(const Selectable& s) const;
  // Whether the keyboard may move onto or press `s` now: live, navigable, reachable, in the top scope.
  bool CanNavigateTo(const Selectable& s) const;
  // The open scope at or above `from` that still ignores presses (it has just popped up), or null.
  static FocusScope* GuardingScope(SceneObject* from);
  // An open scope needs the pointer (an end-of-match panel): the cursor must stay free and visible.
  bool CursorWanted() const;

  void RegisterCanvas(Canvas& canvas);
  void UnregisterCanvas(Canvas& canvas);

 private:
  struct PointerState {
    Ref<SceneObject> pressed;
    glm::vec2 pressPosition{0.0f};
    glm::vec2 lastPosition{0.0f};
  };

  static SceneObject* HandlerTarget(SceneObject* from);
  template <typename F>
  static void Send(SceneObject* target, F&& f);
  PointerEvent MakeEvent(int pointerId, glm::vec2 position, glm::vec2 delta, const PointerState* state) const;
  void CollectCanvases(std::vector<Canvas*>& out) const;
  void CollectDrawOrder(std::vector<Graphic*>& out) const;
  void DispatchInput(Input& input);
  void DispatchNavigation(Input& input);
  Selectable* FirstSelectable() const;
  void FollowTopScope();
  // Read it at once: the next call refills it.
  const std::vector<Selectable*>& NavigationCandidates() const;

  Scene& scene;
  std::vector<Ref<Canvas>> canvases;  // registration order
  std::map<int, PointerState> pointers;
  Ref<SceneObject> hovered;
  Ref<Selectable> selected;
  Ref<FocusScope> topScope;  // as of the last frame, to notice a panel opening
  std::int64_t backFrame = -1;
  glm::ivec2 lastNavDirection{0};
  double nextNavTime = 0.0;
  mutable std::vector<Canvas*> canvasScratch;
  mutable std::vector<Canvas*> scopeScratch;
  std::vector<Canvas*> layoutScratch;
  mutable std::vector<Graphic*> graphicScratch;
  mutable std::vector<Selectable*> navigationAll, navigationOut;  // NavigationCandidates'
  mutable std::vector<Canvas*> navigationCanvases;
  std::vector<Touch> touchScratch;
};

}  // namespace rb
