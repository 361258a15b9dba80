// The fighter's authored moves in assets/anim: they load, their events open and close the attack
// windows where the game needs them, and the controller reaches every state from its parameters.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "AnimTestKit.h"
#include "animgen/FighterMoves.h"
#include "engine/anim/AnimationLibrary.h"
#include "engine/anim/Animator.h"
#include "engine/anim/Skeleton.h"
#include "engine/core/Scene.h"

namespace rb::test {
namespace {

// Both the loader and the byte comparison with the generator read this folder, so the clips under
// test are the ones compared.
const std::filesystem::path kAnimDir = std::filesystem::path(RB_ASSETS_DIR) / "anim";

// The static inside the function loads on the first call, from a test body, and later tests reuse
// that library. A load that throws leaves the static unset, so the exception reaches the calling
// test and the next call tries again.
const AnimationLibrary& Library() {
  static std::shared_ptr<const AnimationLibrary> lib = AnimationLibrary::Load(kAnimDir);
  return *lib;
}
// Needs the controller to be in the library; EveryClipAndTheControllerLoad is the test that
// reports it by name when it is not.
const AnimatorController& Fighter() { return *Library().Controller(kFighterController); }

// One row ties together what has to agree for a weapon: the float that picks the variant, the
// trigger that starts the swing, the state it enters and the clips played there.
struct Weapon {
  const char* variant;  // the float the controllers write
  const char* trigger;
  const char* state;
  // The order matters: the clip at index v must be the one that plays when the float is v, so Axe
  // at 2 means AxeBackhand.
  std::vector<const char*> clips;  // by variant 0..3
};
// Sword and Mace differ only in their float; trigger, state and clips are shared. The loops below
// therefore visit the four sword clips twice: 5 rows of 4 clips make 20 visits to 16 different
// clips.
const std::vector<Weapon> kWeapons = {
    {"Sword", "AttackSword", "AttackSword", {"SwordOverhead", "SwordForehand", "SwordBackhand", "SwordThrust"}},
    {"Mace", "AttackSword", "AttackSword", {"SwordOverhead", "SwordForehand", "SwordBackhand", "SwordThrust"}},
    {"Hand", "AttackHand", "AttackHand", {"HandJab", "HandHook", "HandUppercut", "HandHammer"}},
    {"Pitchforks",
     "AttackPitchforks",
     "AttackPitchforks",
     {"PitchforksThrust", "PitchforksOverhead", "PitchforksSweep", "PitchforksRising"}},
    {"Axe", "AttackAxe", "AttackAxe", {"AxeOverhead", "AxeForehand", "AxeBackhand", "AxeSweep"}},
};

// Binary mode keeps line endings as they are on disk, since the result is compared byte for byte.
// A file that cannot be opened gives an empty string, so the comparison fails instead of throwing.
std::string ReadFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Checks both directions: the first loop finds files that are absent or were edited by hand, the
// second finds files left behind after the generator stopped writing them.
TEST(FighterMoves, TheCommittedFilesAreWhatTheGeneratorWrites) {
  std::set<std::string> generated;
  for (const auto& [name, text] : animgen::FighterAnimationFiles()) {
    generated.insert(name);
    EXPECT_EQ(ReadFile(kAnimDir / name), text)
        << "assets/anim/" << name << " differs from tools/animgen's output; run rb_animgen assets/anim";
  }
  for (const auto& entry : std::filesystem::directory_iterator(kAnimDir)) {
    if (entry.path().extension() != ".json") continue;
    EXPECT_TRUE(generated.count(entry.path().filename().string())) << entry.path() << " is not generated";
  }
}

TEST(FighterMoves, EveryClipAndTheControllerLoad) {
  // The fatal form stops the test here, because every later line would call Library() again and
  // throw the same error.
  ASSERT_NO_THROW(Library());
  ASSERT_NE(Library().Controller(kFighterController), nullptr);
  for (const char* clip : {"Idle", "Walk", "WalkBack", "Block", "Hit", "Death", "Fall"})
    EXPECT_NE(Library().Clip(clip), nullptr) << clip;
  for (const auto& w : kWeapons)
    for (const char* clip : w.clips) EXPECT_NE(Library().Clip(clip), nullptr) << clip;
}

// The vectors are compared element by element, so the order of declaration counts as well as names
// and types: swapping two parameters fails, as does an extra one.
TEST(FighterMoves, TheControllerHasExactlyTheFightersParameters) {
  const std::vector<std::pair<std::string, ParameterType>> expected = {
      {"isWalking", ParameterType::Bool},     {"Block", ParameterType::Bool},
      {"Sword", ParameterType::Float},        {"Hand", ParameterType::Float},
      {"Pitchforks", ParameterType::Float},   {"Axe", ParameterType::Float},
      {"Mace", ParameterType::Float},         {"AttackSword", ParameterType::Trigger},
      {"AttackHand", ParameterType::Trigger}, {"AttackPitchforks", ParameterType::Trigger},
      {"AttackAxe", ParameterType::Trigger},  {"Hit", ParameterType::Trigger},
      {"Death", ParameterType::Trigger},      {"Action", ParameterType::Bool},
      {"WalkForward", ParameterType::Float}};
  std::vector<std::pair<std::string, ParameterType>> actual;
  for (const auto& p : Fighter().Parameters()) actual.emplace_back(p.name, p.type);
  EXPECT_EQ(actual, expected);
  int base = Fighter().FindLayer("Base");
  // Fall is entered by name with a cross-fade, so renaming the state would break that call without
  // any parameter changing.
  EXPECT_GE(Fighter().FindState(base, "Fall"), 0);
  EXPECT_GE(Fighter().FindState(base, "Death"), 0);
}

// Finds the one event of this name. A second match is a recorded failure and the later event is
// returned; no match is a recorded failure and a null result. The checks are EXPECTs because
// gtest's fatal ASSERTs can only be used in functions returning void.
const ClipEvent* Only(const AnimationClip& clip, const char* name) {
  const ClipEvent* found = nullptr;
  for (const auto& e : clip.Events()) {
    if (e.name != name) continue;
    EXPECT_EQ(found, nullptr) << clip.Name() << " raises " << name << " twice";
    found = &e;
  }
  EXPECT_NE(found, nullptr) << clip.Name() << " never raises " << name;
  return found;
}

TEST(FighterMoves, EveryAttackOpensItsWindowAsTheSwingBeginsAndClosesItBeforeItsStateExits) {
  int upper = Fighter().FindLayer("UpperBody");
  ASSERT_GE(upper, 0);
  const auto& layer = Fighter().Layers()[static_cast<std::size_t>(upper)];
  int attacks = 0;
  for (const auto& w : kWeapons) {
    int s = Fighter().FindState(upper, w.state);
    ASSERT_GE(s, 0) << w.state;
    const auto& state = layer.states[static_cast<std::size_t>(s)];
    // Zero stands for "no timed exit found", which the ASSERT below turns into a failure for a
    // state that would never end by itself.
    float exitTime = 0;
    // Counts only a transition whose single source is this state and that has an exit time;
    // any-state transitions and those shared by several states are passed over.
    for (const auto& t : layer.transitions)
      if (!t.fromAny && t.from == std::vector<int>{s} && t.exitTime) exitTime = *t.exitTime;
    ASSERT_GT(exitTime, 0.0f) << w.state << " never ends";
    ASSERT_EQ(state.clips.size(), 4u) << w.state;
    for (const auto& clip : state.clips) {
      ++attacks;
      SCOPED_TRACE(clip->Name());
      EXPECT_FALSE(clip->Loop());
      // Short enough for the player's 1 s and the enemies' 1.5 s between attacks.
      EXPECT_GE(clip->Length(), 0.6);
      EXPECT_LE(clip->Length(), 1.0);
      const ClipEvent* sound = Only(*clip, "PlaySwordSound");
      const ClipEvent* open = Only(*clip, "Attack");
      const ClipEvent* close = Only(*clip, "StopAttack");
      // Only() has already recorded the failure, so this just avoids reading a null event and goes
      // on to the next clip.
      if (!sound || !open || !close) continue;
      EXPECT_LE(sound->time, open->time);
      EXPECT_LT(open->time, close->time);
      EXPECT_LT(close->time, clip->Length());
      // The window closes before the layer starts fading out, so nothing can cut it off.
      EXPECT_LT(close->time, exitTime * clip->Length());
    }
  }
  EXPECT_EQ(attacks, 20);
}

TEST(FighterMoves, BothWalksStepOnEachFootHalfACycleApart) {
  for (const char* name : {"Walk", "WalkBack"}) {
    SCOPED_TRACE(name);
    const AnimationClip& walk = *Library().Clip(name);
    EXPECT_TRUE(walk.Loop());
    std::vector<double> steps;
    for (const auto& e : walk.Events())
      if (e.name == "PlayFootstepSound") steps.push_back(e.time);
    // Fatal, because the next line indexes both entries.
    ASSERT_EQ(steps.size(), 2u);
    // Half a cycle between the two steps leaves half a cycle across the loop seam too, so the
    // rhythm stays even: in a 1 s walk the gaps are 0.5 s and 0.5 s. The difference is signed, so
    // the events must also be listed in time order.
    EXPECT_NEAR(steps[1] - steps[0], walk.Length() / 2, 0.02);
  }
}

// Where the weapon hand is, in the fighter's space, for a clip at a time (the pelvis held at rest).
glm::vec3 WeaponHand(const AnimationClip& clip, double time) {
  // Ordered from the root to the hand, since each step builds on the rotation gathered from the
  // bones before it.
  const Bone chain[] = {Bone::Pelvis, Bone::Spine, Bone::Chest, Bone::UpperArmR, Bone::ForearmR, Bone::HandR};
  glm::vec3 position(0);
  glm::quat rotation(1, 0, 0, 0);
  for (Bone b : chain) {
    // A bone's rest offset is given in its parent's space, so it is turned by the rotation
    // gathered so far, before this bone's own rotation is added. Swapping these two steps would
    // bend every joint in the wrong place.
    position += rotation * InfoOf(b).restOffset;
    if (b != Bone::Pelvis) rotation = rotation * clip.SampleRotation(IndexOf(b), time);
  }
  // Goes on from the wrist to the far end of the hand bone, so a turn of the hand alone also moves
  // the point.
  return position + rotation * (InfoOf(Bone::HandR).axis * InfoOf(Bone::HandR).length);
}

TEST(FighterMoves, TheFourVariantsOfAWeaponSwingTheHandAlongDifferentArcs) {
  constexpr int kSamples = 8;
  auto arc = [&](const AnimationClip& clip) {
    double open = Only(clip, "Attack")->time, close = Only(clip, "StopAttack")->time;
    std::vector<glm::vec3> path;
    // Dividing by kSamples - 1 puts the first sample on the opening and the last on the close: a
    // window from 0.20 to 0.55 s is sampled every 0.05 s. Windows of different lengths are thus
    // compared at equal fractions of the swing.
    for (int i = 0; i < kSamples; ++i) path.push_back(WeaponHand(clip, open + (close - open) * i / (kSamples - 1)));
    return path;
  };
  for (const auto& w : kWeapons) {
    std::vector<std::vector<glm::vec3>> arcs;
    for (const char* name : w.clips) {
      arcs.push_back(arc(*Library().Clip(name)));
      float travelled = 0;
      // Adds up the seven straight pieces between the eight samples, which is never longer than
      // the real path, so a curved swing is not overrated.
      for (int i = 1; i < kSamples; ++i) travelled += glm::distance(arcs.back()[i], arcs.back()[i - 1]);
      EXPECT_GT(travelled, 0.4f) << name << ": the hand barely moves while the window is open";
    }
    // Starting b after a takes each pair once and never compares an arc with itself: four clips
    // give six pairs.
    for (std::size_t a = 0; a < arcs.size(); ++a)
      for (std::size_t b = a + 1; b < arcs.size(); ++b) {
        float apart = 0;
        // Averages the distance between the two hands at matching samples, so arcs may touch or
        // cross as long as they differ overall.
        for (int i = 0; i < kSamples; ++i) apart += glm::distance(arcs[a][i], arcs[b][i]) / kSamples;
        EXPECT_GT(apart, 0.25f) << w.clips[a] << " and " << w.clips[b] << " swing along nearly the same arc";
      }
  }
}

// ---- the controller at work on a fighter -----------------------------------------------------------

struct FighterRig : ::testing::Test {
  Engine engine{QuietConfig()};
  // Filled in by the scene builder during LoadNow and owned by the scene; the fixture only borrows
  // it.
  Animator* animator = nullptr;
  std::vector<std::string> heard;  // the attack events, in order

