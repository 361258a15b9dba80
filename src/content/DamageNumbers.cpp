#include "content/DamageNumbers.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/render/Camera.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/LayoutRect.h"
#include "engine/ui/TextLabel.h"
#include "engine/ui/UiBuild.h"
#include "fighters/AiHP.h"
#include "fighters/PlayerHP.h"
#include "platform/Settings.h"

namespace rb {

namespace {

constexpr glm::vec4 kDamageInk{1.0f, 0.93f, 0.55f, 1.0f};

}  // namespace

void DamageNumbers::OnFrame() {
  const Settings* settings = GetEngine().Service<Settings>();
  bool on = settings && settings->damageNumbers;
  // Health now, per fighter; a drop since the last frame is a blow. The lists are kept between
  // frames so that a frame allocates nothing.
  std::vector<Watched>& now = watchedNext;
  now.clear();
  drops.clear();
  auto look = [&](SceneObject& fighter, float health) {
    // The fighters come in the same order each frame: the same place first, a search only after a change.
    auto it = watched.begin() + static_cast<std::ptrdiff_t>(std::min(now.size(), watched.size()));
    if (it == watched.end() || it->fighter.Get() != &fighter)
      it = std::find_if(watched.begin(), watched.end(), [&](const Watched& w) { return w.fighter.Get() == &fighter; });
    if (on && it != watched.end() && health < it->health)
      drops.push_back({&fighter, it->health - std::max(0.0f, health)});
    now.push_back({Ref<SceneObject>(&fighter), health});
  };
  // A fighter's health sits on its tagged root: the scene's kept tag lists, not a walk of every
  // object (thousands of ragdoll parts in a crowd).
  for (SceneObject* fighter : GetScene().ActiveWithTag("Ai"))
    if (AiHP* hp = fighter->GetComponent<AiHP>()) look(*fighter, hp->hP);
  for (SceneObject* fighter : GetScene().ActiveWithTag("Player"))
    if (PlayerHP* hp = fighter->GetComponent<PlayerHP>()) look(*fighter, hp->hP);
  watched.swap(now);
  // Made after the walk: a new label changes the hierarchy the tag lists were read from.
  for (const Drop& d : drops) Spawn(*d.fighter, d.amount);

  double time = GetEngine().GetTime().GameTime();
  std::erase_if(numbers, [&](Number& n) {
    if (n.label && (!on || time - n.born < kLifetime)) {
      if (on) {
        Place(n, time);
        return false;
      }
    }
    if (n.label) GetScene().Destroy(*n.label);
    return true;
  });
}

void DamageNumbers::Spawn(SceneObject& fighter, float amount) {
  if (!canvas || amount <= 0.0f) return;
  TextLabel& label =
      CreateText(*canvas, fmt::format("DamageNumber {}", ++spawned), RectSpec::At({0, 0}, {0, 0}, {200, 70}),
                 fmt::format("{:.0f}", std::ceil(amount)), 52.0f);
  label.SetColor(kDamageInk);
  label.SetRaycastTarget(false);
  Number n{Ref<SceneObject>(&label.Object()), Ref<SceneObject>(&fighter), GetEngine().GetTime().GameTime()};
  Place(n, n.born);
  numbers.push_back(n);
}

void DamageNumbers::Place(Number& n, double now) {
  Camera* camera = Camera::FindMain(GetScene());
  Canvas* root = canvas ? canvas->GetComponent<Canvas>() : nullptr;
  if (!camera || !root || !n.fighter) {
    n.label->SetActive(false);
    return;
  }
  glm::vec3 head = n.fighter->GetTransform().Position() + glm::vec3(0.0f, kHeadHeight, 0.0f);
  glm::vec3 screen = camera->WorldToScreenPoint(head, root->ScreenSize());
  n.label->SetActive(screen.z > 0.0f);  // behind the camera shows nothing
  auto age = static_cast<float>(std::clamp((now - n.born) / kLifetime, 0.0, 1.0));
  if (auto* rect = n.label->GetComponent<LayoutRect>())
    rect->SetAnchoredPosition(glm::vec2(screen) / root->ScaleFactor() + glm::vec2(0.0f, kRise * age));
  if (auto* text = n.label->GetComponent<TextLabel>()) {
    glm::vec4 c = kDamageInk;
    c.a = 1.0f - age * age;
    text->SetColor(c);
  }
}

void DamageNumbers::Describe(nlohmann::json& out) const {
  Behaviour::Describe(out);
  out["showing"] = Showing();
}

}  // namespace rb
