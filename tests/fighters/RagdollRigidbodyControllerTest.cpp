/*
 * Drives the player's fighter through simulated keys, mouse, joystick and touch buttons and checks
 * how it walks, turns, attacks, blocks, changes weapons and dies. The scene is built with the
 * fighter and its controls, one frame lets the controller take its parts and connect the buttons,
 * and only then is the match flag set. Input is queued first and takes effect in the frames run
 * after it. Desktop and touch differ on purpose: a click during the cooldown is lost, while a tap
 * is remembered, so both paths are tested side by side.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <glm/gtc/quaternion.hpp>

#include "FighterFixture.h"
#include "controls/Joystick.h"
#include "engine/input/InputEvent.h"
#include "engine/ui/Button.h"
#include "engine/ui/PointerRelay.h"
#include "platform/RagdollRig.h"

namespace rb::test {
namespace {

// The pointers refer to the scene loaded last and are replaced by the next Start. Tests that
// assign build themselves instead of calling Start fill only what they need, so helpers that read
// probe or body may be used only where these were set.
struct PlayerController : FighterFixture {
  RagdollRigidbodyController* c = nullptr;
  Animator* anim = nullptr;
  PhysicsBody* body = nullptr;
  VelocityProbe* probe = nullptr;
  std::function<void(RagdollRigidbodyController&)> configure;

  // The player at the origin facing +Z, the camera behind it; the match started unless asked not to.
  void Start(bool started = true) {
    build = [this](Scene& s) {
      c = &Player(s);
      probe = &c->Object().AddComponent<VelocityProbe>();
      // Runs while the scene is being built, before the controller's first frame, so a test can
      // set starting values and see whether that first frame keeps or overwrites them.
      if (configure) configure(*c);
    };
    Load();
    anim = c->Object().GetComponent<Animator>();
    body = c->Object().GetComponent<PhysicsBody>();
    Frame();  // the first frame wires it up
    // Set after the wiring frame, so the next frame a test runs is the first one of the match.
    c->gameStarted = started;
  }
  // Holds both axes for the given number of frames. Tests ask for at least as many as they run
  // while steering, because the axes fall back to no input once the override ends.
  void Axes(float horizontal, float vertical, int frames) {
    input->SetAxisOverride("Horizontal", horizontal, frames);
    input->SetAxisOverride("Vertical", vertical, frames);
  }
  // The press arrives in the next frame and the release one frame later, so separate clicks need
  // two frames each.
  void Click(int button) {
    input->Push(InputEvent::ButtonPress(button));
    input->Push(InputEvent::ButtonRelease(button), 1);
  }
  // The angle around the vertical axis in degrees: 0 when facing +Z and 90 when facing +X, since x
  // is the first argument of atan2.
  float Yaw() const {
    const glm::vec3 f = c->GetTransform().Forward();
    return glm::degrees(std::atan2(f.x, f.z));
  }
  // What the controller set in the last step, and what the body has after it.
  glm::vec2 SetVelocity() const { return {probe->velocity.x, probe->velocity.z}; }
  // As in SetVelocity, the second component holds the world's z, so .y in the tests means speed
  // along Z and not height.
  glm::vec2 GroundVelocity() const { return {body->Velocity().x, body->Velocity().z}; }
};

TEST_F(PlayerController, FirstFrameTakesItsPartsFromItsOwnObjectAndTheDeviceDecidesTheControls) {
  struct Case {
    bool deviceMobile, presetMobile;
  };
  // In two of the cases device and preset disagree, so a controller that kept its preset value
  // would fail there.
  for (Case k : {Case{false, true}, Case{true, false}, Case{true, true}}) {
    SCOPED_TRACE(testing::Message() << "device " << k.deviceMobile << " preset " << k.presetMobile);
    device->SetMobile(k.deviceMobile);
    configure = [k](RagdollRigidbodyController& p) { p.isMobile = k.presetMobile; };
    Start(false);
    EXPECT_EQ(c->isMobile, k.deviceMobile);
    EXPECT_EQ(c->rb.Get(), body);
    EXPECT_EQ(c->animator.Get(), anim);
    EXPECT_EQ(c->cameraTransform.Get(), camera);
    EXPECT_EQ(c->walkingHash, Animator::Hash("isWalking"));
    EXPECT_EQ(body->FreezeRotation(), glm::bvec3(true));
  }
}

TEST_F(PlayerController, DescribeReportsItsFields) {
  Start();
  // Button 1 is pressed so that isBlocking is reported as true and not just with its resting
  // value.
  input->Push(InputEvent::ButtonPress(1));
  Frame();
  nlohmann::json j;
  c->Describe(j);
  EXPECT_EQ(j["gameStarted"], true);
  EXPECT_EQ(j["isBlocking"], true);
  EXPECT_EQ(j["attackCooldown"], 1.0);
  EXPECT_EQ(j["walkSpeed"], 2.0);
  EXPECT_EQ(j["cameraTransform"], "Camera");
  EXPECT_EQ(j["isMobile"], false);
  EXPECT_TRUE(j["joystick"].is_null());
}

TEST_F(PlayerController, BeforeTheMatchStartsInputDoesNothing) {
  Start(false);
  Axes(0, 1, 60);
  Click(0);
  Frames(30);
  EXPECT_FALSE(c->isWalking);
  // A zero direction shows that the axes are not even read before the match, in contrast to input
  // below the threshold, which is kept.
  EXPECT_EQ(c->moveDirection, glm::vec3(0.0f));
  EXPECT_FALSE(anim->GetBool("isWalking"));
  EXPECT_FALSE(anim->IsTriggerSet("AttackSword") || anim->IsTriggerSet("AttackHand"));
  EXPECT_NEAR(glm::length(GroundVelocity()), 0.0f, 1e-3f);
  // The early click must not use up the cooldown either, or the first attack of the match would
  // come late.
  EXPECT_EQ(c->nextAttackTime, 0.0f);
}

TEST_F(PlayerController, WalksAtOneSpeedPastTheThresholdRelativeToTheCamera) {
  struct Case {
    float horizontal, vertical;
    bool walks;
    glm::vec2 direction;  // on the ground, x and z
  };
  // The camera looks along +Z, so its right is -X.
  const Case cases[] = {
      {0, 1, true, {0, 1}},          {0, 0.11f, true, {0, 1}}, {0, 0.1f, false, {0, 0}},
      {0.05f, 0.05f, false, {0, 0}}, {1, 0, true, {-1, 0}},    {0, -1, true, {0, -1}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.horizontal << ", " << k.vertical);
    Start();
    Axes(k.horizontal, k.vertical, 40);
    Frames(30);
    EXPECT_EQ(c->isWalking, k.walks);
    EXPECT_EQ(anim->GetBool("isWalking"), k.walks);
    if (k.walks) {
      EXPECT_NEAR(SetVelocity().x, 2.0f * k.direction.x, 1e-4f);
      EXPECT_NEAR(SetVelocity().y, 2.0f * k.direction.y, 1e-4f);
    } else {
      // Below the threshold the small vector is kept, but nothing moves or turns.
      EXPECT_NEAR(glm::length(c->moveDirection), std::hypot(k.horizontal, k.vertical), 1e-5f);
      EXPECT_NEAR(glm::length(GroundVelocity()), 0.0f, 1e-3f);
      EXPECT_NEAR(Yaw(), 0.0f, 1e-3f);
    }
  }
}

TEST_F(PlayerController, TurnsPartOfTheRemainingAngleEachFrame) {
  Start();
  Axes(-1, 0, 100);  // the camera's left: +X, 90 degrees to the right of the fighter's yaw
  Frame();
  // One frame turns rotationSpeed x frame time of the way: 10/60 of 90 degrees.
  EXPECT_NEAR(Yaw(), 90.0f * 10.0f / 60.0f, 0.05f);
  // Each frame leaves 5/6 of the remaining angle. After the first one 75 degrees are left, and 80
  // more frames shrink that far below the tolerance of 0.1.
  Frames(80);
  EXPECT_NEAR(Yaw(), 90.0f, 0.1f);
}

TEST_F(PlayerController, ACameraLookingStraightDownMovesOnlySideways) {
  Start();
  camera->GetTransform().SetRotation(EulerDegrees(90, 0, 0));  // forward is -Y, right stays -X
  Axes(0, 1, 30);
  Frames(20);
  // Flattened onto the ground, the camera's forward has no length left, so pushing forward adds
  // nothing; it must not turn into an invalid direction.
  EXPECT_FALSE(c->isWalking);
  Axes(1, 1, 30);
  Frames(20);
  EXPECT_TRUE(c->isWalking);
  // Only the sideways part of (1, 1) counts, and it is brought to the full walk speed: 2 along -X.
  EXPECT_NEAR(SetVelocity().x, -2.0f, 1e-4f);
  EXPECT_NEAR(SetVelocity().y, 0.0f, 1e-4f);
}

TEST_F(PlayerController, StoppingLetsTheBodyCoastInsteadOfHaltingIt) {
  Start();
  Axes(0, 1, 30);
  Frames(30);
  ASSERT_NEAR(SetVelocity().y, 2.0f, 1e-4f);
  // With no input the controller leaves the velocity alone, so what the body still has from
  // walking is slowed only by the physics.
  Frames(2);  // the override is over: no input, the controller stops driving the body
  EXPECT_FALSE(c->isWalking);
  EXPECT_GT(GroundVelocity().y, 1.0f);  // not set to zero: it slides on
  Frames(60);
  EXPECT_LT(GroundVelocity().y, 0.05f);  // until friction has stopped it
}

TEST_F(PlayerController, WithoutABodyTheFighterTurnsButNeverMoves) {
  // Built by hand because this fighter must have no physics body. Only c is filled in, which is
  // enough for Yaw and the position.
  build = [this](Scene& s) {
    auto& root = s.CreateObject("Player");
    root.SetTag("Player");
    root.AddComponent<Animator>(ParameterController());
    c = &root.AddComponent<RagdollRigidbodyController>();
  };
  Load();
  Frame();
  c->gameStarted = true;
  ASSERT_EQ(c->rb.Get(), nullptr);
  Axes(-1, 0, 60);
  Frames(60);
  EXPECT_TRUE(c->isWalking);
  // Turning acts on the transform and must work without a body, whereas walking needs one to carry
  // the velocity.
  EXPECT_NEAR(Yaw(), 90.0f, 0.5f);
  EXPECT_EQ(c->GetTransform().Position(), glm::vec3(0.0f));
}

// --- Attacks ---------------------------------------------------------------------------------------

struct WeaponCase {
  const char* name;
  // A plain function: calling a virtual method through a member pointer trips UBSan's alignment check on GCC.
  void (*equip)(RagdollRigidbodyController&);
  // The animator's float parameter that receives the drawn variant.
  const char* variant;
  // The animator trigger that starts the swing; it can differ from the variant's name, as for the
  // mace.
  const char* trigger;
};
const WeaponCase kWeapons[] = {
    {"sword", [](RagdollRigidbodyController& r) { r.EquipSword(); }, "Sword", "AttackSword"},
    {"hands", [](RagdollRigidbodyController& r) { r.EquipHand(); }, "Hand", "AttackHand"},
    {"pitchforks", [](RagdollRigidbodyController& r) { r.EquipPitchforks(); }, "Pitchforks", "AttackPitchforks"},
    {"axe", [](RagdollRigidbodyController& r) { r.EquipAxe(); }, "Axe", "AttackAxe"},
    {"mace", [](RagdollRigidbodyController& r) { r.EquipMace(); }, "Mace",
     "AttackSword"},  // the mace swings as a sword
};
// Four triggers serve five weapons. The tests go through all of them, so a trigger fired by
// mistake for another weapon is noticed.
const char* const kTriggers[] = {"AttackSword", "AttackHand", "AttackPitchforks", "AttackAxe"};

TEST_F(PlayerController, EachWeaponFiresItsOwnVariantAndTriggerOnBothInputPaths) {
  for (bool mobile : {false, true}) {
    for (const WeaponCase& w : kWeapons) {
      SCOPED_TRACE(testing::Message() << w.name << (mobile ? " touch" : " desktop"));
      device->SetMobile(mobile);
      // The button is handed over before the first frame, because that is when the controller
      // connects to it. It is there on desktop too, where the attack must come from the mouse.
      build = [this](Scene& s) {
        c = &Player(s);
        c->attackButton = &s.CreateObject("AttackButton").AddComponent<Button>();
      };
      Load();
      anim = c->Object().GetComponent<Animator>();
      Frame();
      c->gameStarted = true;
      w.equip(*c);
      if (mobile) {
        c->attackButton->OnClick().Invoke();
      } else {
        Click(0);
      }
      Frame();
      // The one expected trigger must be set and the other three must not.
      for (const char* t : kTriggers) EXPECT_EQ(anim->IsTriggerSet(t), std::string(t) == w.trigger) << t;
      const float v = anim->GetFloat(w.variant);
      EXPECT_TRUE(v == 0 || v == 1 || v == 2 || v == 3) << v;
      // The cooldown of 1 s counts from the frame in which the attack starts.
      EXPECT_NEAR(c->nextAttackTime, Now() + 1.0, 1e-4);
    }
  }
}

// The flags are checked independently and not as a choice of one. Sword and mace share AttackSword
// and the axe adds AttackAxe, all from a single click.
TEST_F(PlayerController, SeveralWeaponFlagsFireSeveralAttacksAtOnce) {
  configure = [](RagdollRigidbodyController& p) {
    p.isSword = true;
    p.isAxe = true;
    p.isMace = true;
  };
  Start();
  Click(0);
  Frame();
  EXPECT_TRUE(anim->IsTriggerSet("AttackSword"));
  EXPECT_TRUE(anim->IsTriggerSet("AttackAxe"));
  EXPECT_FALSE(anim->IsTriggerSet("AttackHand"));
}

TEST_F(PlayerController, EveryVariantIsDrawnWithEqualChance) {
  configure = [](RagdollRigidbodyController& p) {
    p.isSword = true;
    // Without a cooldown each click attacks, so 2000 clicks give 2000 draws, about 500 per variant
    // with 75 allowed either way.
    p.attackCooldown = 0;
  };
  Start();
  int seen[4] = {};
  const int attacks = 2000;
  for (int i = 0; i < attacks; ++i) {
    Click(0);
    Frame();
    ASSERT_TRUE(Fired(*anim, "AttackSword"));
    ++seen[static_cast<int>(anim->GetFloat("Sword"))];
    Frame();  // the release
  }
  for (int n : seen) EXPECT_NEAR(n, attacks / 4, attacks / 4 * 0.15);
}

TEST_F(PlayerController, DesktopDropsAClickDuringTheCooldown) {
  configure = [](RagdollRigidbodyController& p) { p.isSword = true; };
  Start();
  Click(0);
  Frame();
  ASSERT_TRUE(Fired(*anim, "AttackSword"));
  const double first = Now();
  // After 23 frames the click below is read in the 24th, 0.4 s after the first attack and well
  // inside the 1 s cooldown.
  Frames(23);  // 0.4 s in
  Click(0);
  int attacks = 0;
  double when = 0;
  // Watching until 2 s after the first attack goes well past the end of the cooldown, so a click
  // that was merely stored would show up here.
  while (Now() < first + 2.0) {
    Frame();
    if (Fired(*anim, "AttackSword")) {
      ++attacks;
      when = Now();
    }
  }
  EXPECT_EQ(attacks, 0) << "at " << when;
}

TEST_F(PlayerController, TouchKeepsATapDuringTheCooldownAndStartsItOnceTheCooldownEnds) {
  device->SetMobile(true);
  build = [this](Scene& s) {
    c = &Player(s);
    c->isSword = true;
    c->attackButton = &s.CreateObject("AttackButton").AddComponent<Button>();
  };
  Load();
  anim = c->Object().GetComponent<Animator>();
  Frame();
  c->gameStarted = true;
  Button& button = *c->attackButton;
  button.OnClick().Invoke();
  Frame();
  ASSERT_TRUE(Fired(*anim, "AttackSword"));
  const double first = Now();
  // Both taps set the same flag, so they count as one. It waits until the cooldown ends 1 s after
  // the first attack, fires once and is cleared; the loop runs to 3 s to catch a second attack.
  Frames(24);  // 0.4 s in: two taps, one latch
  button.OnClick().Invoke();
  button.OnClick().Invoke();
  std::vector<double> attacks;
  while (Now() < first + 3.0) {
    Frame();
    if (Fired(*anim, "AttackSword")) attacks.push_back(Now());
  }
  ASSERT_EQ(attacks.size(), 1u);
  EXPECT_NEAR(attacks[0], first + 1.0, kFrame + 1e-6);
  EXPECT_FALSE(c->attackPressed);
}

TEST_F(PlayerController, ATapDuringTheCountdownStartsAnAttackInTheMatchsFirstFrame) {
  device->SetMobile(true);
  build = [this](Scene& s) {
    c = &Player(s);
    c->isAxe = true;
    c->attackButton = &s.CreateObject("AttackButton").AddComponent<Button>();
  };
  Load();
  anim = c->Object().GetComponent<Animator>();
  Frame();
  c->attackButton->OnClick().Invoke();
  // The tap is not consumed while the match has not begun: the latch stays set for these 60
  // frames, and the first frame of the match uses it.
  Frames(60);
  EXPECT_FALSE(anim->IsTriggerSet("AttackAxe"));
  EXPECT_TRUE(c->attackPressed);
  c->gameStarted = true;
  Frame();
  EXPECT_TRUE(anim->IsTriggerSet("AttackAxe"));
}

// The cooldown must not depend on the animator: with none present there is nothing to trigger, yet
// the next attack is still pushed back by 1 s.
TEST_F(PlayerController, WithoutAnAnimatorAnAttackStillSpendsTheCooldown) {
  build = [this](Scene& s) {
    auto& root = s.CreateObject("Player");
    root.AddComponent<PhysicsBody>(70.0f);
    root.AddComponent<Collider>().SetCapsule(0.35f, 1.8f, Axis::Y, {0, 0.9f, 0});
    c = &root.AddComponent<RagdollRigidbodyController>();
    c->isSword = true;
  };
  Load();
  Frame();
  c->gameStarted = true;
  Click(0);
  Frame();
  EXPECT_EQ(c->animator.Get(), nullptr);
  EXPECT_NEAR(c->nextAttackTime, Now() + 1.0, 1e-4);
}

// --- Blocking --------------------------------------------------------------------------------------

TEST_F(PlayerController, DesktopBlocksFromTheFrameTheSecondaryButtonGoesDownUntilItGoesUp) {
  Start();
  input->Push(InputEvent::ButtonPress(1));
  Frame();
  EXPECT_TRUE(c->IsBlocking());
  EXPECT_TRUE(anim->GetBool("Block"));
  // No further event arrives in these frames: blocking follows the held button and does not need
  // to be renewed.
  Frames(30);
  EXPECT_TRUE(c->IsBlocking());
  input->Push(InputEvent::ButtonRelease(1));
  Frame();
  EXPECT_FALSE(c->IsBlocking());
  EXPECT_FALSE(anim->GetBool("Block"));
}

TEST_F(PlayerController, BlockingHalvesTheDamageThePlayerTakes) {
  Start();
  input->Push(InputEvent::ButtonPress(1));
  Frame();
  auto* health = c->Object().GetComponent<PlayerHP>();
  health->TakeDamage(10);
  // Half of 10 is taken, which leaves 95 of a full 100.
  EXPECT_FLOAT_EQ(health->hP, 95.0f);
}

// --- Touch controls --------------------------------------------------------------------------------

struct TouchController : PlayerController {
  Joystick* stick = nullptr;
  Button* attack = nullptr;
  Button* block = nullptr;
  int blockClicks = 0;
  // When false, the stick still exists in the scene but the controller is not given one.
  bool withJoystick = true;

  void SetUp() override {
    PlayerController::SetUp();
    // Has to happen before the scene's first frame, in which the controller copies the device's
    // answer into isMobile.
    device->SetMobile(true);
  }
  // The match manager hands these over before the fighter's first frame.
  void StartTouch() {
    // Replaces the build of the desktop fixture, so configure has no effect here; the sword is set
    // directly instead.
    build = [this](Scene& s) {
      c = &Player(s);
      probe = &c->Object().AddComponent<VelocityProbe>();
      c->isSword = true;
      auto& ui = s.CreateObject("MobileUI");
      stick = &s.CreateObject("Joystick", &ui).AddComponent<Joystick>();
      attack = &s.CreateObject("AttackButton", &ui).AddComponent<Button>();
      block = &s.CreateObject("BlockButton", &ui).AddComponent<Button>();
      block->OnClick().AddPersistentListener([this] { ++blockClicks; });
      // Wiring up the block button must remove listeners added at run time but keep the persistent
      // one above. This one reports a failure if a click still reaches it.
      block->OnClick().AddListener([] { ADD_FAILURE() << "a run-time click listener survived"; });
      if (withJoystick) c->joystick = stick;
      c->attackButton = attack;
      c->blockButton = block;
    };
    Load();
    anim = c->Object().GetComponent<Animator>();
    body = c->Object().GetComponent<PhysicsBody>();
    Frame();
    c->gameStarted = true;
  }
  // Sets the stick's value without a pointer event, so the controller sees it only when it reads
  // the stick in its next frame.
  void Stick(glm::vec2 v) { stick->InputV = v; }
  // Valid only when the block button carries a relay, which the controller adds in its first frame
  // if there is none yet; before that the pointer would be null.
  PointerRelay& Relay() { return *block->Object().GetComponent<PointerRelay>(); }
};

TEST_F(TouchController, TheJoystickWalksPastTheThresholdAtFullSpeed) {
  struct Case {
    glm::vec2 value;
    bool walks;
  };
  // The same strict limit as for the axes: 0.1 stays put and 0.1001 walks at full speed. The
  // diagonal value has a length of 1 and gives about (-1.41, 1.41).
  for (Case k : {Case{{0, 0.05f}, false}, Case{{0, 0.1f}, false}, Case{{0.0f, 0.1001f}, true}, Case{{0, 1}, true},
                 Case{{0.7071f, 0.7071f}, true}}) {
    SCOPED_TRACE(testing::Message() << k.value.x << ", " << k.value.y);
    StartTouch();
    Stick(k.value);
    Frames(10);
    EXPECT_EQ(c->isWalking, k.walks);
    if (k.walks) {
      const glm::vec2 expected = glm::normalize(glm::vec2(-k.value.x, k.value.y)) * 2.0f;  // right is -X
      EXPECT_NEAR(SetVelocity().x, expected.x, 1e-4f);
      EXPECT_NEAR(SetVelocity().y, expected.y, 1e-4f);
    } else {
      EXPECT_NEAR(glm::length(GroundVelocity()), 0.0f, 1e-3f);
      EXPECT_NEAR(Yaw(), 0.0f, 1e-3f);
    }
  }
}

TEST_F(TouchController, AReleasedStickStopsTheWalkAtOnceAndTurnsNothing) {
  StartTouch();
  Stick({-1, 0});
  Frames(5);
  ASSERT_TRUE(c->isWalking);
  stick->OnPointerUp(PointerEvent{});
  EXPECT_FALSE(c->isWalking);  // through the drag event, before any frame
  EXPECT_EQ(c->moveDirection, glm::vec3(0.0f));
  // Five frames of steering have turned the fighter only part of the way, so a turn that went on
  // after the release would change this angle.
  const float yaw = Yaw();
  Frames(5);
  EXPECT_FALSE(c->isWalking);
  EXPECT_NEAR(Yaw(), yaw, 1e-4f);
}

// On a touch device with no stick assigned, the controller falls back to the keyboard axes.
TEST_F(TouchController, WithoutAJoystickTheAxesSteer) {
  withJoystick = false;
  StartTouch();
  Axes(0, 1, 20);
  Frames(10);
  EXPECT_TRUE(c->isWalking);
  EXPECT_NEAR(SetVelocity().y, 2.0f, 1e-4f);
}

TEST_F(TouchController, TheMouseStartsNoAttackOnATouchScreen) {
  StartTouch();
  Click(0);
  Frames(3);
  EXPECT_FALSE(anim->IsTriggerSet("AttackSword"));
}

TEST_F(TouchController, HoldingTheBlockButtonBlocksFromTheFrameAfterThePressUntilTheFrameAfterTheRelease) {
  StartTouch();
  ASSERT_NE(block->Object().GetComponent<PointerRelay>(), nullptr);
  // One entry for the press and one for the release.
  EXPECT_EQ(Relay().Entries().size(), 2u);
  block->OnClick().Invoke();
  EXPECT_EQ(blockClicks, 1);  // the scene's own listener stays

  // The relay only records the press; blocking and the animator's parameter change in the next
  // frame. The release below works the same way, which is why the fighter still blocks right after
  // it.
  Relay().OnPointerDown(PointerEvent{});
  EXPECT_FALSE(c->IsBlocking());
  Frame();
  EXPECT_TRUE(c->IsBlocking());
  EXPECT_TRUE(anim->GetBool("Block"));
  Frames(20);
  EXPECT_TRUE(c->IsBlocking());
  Relay().OnPointerUp(PointerEvent{});
  EXPECT_TRUE(c->IsBlocking());
  Frame();
  EXPECT_FALSE(c->IsBlocking());
  EXPECT_FALSE(anim->GetBool("Block"));
}

TEST_F(TouchController, ARelayAlreadyOnTheBlockButtonIsEmptiedAndReused) {
  int stale = 0;
  build = [&](Scene& s) {
    c = &Player(s);
    block = &s.CreateObject("BlockButton").AddComponent<Button>();
    auto& relay = block->Object().AddComponent<PointerRelay>();
    // An entry left from before: the controller has to clear it when it adds its own, or the
    // counter would go up at the press.
    relay.AddEntry(PointerEventKind::Down, [&stale](const PointerEvent&) { ++stale; });
    c->blockButton = block;
  };
  Load();
  Frame();
  c->gameStarted = true;
  // The existing relay is taken over; a second one on the same button would mean that two
  // components handle each press.
  ASSERT_EQ(block->Object().GetComponents<PointerRelay>().size(), 1u);
  Relay().OnPointerDown(PointerEvent{});
  Frame();
  EXPECT_EQ(stale, 0);
  EXPECT_TRUE(c->IsBlocking());
}

TEST_F(TouchController, ABlockHeldWhenTheMatchStartsBlocksFromItsFirstFrame) {
  StartTouch();
  // StartTouch ends with the match running, so it is switched off again before the press.
  c->gameStarted = false;
  Relay().OnPointerDown(PointerEvent{});
  Frames(10);
  // The held state is remembered but has no effect yet, so the button need not be pressed again
  // when the match begins.
  EXPECT_FALSE(c->IsBlocking());
  c->gameStarted = true;
  Frame();
  EXPECT_TRUE(c->IsBlocking());
}

// --- Equipping and death ---------------------------------------------------------------------------

TEST_F(PlayerController, EachEquipSetsItsOwnModeClearsTheOthersAndSaysSo) {
  struct Case {
    // A plain function: calling a virtual method through a member pointer trips UBSan's alignment check on GCC.
    void (*equip)(RagdollRigidbodyController&);
    // Points to the flag that must be the only one set after this equip.
    bool RagdollRigidbodyController::*flag;
    const char* line;  // none for the mace
  };
  const Case cases[] = {
      {[](RagdollRigidbodyController& r) { r.EquipSword(); }, &RagdollRigidbodyController::isSword, "Equipped Sword"},
      {[](RagdollRigidbodyController& r) { r.EquipHand(); }, &RagdollRigidbodyController::isHand, "Equipped Hand"},
      {[](RagdollRigidbodyController& r) { r.EquipPitchforks(); }, &RagdollRigidbodyController::isPitchforks,
       "Equipped Pitchforks"},
      {[](RagdollRigidbodyController& r) { r.EquipAxe(); }, &RagdollRigidbodyController::isAxe, "Equipped Axe"},
      {[](RagdollRigidbodyController& r) { r.EquipMace(); }, &RagdollRigidbodyController::isMace, nullptr},
  };
  bool RagdollRigidbodyController::*const all[] = {
      &RagdollRigidbodyController::isSword, &RagdollRigidbodyController::isMace, &RagdollRigidbodyController::isHand,
      &RagdollRigidbodyController::isPitchforks, &RagdollRigidbodyController::isAxe};
  Start();
  // Starts with all modes on, so the first equip has to clear four flags and not merely find them
  // already off.
  for (auto flag : all) c->*flag = true;
  for (const Case& k : cases) {
    // Emptied for each case, so the line count covers one equip alone.
    log.Clear();
    k.equip(*c);
    for (auto flag : all) EXPECT_EQ(c->*flag, flag == k.flag);
    if (k.line) {
      ASSERT_EQ(log.Lines().size(), 1u);
      EXPECT_EQ(log.Lines()[0].text, k.line);
      EXPECT_EQ(log.Lines()[0].level, LogLevel::Info);
    } else {
      EXPECT_TRUE(log.Lines().empty());
    }
  }
}

TEST_F(PlayerController, AfterDeathTheFighterNeitherMovesTurnsNorAttacks) {
  configure = [](RagdollRigidbodyController& p) { p.isSword = true; };
  Start();
  c->Die();
  EXPECT_TRUE(anim->IsTriggerSet("Death"));
  EXPECT_FALSE(c->Enabled());
  // Without a rig the player's body stays dynamic and upright after death; what stops the fighter
  // is that the controller is disabled, so neither axes nor clicks reach it.
  EXPECT_FALSE(body->IsKinematic());
  EXPECT_EQ(body->FreezeRotation(), glm::bvec3(true));
  Axes(1, 1, 60);
  Click(0);
  Frames(60);
  EXPECT_FALSE(c->isWalking);
  EXPECT_FALSE(anim->IsTriggerSet("AttackSword"));
  EXPECT_NEAR(Yaw(), 0.0f, 1e-3f);
  EXPECT_NEAR(glm::length(GroundVelocity()), 0.0f, 1e-2f);
}

TEST_F(PlayerController, DeathDropsTheRagdollLimpEvenWhenTheTemplateKeptItOff) {
  build = [this](Scene& s) {
    c = &Player(s);
    auto& rig = c->Object().AddComponent<RagdollRig>();
    // A disabled rig must still be found in the first frame, and Die has to enable it before it
    // can take over the body.
    rig.SetEnabled(false);
  };
  Load();
  Frame();
  c->gameStarted = true;
  auto* rig = c->Object().GetComponent<RagdollRig>();
  ASSERT_EQ(c->ragdollRig.Get(), rig);
  c->Die();
  EXPECT_TRUE(rig->Enabled());
  // The player's rig drops in Sleep mode here without the test choosing a mode.
  EXPECT_EQ(rig->Mode(), RagdollMode::Sleep);
}

}  // namespace
}  // namespace rb::test
