/*
 * Turns the screen size into a scale factor and lays out the tree in one walk from the top down,
 * handing each element its parent's size, pivot, scale and active state. Sizes on screen are
 * compared during the walk, but the handlers hear of changes only after it. The settings for
 * reference, match and keeping the whole layout are just stored and take effect at the next
 * UpdateLayout, while SetScreenSize runs one itself.
 */
#include "engine/ui/Canvas.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/core/Engine.h"
#include "engine/core/Ref.h"
#include "engine/core/Scene.h"
#include "engine/input/Input.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/LayoutChangeHandler.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/LayoutRect.h"
#include "engine/ui/UiScale.h"

namespace rb {

// At least 1 on each axis, because ScaleFactor divides by it.
void Canvas::SetReferenceResolution(glm::vec2 size) { reference = glm::max(size, glm::vec2(1.0f)); }

// NaN would pass through the clamp and spoil every later scale, so non-finite input becomes an
// even blend.
void Canvas::SetMatchWidthOrHeight(float value) { match = std::isfinite(value) ? std::clamp(value, 0.0f, 1.0f) : 0.5f; }

void Canvas::SetScreenSize(glm::vec2 size) {
  screenOverride = glm::max(size, glm::vec2(1.0f));
  UpdateLayout();
}

void Canvas::CopySettingsFrom(const Canvas& other) {
  reference = other.reference;
  match = other.match;
  keepWhole = other.keepWhole;
  screenOverride = other.screenOverride;
}

glm::vec2 Canvas::ScreenSize() const {
  if (screenOverride) return *screenOverride;
  if (const Input* input = GetEngine().Service<Input>()) return input->ScreenSize();
  return kReferenceResolution;
}

float Canvas::ScaleFactor() const {
  glm::vec2 screen = ScreenSize();
  float logW = std::log2(screen.x / reference.x);
  float logH = std::log2(screen.y / reference.y);
  // For a 3840x1080 screen and a 1920x1080 reference the logs are 1 and 0: match 0.5 gives 2^0.5,
  // about 1.41, while keepWhole takes the smaller and gives 1.
  float scale = keepWhole ? std::exp2(std::min(logW, logH)) : std::exp2(logW + (logH - logW) * match);
  if (const UiScale* ui = GetEngine().Service<UiScale>(); ui && ui->factor > 0.0f) scale *= ui->factor;
  return scale;
}

// A larger UiScale factor leaves fewer canvas units: at scale 2 a 1920 wide screen is 960 units.
glm::vec2 Canvas::Size() const { return ScreenSize() / ScaleFactor(); }

bool Canvas::IsRoot() const {
  for (SceneObject* o = Object().Parent(); o; o = o->Parent())
    if (o->GetComponent<Canvas>()) return false;
  return true;
}

void Canvas::OnCreate() {
  if (!Object().GetComponent<LayoutRect>()) Object().AddComponent<LayoutRect>();
  UpdateLayout();
}

void Canvas::OnEnable() { GetScene().System<EventSystem>().RegisterCanvas(*this); }

void Canvas::OnDisable() {
  if (EventSystem* es = GetScene().FindSystem<EventSystem>()) es->UnregisterCanvas(*this);
}

void Canvas::UpdateLayout() {
  // A nested canvas is placed by the walk of the canvas above it, so it must not overwrite its
  // Transform here.
  if (!IsRoot()) return;
  glm::vec2 screen = ScreenSize();
  float s = ScaleFactor();
  Transform& t = GetTransform();
  t.SetRotation(glm::quat(1, 0, 0, 0));
  t.SetPosition(glm::vec3(screen * 0.5f, 0.0f));
  // Has to be set before LossyScale is read below, since the scales of all descendants are
  // multiplied up from that value.
  t.SetLocalScale(glm::vec3(s, s, 1.0f));
  LayoutRect* root = Object().GetComponent<LayoutRect>();
  if (!root) return;
  std::vector<LayoutRect*> changed;
  // The canvas's own rectangle is the screen: its canvas places it, its pivot is the centre.
  Placed self{Size(), glm::vec2(0.5f), t.LossyScale(), Object().ActiveInHierarchy()};
  Measure(Object(), *root, self, changed);
  for (Transform* child : t.Children()) Visit(child->Object(), self, changed);
  // Handlers run after the whole pass, so each sees every rectangle in its new place.
  std::vector<Ref<LayoutRect>> refs(changed.begin(), changed.end());
  // A handler may destroy or deactivate objects still waiting in this list, so each is looked up
  // and checked again just before its turn.
  for (Ref<LayoutRect>& r : refs) {
    LayoutRect* rect = r.Get();
    if (!rect || !rect->Object().ActiveInHierarchy()) continue;
    SceneObject& o = rect->Object();
    // Index and size are read afresh at each step, so a handler may add components to this object
    // without leaving a stale iterator.
    for (std::size_t i = 0; i < o.Components().size(); ++i) {
      Behaviour* b = o.Components()[i].get();
      if (auto* h = dynamic_cast<LayoutChangeHandler*>(b); h && b->IsActiveAndEnabled()) h->OnLayoutChanged(*rect);
    }
  }
}

void Canvas::Visit(SceneObject& object, const Placed& parent, std::vector<LayoutRect*>& changed) {
  LayoutRect* rect = object.GetComponent<LayoutRect>();
  if (!rect) return;  // an object without a rectangle ends the layout below it
  rect->WritePosition(parent.size, parent.pivot);
  Transform& t = object.GetTransform();
  // Anchors take a share of the parent and sizeDelta adds to it: anchors 0 to 1 in a parent 800
  // wide with a sizeDelta of -40 give 760, equal anchors give sizeDelta alone.
  Placed self{parent.size * (rect->anchorMax - rect->anchorMin) + rect->sizeDelta, rect->pivot,
              parent.scale * t.LocalScale(), parent.active && object.ActiveSelf() && !object.Destroyed()};
  Measure(object, *rect, self, changed);
  for (Transform* child : t.Children()) Visit(child->Object(), self, changed);
}

void Canvas::Measure(SceneObject& object, LayoutRect& rect, const Placed& placed, std::vector<LayoutRect*>& changed) {
  // Inactive elements keep their old measure, so they hear of a change when they come back.
  if (!placed.active) return;
  glm::vec2 onScreen = placed.size * glm::abs(glm::vec2(placed.scale.x, placed.scale.y));
  // A negative lastScreenSize means not measured yet: the first measure is stored without a
  // notice. Later ones count as a change only beyond a thousandth of a pixel.
  if (rect.lastScreenSize.x >= 0.0f &&
      glm::any(glm::greaterThan(glm::abs(onScreen - rect.lastScreenSize), glm::vec2(1e-3f))))
    changed.push_back(&rect);
  rect.lastScreenSize = onScreen;
  // Both callers visit the children after this, so whatever the group sets on them is used in the
  // same pass.
  if (LayoutGroup* group = object.GetComponent<LayoutGroup>(); group && group->IsActiveAndEnabled())
    group->Arrange(placed.size, false);
}

void Canvas::Describe(nlohmann::json& out) const {
  Behaviour::Describe(out);
  out["sortOrder"] = sortOrder;
  out["scaleFactor"] = ScaleFactor();
}

}  // namespace rb
