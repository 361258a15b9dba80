/*
 * Keeps the list of canvases and, once a frame, runs layout, scope changes, pointer input and
 * navigation in that order, each step relying on the one before. Pointer, hover and reachability
 * tests all go through Raycast, which walks the draw order backwards, so what is drawn on top is
 * also what gets hit. Scopes and draw order are worked out afresh from the scene tree on each
 * query; only the pressed, hovered, focused and last top scope objects are remembered between
 * frames, through Ref. Handlers may change the scene while they run, so the code copies or looks
 * up state again around calls into them.
 */
#include "engine/ui/EventSystem.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "engine/input/Input.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/FocusScope.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/LayoutRect.h"
#include "engine/ui/PointerHandler.h"
#include "engine/ui/Selectable.h"

namespace rb {

namespace {
// Walks parent first, then children in order, so the list comes out back to front. An inactive
// object cuts off its whole subtree, which is why testing ActiveSelf at each step is enough.
void CollectGraphics(SceneObject& o, std::vector<Graphic*>& out) {
  if (!o.ActiveSelf() || o.Destroyed()) return;
  for (const auto& c : o.Components())
    if (auto* g = dynamic_cast<Graphic*>(c.get()); g && g->Enabled()) out.push_back(g);
  for (Transform* child : o.GetTransform().Children()) CollectGraphics(child->Object(), out);
}

// The last open scope below `o` in draw order (later siblings and children draw above).
void FindTopScope(SceneObject& o, FocusScope*& top) {
  if (!o.ActiveSelf() || o.Destroyed()) return;
  // Each later find overwrites the earlier one, so the scope left at the end is the one drawn
  // last.
  if (auto* scope = o.GetComponent<FocusScope>(); scope && scope->Enabled()) top = scope;
  for (Transform* child : o.GetTransform().Children()) FindTopScope(child->Object(), top);
}

// An object counts as inside itself, so a control on the scope's own object passes.
bool IsInside(const SceneObject& o, const SceneObject& ancestor) {
  for (const SceneObject* p = &o; p; p = p->Parent())
    if (p == &ancestor) return true;
  return false;
}
}  // namespace

EventSystem::EventSystem(Scene& s) : scene(s) {}

void EventSystem::RegisterCanvas(Canvas& canvas) {
  // Entries whose canvas is gone are swept out here, and registering the same canvas twice leaves
  // one entry.
  std::erase_if(canvases, [](const Ref<Canvas>& r) { return !r; });
  for (const Ref<Canvas>& r : canvases)
    if (r.Get() == &canvas) return;
  canvases.emplace_back(&canvas);
}

void EventSystem::UnregisterCanvas(Canvas& canvas) {
  std::erase_if(canvases, [&canvas](const Ref<Canvas>& r) { return !r || r.Get() == &canvas; });
}

void EventSystem::CollectCanvases(std::vector<Canvas*>& out) const {
  out.clear();
  // Nested canvases are left out, as the walk down from their root already reaches their graphics;
  // listing them would collect those twice.
  for (const Ref<Canvas>& r : canvases)
    if (Canvas* c = r.Get(); c && c->IsActiveAndEnabled() && c->IsRoot()) out.push_back(c);
  // A stable insertion sort: a handful of canvases, and unlike std::stable_sort no temporary buffer.
  for (std::size_t i = 1; i < out.size(); ++i)
    for (std::size_t j = i; j > 0 && out[j]->SortOrder() < out[j - 1]->SortOrder(); --j) std::swap(out[j], out[j - 1]);
}

std::vector<Canvas*> EventSystem::Canvases() const {
  std::vector<Canvas*> out;
  CollectCanvases(out);
  return out;
}

void EventSystem::CollectDrawOrder(std::vector<Graphic*>& out) const {
  out.clear();
  CollectCanvases(canvasScratch);
  for (Canvas* c : canvasScratch) {
    // Marks where this canvas's graphics begin, so the filter below tests only the new ones.
    std::size_t from = out.size();
    CollectGraphics(c->Object(), out);
    // A graphic needs a rectangle to be drawn or hit.
    out.erase(std::remove_if(out.begin() + static_cast<std::ptrdiff_t>(from), out.end(),
                             [](Graphic* g) { return !g->Rect(); }),
              out.end());
  }
}

std::vector<Graphic*> EventSystem::GraphicsInDrawOrder() const {
  std::vector<Graphic*> out;
  CollectDrawOrder(out);
  return out;
}

RaycastHit EventSystem::Raycast(glm::vec2 p) const {
  // Runs for every pointer event and the hover each frame: reuse one buffer.
  std::vector<Graphic*>& graphics = graphicScratch;
  CollectDrawOrder(graphics);
  // Goes front to back and stops at the first raycast target holding the point, even if nothing
  // handles presses there; that is how a plain image blocks what lies beneath.
  for (auto it = graphics.rbegin(); it != graphics.rend(); ++it) {
    Graphic* g = *it;
    if (g->RaycastTarget() && g->Rect()->Contains(p)) return {g, &g->Object()};
  }
  return {};
}

void EventSystem::UpdateLayout() {
  // A layout handler may add a canvas: walk a copy (kept between frames; taken while in use, so a
  // nested call gets a fresh one).
  std::vector<Canvas*> now = std::move(layoutScratch);
  CollectCanvases(now);
  for (Canvas* c : now) c->UpdateLayout();
  // Hands the buffer back so that its capacity serves the next frame.
  layoutScratch = std::move(now);
}

// Climbs from the hit graphic to the nearest object with a live handler, so a press on a button's
// label reaches the button.
SceneObject* EventSystem::HandlerTarget(SceneObject* from) {
  for (SceneObject* o = from; o; o = o->Parent())
    for (const auto& c : o->Components())
      if (dynamic_cast<PointerHandler*>(c.get()) && c->IsActiveAndEnabled()) return o;
  return nullptr;
}

template <typename F>
void EventSystem::Send(SceneObject* target, F&& f) {
  if (!target) return;
  // Index loop: a handler may add components; each is checked when its turn comes.
  for (std::size_t i = 0; i < target->Components().size(); ++i) {
    Behaviour* b = target->Components()[i].get();
    // Enabled state is read just before each call, since an earlier handler may have switched this
    // one off.
    if (auto* h = dynamic_cast<PointerHandler*>(b); h && b->IsActiveAndEnabled()) f(*h);
  }
}

PointerEvent EventSystem::MakeEvent(int pointerId, glm::vec2 position, glm::vec2 delta,
                                    const PointerState* state) const {
  PointerEvent e;
  e.pointerId = pointerId;
  e.position = position;
  e.delta = delta;
  // Hover passes no state, and the press fields then keep their defaults.
  if (state) {
    e.pressPosition = state->pressPosition;
    e.pressed = state->pressed.Get();
  }
  return e;
}

// An entry exists from press to release even when the press hit nothing, so this can be true while
// PressedObject is null.
bool EventSystem::IsPointerDown(int pointerId) const { return pointers.count(pointerId) > 0; }

SceneObject* EventSystem::PressedObject(int pointerId) const {
  auto it = pointers.find(pointerId);
  return it == pointers.end() ? nullptr : it->second.pressed.Get();
}

void EventSystem::PointerDown(int pointerId, glm::vec2 position) {
  // The stale press ends as cancelled, so its element gets a release but no click.
  if (IsPointerDown(pointerId)) PointerUp(pointerId, position, true);  // its release was lost
  RaycastHit hit = Raycast(position);
  SceneObject* target = HandlerTarget(hit.object);
  // A panel that has just popped up takes no press yet: the click was meant for the game.
  if (GuardingScope(hit.object)) target = nullptr;
  // The entry is made even for a null target, so the rest of a guarded or missed press is tracked
  // but sends no drag, release or click.
  PointerState& state = pointers[pointerId];
  state = PointerState{Ref<SceneObject>(target), position, position};
  // Focus follows a press: onto the pressed control, or off when the press hit none.
  Selectable* s = target ? target->GetComponent<Selectable>() : nullptr;
  SetSelected(s && s->IsInteractableNow() && s->Navigable() ? s : nullptr, false);
  PointerEvent e = MakeEvent(pointerId, position, glm::vec2(0.0f), &state);
  e.hit = hit.object;
  Send(target, [&e](PointerHandler& h) { h.OnPointerDown(e); });
}

void EventSystem::PointerMove(int pointerId, glm::vec2 position) {
  auto it = pointers.find(pointerId);
  if (it == pointers.end()) return;
  glm::vec2 delta = position - it->second.lastPosition;
  // A pointer at rest sends no drag, so callers may call this every frame.
  if (delta == glm::vec2(0.0f)) return;
  it->second.lastPosition = position;
  SceneObject* target = it->second.pressed.Get();
  if (!target) return;
  PointerEvent e = MakeEvent(pointerId, position, delta, &it->second);
  e.hit = Raycast(position).object;
  Send(target, [&e](PointerHandler& h) { h.OnDrag(e); });
}

void EventSystem::PointerUp(int pointerId, glm::vec2 position, bool canceled) {
  auto it = pointers.find(pointerId);
  if (it == pointers.end()) return;
  // A release at a new position sends one last drag first, so the element has seen the final
  // position before OnPointerUp.
  if (position != it->second.lastPosition) {
    PointerMove(pointerId, position);
    // The drag handler may have ended this pointer itself, so the entry is looked up again.
    it = pointers.find(pointerId);
    if (it == pointers.end()) return;
  }
  // The state is copied and the entry erased before any handler runs, so handlers already see the
  // pointer as up.
  PointerState state = it->second;
  pointers.erase(it);
  SceneObject* target = state.pressed.Get();
  RaycastHit hit = Raycast(position);
  // Decided before OnPointerUp, so a handler that moves or hides things there does not change
  // whether this counts as a click.
  bool overIt = target && HandlerTarget(hit.object) == target;
  PointerEvent e = MakeEvent(pointerId, position, glm::vec2(0.0f), &state);
  e.hit = hit.object;
  Send(target, [&e](PointerHandler& h) { h.OnPointerUp(e); });
  // Read through the Ref again, because OnPointerUp may have destroyed the element.
  if (!canceled && overIt) Send(state.pressed.Get(), [&e](PointerHandler& h) { h.OnPointerClick(e); });
}

void EventSystem::UpdateHover(glm::vec2 position, bool mousePresent) {
  SceneObject* target = mousePresent ? HandlerTarget(Raycast(position).object) : nullptr;
  SceneObject* old = hovered.Get();
  if (target == old) return;
  // Stored before the events go out, so a handler that causes another hover update compares
  // against the new element.
  hovered = Ref<SceneObject>(target);
  PointerEvent e = MakeEvent(MousePointerId(0), position, glm::vec2(0.0f), nullptr);
  e.hit = target;
  Send(old, [&e](PointerHandler& h) { h.OnPointerExit(e); });
  Send(target, [&e](PointerHandler& h) { h.OnPointerEnter(e); });
}

// Scopes that are not guarding are passed over, so a guarding panel also covers an ordinary scope
// nested in it.
FocusScope* EventSystem::GuardingScope(SceneObject* from) {
  for (SceneObject* o = from; o; o = o->Parent())
    if (auto* scope = o->GetComponent<FocusScope>(); scope && scope->IsActiveAndEnabled() && scope->Guarding())
      return scope;
  return nullptr;
}

FocusScope* EventSystem::TopScope() const {
  FocusScope* top = nullptr;
  std::vector<Canvas*> order = std::move(scopeScratch);
  CollectCanvases(order);
  // Canvases come back to front, so a scope on a higher canvas replaces one found lower down.
  for (Canvas* c : order) FindTopScope(c->Object(), top);
  scopeScratch = std::move(order);
  return top;
}

bool EventSystem::Reachable(const Selectable& s) const {
  LayoutRect* r = s.Rect();
  if (!r) return false;
  UiRect box = r->ScreenRect();
  glm::vec2 size = box.max - box.min;
  // The centre first, then the middles of its quarters: a control only partly covered stays reachable.
  static constexpr glm::vec2 kSamples[] = {
      {0.5f, 0.5f}, {0.25f, 0.25f}, {0.75f, 0.25f}, {0.25f, 0.75f}, {0.75f, 0.75f}};
  // For a box from (100, 100) to (300, 200) the first point is (200, 150) and the second (150,
  // 125). The press must resolve to this very object: a label on it passes, a child with its own
  // handler does not.
  for (glm::vec2 f : kSamples)
    if (HandlerTarget(Raycast(box.min + size * f).object) == &s.Object()) return true;
  return false;
}

bool EventSystem::CanNavigateTo(const Selectable& s) const {
  // The cheap checks come first, as Reachable can cost five raycasts.
  if (!s.IsInteractableNow() || !s.Navigable() || !s.Rect() || !s.Rect()->RootCanvas()) return false;
  if (FocusScope* top = TopScope(); top && !IsInside(s.Object(), top->Object())) return false;
  return Reachable(s);
}

bool EventSystem::CursorWanted() const {
  for (FocusScope* scope : scene.Kept<FocusScope>())
    if (scope->needsCursor && scope->IsActiveAndEnabled()) return true;
  return false;
}

void EventSystem::FollowTopScope() {
  FocusScope* top = TopScope();
  // Acts only when the top scope changes; otherwise the default control would take the focus back
  // every frame.
  if (top == topScope.Get()) return;
  topScope = Ref<FocusScope>(top);
  // A panel opened or closed: the focus goes to its default control, and never stays behind it.
  Selectable* def = top ? top->defaultSelection.Get() : nullptr;
  if (def && CanNavigateTo(*def)) {
    // Without a usable default, focus already inside the new scope stays, and focus outside it is
    // dropped. When the last scope closes, the focus is left alone.
    SetSelected(def);
  } else if (Selectable* s = Selected(); s && top && !IsInside(s->Object(), top->Object())) {
    SetSelected(nullptr);
  }
}

bool EventSystem::BackHandledThisFrame() const { return backFrame == scene.GetEngine().GetTime().FrameCount(); }

bool EventSystem::Back() {
  bool handled = false;
  for (Dropdown* d : scene.FindAll<Dropdown>())
    if (d->IsExpanded()) {
      d->Hide();
      handled = true;
    }
  if (!handled)
    if (FocusScope* top = TopScope(); top && top->onBack) {
      std::function<void()> back = top->onBack;  // it may close (and so change) the scope
      back();
      handled = true;
    }
  if (handled) backFrame = scene.GetEngine().GetTime().FrameCount();
  return handled;
}

void EventSystem::BeginFrame() {
  // Raycasts read the rectangles, so layout has to come before any input is dispatched.
  UpdateLayout();
  FollowTopScope();
  if (Input* input = scene.GetEngine().Service<Input>()) {
    // Whatever locked the cursor meanwhile (a pause closed over an end panel), the panel needs it.
    if (CursorWanted() && (input->CursorLock() == CursorLockMode::Locked || !input->CursorVisible())) {
      input->SetCursorLock(CursorLockMode::None);
      input->SetCursorVisible(true);
    }
    DispatchInput(*input);
    DispatchNavigation(*input);
  }
}

void EventSystem::AfterFrame() { UpdateLayout(); }

void EventSystem::DispatchInput(Input& input) {
  // Works on a copy, so handlers run while the loop walks a list of its own.
  touchScratch = input.Touches();
  for (const Touch& t : touchScratch) {
    switch (t.phase) {
      case TouchPhase::Began:
        PointerDown(t.fingerId, t.position);
        break;
      case TouchPhase::Moved:
        PointerMove(t.fingerId, t.position);
        break;
      case TouchPhase::Stationary:
        break;
      case TouchPhase::Ended:
        PointerUp(t.fingerId, t.position);
        break;
      case TouchPhase::Canceled:
        PointerUp(t.fingerId, t.position, true);
        break;
    }
  }
  bool mouseUsable = input.CursorLock() != CursorLockMode::Locked;
  glm::vec2 mouse = input.MousePosition();
  for (int b = 0; b < Input::kMouseButtons; ++b) {
    int id = MousePointerId(b);
    // Press, move and release are tested in this order, so a click that starts and ends within one
    // frame still arrives whole. Only the press needs an unlocked cursor: one already begun is
    // still followed to its release.
    if (input.GetMouseButtonDown(b) && mouseUsable) PointerDown(id, mouse);
    if ((input.GetMouseButton(b) || input.GetMouseButtonUp(b)) && IsPointerDown(id)) PointerMove(id, mouse);
    if (input.GetMouseButtonUp(b) && IsPointerDown(id)) PointerUp(id, mouse);
  }
  // A locked or absent mouse clears the hover, which sends the exit event to the element it was
  // on.
  UpdateHover(mouse, mouseUsable && input.MousePresent());
}

void EventSystem::DispatchNavigation(Input& input) {
  glm::ivec2 dir(0);
  // Held, or tapped so quickly that it went down and up within this one frame.
  auto on = [&input](Key key, Key pad) {
    return input.GetKey(key) || input.GetKeyDown(key) || input.GetKey(pad) || input.GetKeyDown(pad);
  };
  if (on(Key::Up, Key::GamepadUp)) dir.y += 1;
  if (on(Key::Down, Key::GamepadDown)) dir.y -= 1;
  if (on(Key::Left, Key::GamepadLeft)) dir.x -= 1;
  if (on(Key::Right, Key::GamepadRight)) dir.x += 1;
  if (dir == glm::ivec2(0)) {
    glm::vec2 stick = input.LeftStick();
    // The larger axis decides and a tie goes to vertical: (0.3, -0.6) moves down, while (0.4, 0.4)
    // stays under the threshold.
    if (std::max(std::fabs(stick.x), std::fabs(stick.y)) >= kStickNavigationThreshold) {
      if (std::fabs(stick.y) >= std::fabs(stick.x))
        dir.y = stick.y > 0 ? 1 : -1;
      else
        dir.x = stick.x > 0 ? 1 : -1;
    }
  }
  if (dir.x != 0 && dir.y != 0) dir.x = 0;  // a diagonal moves up or down
  double now = scene.GetEngine().GetTime().RealTime();
  if (dir != glm::ivec2(0)) {
    // A new direction moves at once. Held from 10.0 s, it repeats at the first frame from 10.5 s
    // on, then at least 0.1 s after each repeat.
    if (dir != lastNavDirection) {
      Navigate(dir);
      nextNavTime = now + kNavigationRepeatDelay;
    } else if (now >= nextNavTime) {
      Navigate(dir);
      nextNavTime = now + kNavigationRepeatRate;
    }
  }
  // Stored even when zero, so letting go and pressing the same way again moves without the delay.
  lastNavDirection = dir;
  if (input.GetKeyDown(Key::Enter) || input.GetKeyDown(Key::KeypadEnter) || input.GetKeyDown(Key::GamepadA)) Submit();
  if (input.GetKeyDown(Key::Escape)) Back();
  // B falls through to the focused control's OnCancel only when nothing took it as back; Escape
  // does not.
  if (input.GetKeyDown(Key::GamepadB) && !Back()) Cancel();
}

const std::vector<Selectable*>& EventSystem::NavigationCandidates() const {
  // The lists are kept between calls: a match's arrow keys navigate too, and allocate nothing.
  std::vector<Selectable*>& all = navigationAll;
  std::vector<Selectable*>& out = navigationOut;
  scene.FindAll(all);
  out.clear();
  // An open scope is the only source: if it offers nothing, the list is empty and the canvases
  // below are not tried.
  if (FocusScope* top = TopScope()) {
    for (Selectable* s : all)
      if (IsInside(s->Object(), top->Object()) && CanNavigateTo(*s)) out.push_back(s);
    return out;
  }
  // Without an open panel, focus stays on the topmost canvas that has a control to offer.
  std::vector<Canvas*>& order = navigationCanvases;
  // Needs a buffer of its own, because CanNavigateTo refills the scope, canvas and graphic buffers
  // inside the loop.
  CollectCanvases(order);
  for (auto it = order.rbegin(); it != order.rend(); ++it) {
    for (Selectable* s : all) {
      LayoutRect* r = s->Rect();
      if (r && r->RootCanvas() == *it && CanNavigateTo(*s)) out.push_back(s);
    }
    if (!out.empty()) return out;
  }
  return out;
}

// Screen y grows upwards, and centres within half a unit count as one row: after (300, 500.3), a
// control at (100, 500.0) wins for being further left.
Selectable* EventSystem::FirstSelectable() const {
  Selectable* best = nullptr;
  glm::vec2 bestAt(0.0f);
  for (Selectable* s : NavigationCandidates()) {
    glm::vec2 c = s->Rect()->ScreenCenter();
    // The top one, and the left one of a row.
    if (!best || c.y > bestAt.y + 0.5f || (std::fabs(c.y - bestAt.y) <= 0.5f && c.x < bestAt.x)) {
      best = s;
      bestAt = c;
    }
  }
  return best;
}

void EventSystem::Navigate(glm::ivec2 direction) {
  Selectable* current = Selected();
  // With no usable focus, the first press only places it, or clears it when there is no candidate.
  if (!current || !CanNavigateTo(*current)) {
    SetSelected(FirstSelectable());
    return;
  }
  // A control that returns true has used the direction itself, and the focus stays.
  if (current->OnMove(direction)) return;
  glm::vec2 from = current->Rect()->ScreenCenter();
  glm::vec2 d = glm::normalize(glm::vec2(direction));
  Selectable* best = nullptr;
  float bestScore = 0.0f;
  for (Selectable* s : NavigationCandidates()) {
    if (s == current) continue;
    glm::vec2 v = s->Rect()->ScreenCenter() - from;
    float along = glm::dot(d, v);
    // Skips controls behind the current one or exactly level with it across the direction.
    if (along <= 0.0f) continue;
    // Near and in line wins over far or off to the side.
    float score = along / glm::dot(v, v);
    if (score > bestScore) {
      bestScore = score;
      best = s;
    }
  }
  if (best) SetSelected(best);
}

Selectable* EventSystem::Selected() const { return selected.Get(); }

void EventSystem::SetSelected(Selectable* s, bool showFocus) {
  Selectable* old = selected.Get();
  // Selecting the same control again skips the deselect but still passes on the new showFocus, so
  // a press can hide the focus mark and a key can show it.
  if (old && old != s) old->SetSelectedState(false);
  selected = Ref<Selectable>(s);
  if (s) s->SetSelectedState(true, showFocus);
}

void EventSystem::Submit() {
  Selectable* s = Selected();
  // Only what the keyboard could have moved to: never a control under a panel or a lock.
  if (s && CanNavigateTo(*s) && !GuardingScope(&s->Object())) s->OnSubmit();
}

void EventSystem::Cancel() {
  for (Dropdown* d : scene.FindAll<Dropdown>())
    if (d->IsExpanded()) d->Hide();
  if (Selectable* s = Selected()) s->OnCancel();
}

}  // namespace rb
