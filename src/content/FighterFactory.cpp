/*
 * Turns skin and enemy specs into templates, each holding a function that assembles a fighter on a
 * given root object. The constructor gathers what the fighters share into one kit, and each
 * template keeps a shared pointer to it and its own copy of the spec, so it does not depend on the
 * factory staying alive. Both builds start with BuildBody for the common parts, then add the
 * controller or AI, the health and the hit reaction wired to those parts. The weapons come last,
 * since they hang from the skeleton's right hand and their colliders are listed with the attack
 * events.
 */
#include "content/FighterFactory.h"

#include <string>

#include "content/ContentContext.h"
#include "content/FighterCorpse.h"
#include "content/FighterMeshes.h"
#include "content/LevelHud.h"
#include "engine/anim/AnimationLibrary.h"
#include "engine/anim/Animator.h"
#include "engine/anim/Skeleton.h"
#include "engine/audio/AudioDevice.h"
#include "engine/audio/AudioEmitter.h"
#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsBody.h"
#include "fighters/AiHP.h"
#include "fighters/AttackEvent.h"
#include "fighters/CloseQuarters.h"
#include "fighters/HitReaction.h"
#include "fighters/PlayerHP.h"
#include "fighters/RagdollEnemyAI.h"
#include "fighters/RagdollRigidbodyController.h"
#include "fighters/SwordBloodSpawner.h"
#include "platform/BloodDecals.h"
#include "platform/RagdollRig.h"
#include "shops/PlayerWeaponManager.h"