  void SetUp() override {
    auto controller = Library().Controller(kFighterController);
    // The builder runs when LoadNow loads the scene, so the animator pointer is null until then.
    engine.Scenes().Register("Arena", [this, controller](Scene& s) {
      auto& root = s.CreateObject("Fighter");
      root.AddComponent<Skeleton>();
      animator = &root.AddComponent<Animator>(controller);
      for (const char* e : {"PlaySwordSound", "Attack", "StopAttack"})
        animator->AddEventHandler(e, [this, e] { heard.push_back(e); });
    });
    engine.Scenes().LoadNow("Arena");
    engine.RunFrames(2);
  }
  std::string State(const char* layer) const {
    return std::string(animator->CurrentState(animator->Controller()->FindLayer(layer)));
  }
  std::string Clip(const char* layer) const {
    return std::string(animator->Status(animator->Controller()->FindLayer(layer)).clip);
  }
};

TEST_F(FighterRig, WalkingAndBlockingFollowTheirBools) {
  EXPECT_EQ(State("Base"), "Idle");
  EXPECT_EQ(State("UpperBody"), "Empty");
  // One bool is set by hash and the other by name, so both ways of addressing a parameter are
  // exercised.
  animator->SetBool(Animator::Hash("isWalking"), true);
  animator->SetBool("Block", true);
  engine.RunFrames(30);
  EXPECT_EQ(State("Base"), "Walk");
  EXPECT_EQ(State("UpperBody"), "Block");
  animator->SetBool(Animator::Hash("isWalking"), false);
  animator->SetBool("Block", false);
  engine.RunFrames(30);
  EXPECT_EQ(State("Base"), "Idle");
  EXPECT_EQ(State("UpperBody"), "Empty");
}

TEST_F(FighterRig, EachAttackTriggerPlaysTheVariantItsFloatChoseWhileTheLegsKeepWalking) {
  animator->SetBool("isWalking", true);
  engine.RunFrames(20);
  for (const auto& w : kWeapons) {
    for (int v = 0; v < 4; ++v) {
      SCOPED_TRACE(std::string(w.variant) + " " + std::to_string(v));
      // The other chooser stays at 0, as it does for a fighter that carries one weapon.
      animator->SetFloat("Sword", 0);
      animator->SetFloat("Mace", 0);
      // Must come after the two resets, or the Sword and Mace rows would play variant 0 for every
      // v. The resets matter between rows as well: the Sword row ends with its float at 3, and
      // Mace shares its state.
      animator->SetFloat(w.variant, static_cast<float>(v));
      animator->SetTrigger(w.trigger);
      heard.clear();
      engine.RunFrame(1.0 / 60);
      EXPECT_EQ(State("UpperBody"), w.state);
      EXPECT_EQ(Clip("UpperBody"), w.clips[static_cast<std::size_t>(v)]);
      // Taking the transition has to use up the trigger; one still set would start a second swing
      // once this one ended.
      EXPECT_FALSE(animator->IsTriggerSet(w.trigger));
      engine.RunSeconds(1.0);  // the player's cooldown: the swing is over by then
      EXPECT_EQ(heard, (std::vector<std::string>{"PlaySwordSound", "Attack", "StopAttack"}));
      EXPECT_EQ(State("UpperBody"), "Empty");
      EXPECT_EQ(State("Base"), "Walk");
    }
  }
}

TEST_F(FighterRig, AHitFlinchesOnTopOfASwingWithoutCuttingItShort) {
  animator->SetFloat("Axe", 0);
  animator->SetTrigger("AttackAxe");
  engine.RunSeconds(0.45);  // inside the window
  animator->SetTrigger("Hit");
  engine.RunFrame(1.0 / 60);
  EXPECT_EQ(State("Reaction"), "Hit");
  EXPECT_EQ(State("UpperBody"), "AttackAxe");
  animator->SetTrigger("Hit");  // a second blow restarts the flinch
  engine.RunFrame(1.0 / 60);
  EXPECT_LT(animator->Status(animator->Controller()->FindLayer("Reaction")).normalizedTime, 0.1);
  engine.RunSeconds(1.0);
  EXPECT_EQ(State("Reaction"), "Steady");
  // One of each event shows the swing ran through: a swing cut off would lack StopAttack, and one
  // started again would repeat Attack.
  EXPECT_EQ(heard, (std::vector<std::string>{"PlaySwordSound", "Attack", "StopAttack"}));
}

TEST_F(FighterRig, DeathPlaysTheDeathAndLetsARunningSwingFinishAndCloseItsWindow) {
  animator->SetTrigger("AttackSword");
  engine.RunSeconds(0.4);
  animator->SetTrigger("Death");
  engine.RunFrame(1.0 / 60);
  EXPECT_EQ(State("Base"), "Death");
  engine.RunSeconds(1.5);
  EXPECT_EQ(heard, (std::vector<std::string>{"PlaySwordSound", "Attack", "StopAttack"}));
  EXPECT_EQ(State("Base"), "Death");
  // The swing played out; the upper body now shows the death pose of the layer below.
  EXPECT_TRUE(State("UpperBody") == "Empty" || State("UpperBody") == "Dead") << State("UpperBody");
  const AnimationClip& death = *Library().Clip("Death");
  glm::quat chest = animator->CurrentPose().rotations[IndexOf(Bone::Chest)];
  // The dot product of two unit quaternions is 1 only when they are equal, so this asks that the
  // chest hold the last pose of Death long after the trigger, with the upper layer no longer
  // covering it.
  EXPECT_NEAR(glm::dot(chest, death.SampleRotation(IndexOf(Bone::Chest), death.Length())), 1.0f, 1e-4);
}

TEST_F(FighterRig, AnEnemysDeathCrossFadesToFallAndTheDeathTriggerLeavesItThere) {
  animator->SetBool("isWalking", true);
  animator->SetBool("Block", true);
  engine.RunFrames(30);
  // The order an enemy's death uses: "Action", the cross-fade, then the trigger.
  animator->SetBool("Action", true);
  animator->CrossFadeInFixedTime("Fall", 0.12f);
  // Base is already on its way to Fall, so the trigger must not pull it into Death, while the
  // upper body still has to leave Block for Dead.
  animator->SetTrigger("Death");
  engine.RunSeconds(0.5);
  EXPECT_EQ(State("Base"), "Fall");
  EXPECT_EQ(State("UpperBody"), "Dead");
}

}  // namespace
}  // namespace rb::test
