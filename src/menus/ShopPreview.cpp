/*
 * Keeps one fighter model on display that matches the skin and weapon selected in the shops. After
 * each frame OnAfterFrame compares both ids with the pair last shown; on a change, Show hides the
 * old model and reuses or instantiates the one for the new pair. Each model is fitted once, on its
 * second counted frame: FitIntoFrame measures its projected box, moves it back if it is too big
 * and slides it if it is still over an edge. The model keeps that place, so showing it again needs
 * no new fit.
 */
#include "menus/ShopPreview.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <limits>

#include "engine/core/Scene.h"
#include "engine/core/Transform.h"
#include "engine/physics/PhysicsBody.h"
#include "engine/render/Camera.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/LayoutRect.h"
#include "engine/ui/TextLabel.h"
#include "shops/SkinsShop.h"
#include "shops/WeaponShop.h"

namespace rb {

namespace {

// The screen box (pixels, y up) of every mesh the model shows; empty (min > max) when none.
UiRect ProjectedBox(const SceneObject& model, const Camera& camera, glm::vec2 screen) {
  // Starts inside out, so the first corner sets both ends; with no corner at all the size comes
  // out negative, which FitIntoFrame rejects.
  UiRect box{glm::vec2(std::numeric_limits<float>::max()), glm::vec2(std::numeric_limits<float>::lowest())};
  for (const MeshRenderer* mr : model.GetComponentsInChildren<MeshRenderer>()) {
    if (!mr->Enabled() || !mr->GetMesh()) continue;
    MeshBounds b = mr->GetMesh()->Bounds();
    glm::mat4 toWorld = mr->Object().GetTransform().WorldMatrix() * mr->MeshPose();
    // Bits 0, 1 and 2 of the corner number pick the max side in x, y and z: corner 5 (binary 101)
    // is max.x, min.y, max.z.
    for (int corner = 0; corner < 8; ++corner) {
      glm::vec3 local{corner & 1 ? b.max.x : b.min.x, corner & 2 ? b.max.y : b.min.y, corner & 4 ? b.max.z : b.min.z};
      glm::vec3 p = camera.WorldToScreenPoint(glm::vec3(toWorld * glm::vec4(local, 1.0f)), screen);
      if (p.z <= 0.0f) continue;
      box.min = glm::min(box.min, glm::vec2(p));
      box.max = glm::max(box.max, glm::vec2(p));
    }
  }
  return box;
}

void Place(SceneObject& model, const glm::vec3& position) {
  Transform& t = model.GetTransform();
  if (PhysicsBody* body = model.GetComponent<PhysicsBody>())
    body->Teleport(position, t.Rotation());
  else
    t.SetPosition(position);
}

}  // namespace

void ShopPreview::OnAfterFrame() {
  std::string skin = skinsShop ? skinsShop->selectedSkinId : std::string();
  std::string weapon = weaponShop ? weaponShop->selectedWeaponId : std::string();
  // Without the shown flag, a first frame with both ids empty would look already shown and never
  // reach Show.
  if (!(shown && skin == shownSkin && weapon == shownWeapon)) Show(skin, weapon);
  // Only the model on display is counted: a new one gets 1 in the call that made it and is fitted
  // in the next.
  for (Model& m : models)
    if (m.object && m.object.Get() == fighter.Get() && ++m.framesShown == 2) FitIntoFrame(*m.object);
}

void ShopPreview::FitIntoFrame(SceneObject& model) {
  const LayoutRect* pane = frame.Get();
  const Camera* camera = Camera::FindMain(GetScene());
  const Canvas* canvas = pane ? pane->RootCanvas() : nullptr;
  if (!camera || !canvas) return;
  glm::vec2 screen = canvas->ScreenSize();
  UiRect target = pane->ScreenRect();
  // The margin is 4% of the pane's width on both axes, 16 px for a 400 px pane; the inset is in
  // canvas units, so it is scaled to pixels.
  float margin = 0.04f * (target.max.x - target.min.x);
  target.min += glm::vec2(margin, margin + frameBottomInset * canvas->ScaleFactor());
  target.max -= glm::vec2(margin);
  UiRect box = ProjectedBox(model, *camera, screen);
  glm::vec2 size = box.max - box.min, room = target.max - target.min;
  // Also catches the empty box, and keeps the divisions below away from zero.
  if (size.x <= 0.0f || size.y <= 0.0f || room.x <= 0.0f || room.y <= 0.0f) return;
  // Too big: back along the line of sight, which shrinks it about the point it is seen at.
  float shrink = std::min({1.0f, room.x / size.x, room.y / size.y});
  glm::vec3 eye = camera->GetTransform().Position();
  glm::vec3 at = model.GetTransform().Position();
  if (shrink < 1.0f) {
    // Size on screen falls with distance: 300 px of room for 400 px gives 0.75, so a model 4 m
    // away goes to 5.33 m.
    at = eye + (at - eye) / shrink;
    Place(model, at);
    box = ProjectedBox(model, *camera, screen);
  }
  // Still over an edge: slide it across, by as much as it is over, along the camera's own axes.
  glm::vec2 over{0.0f};
  for (int axis = 0; axis < 2; ++axis) {
    if (box.min[axis] < target.min[axis]) over[axis] = target.min[axis] - box.min[axis];
    if (box.max[axis] > target.max[axis]) over[axis] = target.max[axis] - box.max[axis];
  }
  if (over == glm::vec2(0.0f)) return;
  const Transform& view = camera->GetTransform();
  glm::vec3 p0 = camera->WorldToScreenPoint(at, screen);
  glm::vec3 step{0.0f};
  for (int axis = 0; axis < 2; ++axis) {
    glm::vec3 dir = axis == 0 ? view.Right() : view.Up();
    // Pixels gained per metre along this axis: 30 px over the right edge at 150 px per metre gives
    // a step of -0.2 m. An axis that hardly moves the point is skipped rather than divided by.
    float perMetre = camera->WorldToScreenPoint(at + dir, screen)[axis] - p0[axis];
    if (std::abs(perMetre) > 1e-3f) step += dir * (over[axis] / perMetre);
  }
  Place(model, at + step);
}

void ShopPreview::Show(const std::string& skin, const std::string& weapon) {
  // Remembered before the early returns below, so a pair without a template is not tried again
  // every frame.
  shown = true;
  shownSkin = skin;
  shownWeapon = weapon;
  if (SceneObject* old = fighter.Get()) old->SetActive(false);
  fighter.Reset();
  if (TextLabel* label = nameText.Get()) {
    if (skin.empty())
      label->SetText("");
    else
      label->SetKey("skin." + skin);
  }
  for (const Model& m : models) {
    // An entry whose object is gone does not match, so the pair gets a new model.
    if (m.skin == skin && m.weapon == weapon && m.object) {
      m.object->SetActive(true);
      fighter = m.object;
      return;
    }
  }
  if (fighters.empty()) return;
  TemplateRef chosen = fighters.front().second;
  for (const auto& [id, tpl] : fighters)
    if (id == skin) chosen = tpl;
  if (!chosen) return;
  glm::quat facing = glm::angleAxis(glm::radians(yawDegrees), glm::vec3(0.0f, 1.0f, 0.0f));
  SceneObject& made = GetScene().Instantiate(*chosen, position, facing, nullptr);
  if (prepare) prepare(made);
  fighter = &made;
  models.push_back({skin, weapon, fighter});
}

void ShopPreview::Describe(nlohmann::json& out) const {
  Behaviour::Describe(out);
  out["shownSkin"] = shownSkin;
  out["shownWeapon"] = shownWeapon;
  out["fighter"] = fighter ? nlohmann::json(fighter->Path()) : nlohmann::json();
  out["models"] = models.size();
}

}  // namespace rb
