#include "content/FighterCorpse.h"

#include <nlohmann/json.hpp>

#include "engine/physics/Collider.h"
#include "fighters/AiHP.h"

namespace rb {

// Deaths land inside the physics step's contact handling, so both hooks look: whichever comes first
// after the death lays the capsule down.
void FighterCorpse::OnPhysicsStep() { Check(); }
void FighterCorpse::OnFrame() { Check(); }

void FighterCorpse::Check() {
  AiHP* h = health.Get();
  if (!h || !h->DeathHandled()) return;
  if (Collider* c = capsule.Get()) c->SetEnabled(false);
  SetEnabled(false);
}

void FighterCorpse::Describe(nlohmann::json& out) const {
  Behaviour::Describe(out);
  const Collider* c = capsule.Get();
  out["capsuleOn"] = c && c->Enabled();
}

}  // namespace rb