namespace rb {

namespace {

// Sounds reach this far: full volume within 5 m, silent from 30 m.
constexpr float kSoundNear = 5.0f;
constexpr float kSoundFar = 30.0f;

}  // namespace

// What every template built by one factory shares.
struct FighterKit {
  // Not owned: the engine must outlive every template that holds this kit.
  Engine* engine = nullptr;
  std::shared_ptr<const AnimatorController> controller;  // null: the fighter goes without animation
  // MakeKit fills these through Clips, so none of the lists is empty.
  std::vector<ClipRef> footsteps, swings, fleshHits, dullHits, grunts, blocks, parries;
  std::vector<TemplateRef> blood;
  // Stays empty when there is no content context; the weapons then keep the spawner's own default
  // damage.
  std::vector<WeaponSpec> weapons;
};

namespace {

using Kit = FighterKit;

// The bank's numbered variants, or one silent clip so that a game without its sound bank stays quiet
// instead of reporting every missing list.
std::vector<ClipRef> Clips(Engine& engine, std::string_view stem) {
  std::vector<ClipRef> clips = AudioDevice::Of(engine).Clips().Numbered(stem);
  if (clips.empty())
    clips.push_back(AudioClip::FromSamples(std::string(stem) + "_silent", 1, 22050, std::vector<std::int16_t>(441, 0)));
  return clips;
}

// Adds a new emitter on every call, even to an object that already has one. BuildBody relies on
// this to give the root three.
AudioEmitter& AddEmitter(SceneObject& object) {
  auto& emitter = object.AddComponent<AudioEmitter>();
  emitter.SetSpatialBlend(SpatialBlend::ThreeD);
  emitter.SetMinDistance(kSoundNear);
  emitter.SetMaxDistance(kSoundFar);
  return emitter;
}

// One weapon object under the right hand: its mesh, its collider (off until an attack opens it) and the
// hit detection with its own emitter.
Collider& AddWeapon(const Kit& kit, SceneObject& hand, std::string_view id, const char* objectName, bool isPlayer) {
  using namespace weapongeo;
  // The last branch of each chain below takes any id not named before it: the collider's ends in
  // the pitchforks, those of knockback and dropMass in the mace. A new weapon id therefore needs
  // its own branch in all three.
  Scene& scene = hand.GetScene();
  SceneObject& weapon = scene.CreateObject(objectName, &hand);
  weapon.SetLayer(Layers::kWeapon);
  FighterMeshes::Of(*kit.engine).DressWeapon(weapon, id);
  Collider& collider = weapon.AddComponent<Collider>();
  if (id == kWeaponHands)
    collider.SetSphere(kFistRadius, kFistCentre);
  else if (id == kWeaponSword)
    collider.SetBox(kSwordBox, {0, 0, (kSwordBladeStart + kSwordBladeEnd) * 0.5f});
  else if (id == kWeaponAxe)
    collider.SetBox(kAxeHeadBox, kAxeHeadCentre);
  else if (id == kWeaponMace)
    collider.SetSphere(kMaceHeadRadius, kMaceHeadCentre);
  else
    collider.SetBox(kPitchforkTinesBox, {0, 0, (kPitchforkTinesStart + kPitchforkTinesEnd) * 0.5f});
  collider.SetContinuous(true);  // a blade moves a body's width in a step
  collider.SetEnabled(false);    // the attack animations open it
  auto& spawner = weapon.AddComponent<SwordBloodSpawner>();
  spawner.bloodEffectTemplates = kit.blood;
  // Despite its name, aiLayer is set for enemy weapons too, with the mask that belongs to their
  // side.
  spawner.aiLayer = isPlayer ? fighter::kPlayerWeaponMask : fighter::kEnemyWeaponMask;
  spawner.audioSource = &AddEmitter(weapon);
  spawner.otherSounds = kit.dullHits;
  spawner.hitSounds = kit.fleshHits;
  // An id missing from the table leaves the spawner's default damage; if an id came twice, the
  // later entry would win.
  for (const WeaponSpec& w : kit.weapons)
    if (w.id == id) spawner.damage = w.damage;
  spawner.isPlayer = isPlayer;
  // How hard each weapon shoves the body it meets; the heavy heads can buckle it.
  spawner.knockback = id == kWeaponHands        ? 25.0f
                      : id == kWeaponPitchforks ? 35.0f
                      : id == kWeaponSword      ? 40.0f
                      : id == kWeaponAxe        ? 65.0f
                                                : 75.0f;
  spawner.knockDown = id == kWeaponAxe || id == kWeaponMace;
  // What each weighs once it leaves a dead hand; fists stay where they are.
  spawner.dropMass = id == kWeaponHands        ? 0.0f
                     : id == kWeaponPitchforks ? 2.0f
                     : id == kWeaponSword      ? 1.5f
                     : id == kWeaponAxe        ? 2.5f
                                               : 3.0f;
  // The caller still has to list the collider with the attack events, and reaches the weapon
  // object through it.
  return collider;
}

// Plain pointers to components that the root owns, handed back so that Player and Enemy can wire
// their own parts to them. BuildBody sets all of them.
struct Body {
  Collider* capsule = nullptr;
  Skeleton* skeleton = nullptr;
  Animator* animator = nullptr;
  AttackEvent* attacks = nullptr;
  RagdollRig* rig = nullptr;
  AudioEmitter* voice = nullptr;
};

// The parts every fighter has, in the order their creation steps need: the skeleton before the rig and
// the weapons, the animator before the attack events that listen to it.
Body BuildBody(const Kit& kit, SceneObject& root, const FighterLook& look, bool player) {
  Body b;
  const float scale = look.scale;
  root.SetTag(player ? "Player" : "Ai");
  root.SetLayer(player ? Layers::kPlayer : Layers::kAi);
  auto& body = root.AddComponent<PhysicsBody>(fighter::kRootMass);
  // Without this, contacts could tip the standing capsule over.
  body.SetFreezeRotation(true);
  // A sleeping body is left out of the simulation until something wakes it.
  body.SetAllowSleep(false);
  body.SetInterpolate(true);
  // The look's scale sizes the capsule as well as the skeleton. The centre is raised by half the
  // height, so a height of 2 puts it at y = 1 and the root's origin stays at the feet for any
  // build.
  const float height = fighter::kCapsuleHeight * scale;
  b.capsule = &root.AddComponent<Collider>()
                   .SetCapsule(fighter::kCapsuleRadius * scale, height, Axis::Y, {0, height * 0.5f, 0})
                   .SetMaterial(0.4f, 0.0f);
  b.skeleton = &root.AddComponent<Skeleton>(scale);
  b.skeleton->Build();
  FighterMeshes::Of(*kit.engine).Dress(*b.skeleton, look);
  // The animator is added even without a controller, so the parts wired to it later still get a
  // valid pointer.
  b.animator = kit.controller ? &root.AddComponent<Animator>(kit.controller) : &root.AddComponent<Animator>();
  b.attacks = &root.AddComponent<AttackEvent>();
  b.attacks->audioSource = &AddEmitter(root);
  b.attacks->footstepSounds = kit.footsteps;
  // A second emitter on the root, so that swings and footsteps do not share one.
  b.attacks->swordAudioSource = &AddEmitter(root);
  b.attacks->swingSounds = kit.swings;
  // The third emitter, used by both the health's grunts and the hit reaction's block and parry
  // sounds.
  b.voice = &AddEmitter(root);
  b.rig = &root.AddComponent<RagdollRig>();
  // The ragdoll gets the same total mass as the standing body.
  b.rig->totalMass = fighter::kRootMass;
  root.AddComponent<CloseQuarters>();
  return b;
}

Kit MakeKit(Engine& engine) {
  Kit kit;
  kit.engine = &engine;
  // Without a content context the kit has neither controller nor weapon table, but the sounds and
  // the blood are still gathered, so fighters can be built all the same.
  if (ContentContext* context = ContentContext::Find(engine)) {
    if (auto library = AnimationLibrary::Shared(engine, context->assets / "anim"))
      kit.controller = library->Controller(kFighterController);
    kit.weapons = context->data.weapons;
  }
  kit.footsteps = Clips(engine, "footstep");
  kit.swings = Clips(engine, "swing");
  kit.fleshHits = Clips(engine, "hit_flesh");
  kit.dullHits = Clips(engine, "hit_dull");
  kit.grunts = Clips(engine, "grunt");
  kit.blocks = Clips(engine, "block");
  kit.parries = Clips(engine, "parry");
  kit.blood = BloodDecals::Templates();
  return kit;
}

}  // namespace

// The content is read once, here: weapon numbers changed later do not reach this factory's
// templates.
FighterFactory::FighterFactory(Engine& engine) : kit(std::make_shared<const FighterKit>(MakeKit(engine))) {}

TemplateRef FighterFactory::Player(const SkinSpec& skin) const {
  return MakeTemplate("Player", [kit = kit, skin](SceneObject& root) {
    Body b = BuildBody(*kit, root, skin.look, true);
    // Made before the health, which keeps a pointer to it; Enemy does the same with its AI.
    auto& controller = root.AddComponent<RagdollRigidbodyController>();
    controller.animator = b.animator;
    controller.ragdollRig = b.rig;
    auto& health = root.AddComponent<PlayerHP>();
    health.audioSource = b.voice;
    health.hitSounds = kit->grunts;
    // The player's health is a constant, while an enemy's comes from its spec.
    health.hP = fighter::kPlayerHP;
    health.ragdollController = &controller;
    auto& reaction = root.AddComponent<HitReaction>();
    reaction.audioSource = b.voice;
    reaction.blockSounds = kit->blocks;
    reaction.parrySounds = kit->parries;

    // Every weapon the player can own, hidden until the weapon-set manager shows the equipped one.
    SceneObject* hand = b.skeleton->BoneObject(Bone::HandR);
    // The equip listeners run long after this build function has returned, so they hold a Ref and
    // check it on each call instead of keeping a bare pointer.
    Ref<RagdollRigidbodyController> wielder = &controller;
    // Ties a weapon id to the name of its object and to the controller method that takes it in
    // hand.
    struct SetDef {
      std::string_view id;
      const char* object;
      void (RagdollRigidbodyController::*equip)();
    };
    const SetDef sets[] = {
        {kWeaponHands, fighter::kFistObject, &RagdollRigidbodyController::EquipHand},
        {kWeaponSword, fighter::kSwordObject, &RagdollRigidbodyController::EquipSword},
        {kWeaponAxe, fighter::kAxeObject, &RagdollRigidbodyController::EquipAxe},
        {kWeaponMace, fighter::kMaceObject, &RagdollRigidbodyController::EquipMace},
        {kWeaponPitchforks, fighter::kPitchforksObject, &RagdollRigidbodyController::EquipPitchforks}};
    auto& weapons = root.AddComponent<PlayerWeaponManager>();
    for (const SetDef& def : sets) {
      Collider& collider = AddWeapon(*kit, *hand, def.id, def.object, true);
      collider.Object().SetActive(false);
      // All five colliders are listed, hidden weapons included, in the order of the table above.
      b.attacks->swordCollider.push_back(&collider);
      PlayerWeaponSet set;
      set.weaponId = std::string(def.id);
      set.weaponObjects.push_back(&collider.Object());
      // The method pointer is copied into the listener, because def refers to a local table that
      // is gone once the build ends.
      set.onWeaponEquipped.AddPersistentListener([wielder, equip = def.equip] {
        if (RagdollRigidbodyController* c = wielder.Get()) (c->*equip)();
      });
      weapons.availableWeapons.push_back(std::move(set));
    }
  });
}

TemplateRef FighterFactory::Enemy(const EnemySpec& enemy, std::string name) const {
  return MakeTemplate(std::move(name), [kit = kit, enemy](SceneObject& root) {
    Body b = BuildBody(*kit, root, enemy.look, false);
    auto& ai = root.AddComponent<RagdollEnemyAI>();
    ai.walkSpeed = enemy.walkSpeed;
    ai.attackDistance = enemy.attackDistance;
    ai.attackCooldown = enemy.attackCooldown;
    ai.animator = b.animator;
    ai.ragdollRig = b.rig;
    ai.Sleep = enemy.sleep;
    // At most one of these four flags comes out true: "sword" sets isSword and clears the other
    // three. The weapon must be one of these ids, as any other sets none.
    ai.isSword = enemy.weapon == kWeaponSword;
    ai.isHand = enemy.weapon == kWeaponHands;
    ai.isPitchforks = enemy.weapon == kWeaponPitchforks;
    ai.isAxe = enemy.weapon == kWeaponAxe;
    auto& health = root.AddComponent<AiHP>();
    health.audioSource = b.voice;
    health.hitSounds = kit->grunts;
    health.hP = enemy.hP;
    health.ragdollController = &ai;
    // The bar takes its colours from the enemy's shirt and accent, so it matches the fighter below
    // it.
    health.hpBarObject = EnemyHealthBarTemplate(enemy.look.shirt, enemy.look.accent);
    auto& reaction = root.AddComponent<HitReaction>();
    reaction.audioSource = b.voice;
    reaction.blockSounds = kit->blocks;
    reaction.parrySounds = kit->parries;
    // Needs both the health, to notice the death, and the root's capsule from BuildBody, to switch
    // it off.
    auto& corpse = root.AddComponent<FighterCorpse>();
    corpse.health = &health;
    corpse.capsule = b.capsule;

    // The object name has to follow the same weapon id that is passed to AddWeapon below; an id
    // not named here gets the pitchforks' name.
    const char* object = enemy.weapon == kWeaponHands   ? fighter::kFistObject
                         : enemy.weapon == kWeaponSword ? fighter::kSwordObject
                         : enemy.weapon == kWeaponAxe   ? fighter::kAxeObject
                                                        : fighter::kPitchforksObject;
    // An enemy carries this one weapon for good, so its object stays active, unlike the player's
    // hidden set; only the collider waits for an attack.
    Collider& collider = AddWeapon(*kit, *b.skeleton->BoneObject(Bone::HandR), enemy.weapon, object, false);
    b.attacks->swordCollider.push_back(&collider);
  });
}

}  // namespace rb
