/*
 * Turns anchors, pivot, anchored position and size delta into the Transform's local position, and
 * maps between screen pixels and the rect's own units. Sizes are not stored: Size() works them out
 * by walking up the parents. WritePosition does the writing to the Transform and remembers the
 * result in lastWritten, so that a move made through the Transform can be told apart and added to
 * the anchored position. Changes that can affect the children go on through SyncTree.
 */
#include "engine/ui/LayoutRect.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/core/SceneObject.h"
#include "engine/ui/Canvas.h"

namespace rb {

namespace {
glm::vec2 XY(const glm::vec3& v) { return {v.x, v.y}; }
}  // namespace

LayoutRect::LayoutRect(const RectSpec& r)
    : anchorMin(r.anchorMin), anchorMax(r.anchorMax), pivot(r.pivot), anchoredPosition(r.position), sizeDelta(r.size) {}

void LayoutRect::OnCreate() { Apply(); }

void LayoutRect::Apply() { SyncTree(); }

bool LayoutRect::DrivenByCanvas() const {
  const Canvas* c = Object().GetComponent<Canvas>();
  return c && c->IsRoot();
}

LayoutRect* LayoutRect::ParentRect() const {
  SceneObject* parent = Object().Parent();
  if (!parent) return nullptr;
  return parent->GetComponent<LayoutRect>();
}

// Keeps walking after a match, so with nested canvases the outermost one wins.
Canvas* LayoutRect::RootCanvas() const {
  Canvas* found = nullptr;
  for (SceneObject* o = &Object(); o; o = o->Parent())
    if (Canvas* c = o->GetComponent<Canvas>()) found = c;
  return found;
}

// Recurses upwards until a root canvas gives its own size or there is no parent rect, which counts
// as a parent of zero size. In a parent 200 wide, anchors 0 to 1 with a size delta of -20 give
// 180.
glm::vec2 LayoutRect::Size() const {
  if (DrivenByCanvas()) return Object().GetComponent<Canvas>()->Size();
  LayoutRect* parent = ParentRect();
  glm::vec2 ps = parent ? parent->Size() : glm::vec2(0.0f);
  return ps * (anchorMax - anchorMin) + sizeDelta;
}

UiRect LayoutRect::LocalRect() const {
  glm::vec2 size = Size();
  glm::vec2 p = DrivenByCanvas() ? glm::vec2(0.5f) : pivot;
  UiRect r;
  r.min = -p * size;
  r.max = r.min + size;
  return r;
}

namespace {
// The anchors' reference point, measured from the parent's pivot; the child's pivot picks the spot
// between min and max. For a parent 200 wide with pivot 0.5, anchors 0 and 1 and a child pivot of
// 0.25, x is -100 + 200 * 0.25 = -50.
glm::vec2 AnchorPoint(glm::vec2 parentSize, glm::vec2 parentPivot, glm::vec2 min, glm::vec2 max, glm::vec2 pivot) {
  return -parentPivot * parentSize + parentSize * glm::mix(min, max, pivot);
}
}  // namespace

glm::vec2 LayoutRect::AnchoredPosition() const {
  if (!written || DrivenByCanvas()) return anchoredPosition;
  // Someone may have moved the Transform since: that move is part of the anchored position.
  return anchoredPosition + (XY(GetTransform().LocalPosition()) - lastWritten);
}

void LayoutRect::WritePosition() {
  if (DrivenByCanvas()) return;
  LayoutRect* parent = ParentRect();
  if (!parent)
    WritePosition(glm::vec2(0.0f), glm::vec2(0.0f));
  else
    WritePosition(parent->Size(), parent->DrivenByCanvas() ? glm::vec2(0.5f) : parent->pivot);
}

void LayoutRect::WritePosition(glm::vec2 parentSize, glm::vec2 parentPivot) {
  Transform& t = GetTransform();
  glm::vec3 lp = t.LocalPosition();
  // If x was written as 10 and the Transform now says 15, anchoredPosition gains 5. Without this
  // the write below would undo the move.
  if (written) anchoredPosition += XY(lp) - lastWritten;
  glm::vec2 local = AnchorPoint(parentSize, parentPivot, anchorMin, anchorMax, pivot) + anchoredPosition;
  t.SetLocalPosition(glm::vec3(local, lp.z));
  lastWritten = local;
  written = true;
}

void LayoutRect::SyncTree() {
  WritePosition();
  // The walk stops at a child without a LayoutRect, so rects beneath such an object are not
  // reached from here.
  for (Transform* child : GetTransform().Children())
    if (LayoutRect* r = child->Object().GetComponent<LayoutRect>()) r->SyncTree();
}

void LayoutRect::SetAnchorMin(glm::vec2 v) {
  WritePosition();  // keep any move made through the Transform
  anchorMin = v;
  SyncTree();
}

void LayoutRect::SetAnchorMax(glm::vec2 v) {
  WritePosition();
  anchorMax = v;
  SyncTree();
}

void LayoutRect::SetAnchors(glm::vec2 min, glm::vec2 max) {
  WritePosition();
  anchorMin = min;
  anchorMax = max;
  SyncTree();
}

void LayoutRect::SetPivot(glm::vec2 v) {
  WritePosition();
  pivot = v;
  SyncTree();
}

void LayoutRect::SetAnchoredPosition(glm::vec2 v) {
  anchoredPosition = v;
  written = false;  // an explicit position replaces any earlier move
  // No SyncTree needed: the children's local positions depend on this rect's size and pivot, not
  // on where it sits.
  WritePosition();
}

void LayoutRect::SetSizeDelta(glm::vec2 v) {
  WritePosition();
  sizeDelta = v;
  SyncTree();
}

void LayoutRect::Set(const RectSpec& r) {
  anchorMin = r.anchorMin;
  anchorMax = r.anchorMax;
  pivot = r.pivot;
  sizeDelta = r.size;
  anchoredPosition = r.position;
  written = false;
  SyncTree();
}

void LayoutRect::SetSize(glm::vec2 size) {
  LayoutRect* parent = ParentRect();
  glm::vec2 ps = parent ? parent->Size() : glm::vec2(0.0f);
  // The inverse of Size(): in a parent 200 wide with anchors 0.25 and 0.75, a wanted width of 150
  // gives a size delta of 50.
  SetSizeDelta(size - ps * (anchorMax - anchorMin));
}

std::array<glm::vec2, 4> LayoutRect::ScreenCorners() const {
  UiRect r = LocalRect();
  std::array<glm::vec2, 4> c = {r.min, glm::vec2(r.min.x, r.max.y), r.max, glm::vec2(r.max.x, r.min.y)};
  const Transform& t = GetTransform();
  for (glm::vec2& p : c) p = XY(t.TransformPoint(glm::vec3(p, 0.0f)));
  return c;
}

UiRect LayoutRect::ScreenRect() const {
  auto c = ScreenCorners();
  // Starts from a real corner and compares them all, because rotation can make a different corner
  // the outermost.
  UiRect r{c[0], c[0]};
  for (const glm::vec2& p : c) {
    r.min = glm::min(r.min, p);
    r.max = glm::max(r.max, p);
  }
  return r;
}

glm::vec2 LayoutRect::ScreenCenter() const {
  UiRect r = LocalRect();
  return XY(GetTransform().TransformPoint(glm::vec3(r.Center(), 0.0f)));
}

bool LayoutRect::ScreenPointToLocal(glm::vec2 screenPoint, glm::vec2& local) const {
  if (!std::isfinite(screenPoint.x) || !std::isfinite(screenPoint.y) || !RootCanvas()) return false;
  glm::vec3 s = GetTransform().LossyScale();
  // A scale of zero cannot be inverted, so this must be ruled out before InverseTransformPoint.
  if (std::fabs(s.x) < 1e-12f || std::fabs(s.y) < 1e-12f) return false;
  local = XY(GetTransform().InverseTransformPoint(glm::vec3(screenPoint, 0.0f)));
  return true;
}

bool LayoutRect::Contains(glm::vec2 screenPoint) const {
  glm::vec2 local;
  return ScreenPointToLocal(screenPoint, local) && LocalRect().Contains(local);
}

void LayoutRect::Describe(nlohmann::json& out) const {
  Behaviour::Describe(out);
  glm::vec2 a = AnchoredPosition();
  glm::vec2 size = Size();
  out["anchoredPosition"] = {a.x, a.y};
  out["size"] = {size.x, size.y};
  if (RootCanvas()) {
    UiRect r = ScreenRect();
    out["screenRect"] = {r.min.x, r.min.y, r.max.x, r.max.y};
  }
}

}  // namespace rb
