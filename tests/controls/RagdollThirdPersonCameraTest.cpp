/*
 * Loads a scene with a target at (1, 0, 2) and a camera, feeds it scripted mouse, wheel, key and
 * touch input, and checks where the camera ends up after each Frame. The camera orbits a focus
 * above the target, so many checks ask whether the point one orbit distance ahead of it is that
 * focus. The fixture also counts writes and saves in the preferences, which the sensitivity tests
 * compare with the changes they make. Input is queued first and has no effect until the Frame that
 * follows.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#include "ControlsFixture.h"
#include "controls/RagdollThirdPersonCamera.h"
#include "controls/TouchField.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Layers.h"
#include "engine/ui/Slider.h"
#include "fighters/AiHP.h"
#include "fighters/RagdollRigidbodyController.h"
#include "match/SavedKeys.h"

namespace rb::test {
namespace {

constexpr float kEps = 1e-3f;

// Walks its object along +X in every frame's regular pass.
class Mover : public Behaviour {
  RB_BEHAVIOUR(Mover)
 public:
  void OnFrame() override { GetTransform().SetPosition(GetTransform().Position() + glm::vec3(1, 0, 0)); }
};

// Walks its object by `step` in every frame's regular pass (a fighter backing into a wall).
class Walker : public Behaviour {
  RB_BEHAVIOUR(Walker)
 public:
  // Zero leaves the object where it is, so a Walker can sit on every target and act only in the
  // test that sets a step.
  glm::vec3 step{0.0f};
  void OnFrame() override { GetTransform().SetPosition(GetTransform().Position() + step); }
};

struct CameraScene {
  bool mobile = false;
  glm::quat rotation{1, 0, 0, 0};
  glm::vec3 position{0, 5, -10};
  float distance = 5.0f;
  float height = 2.0f;
  // Left empty, the component keeps its own default, which the turning tests count on being 2.
  std::optional<float> sensivity{};
  bool target = true;    // configured; otherwise only a fighter may be found
  bool fighter = false;  // a player fighter controller in the scene
  bool touchField = true;
  bool slider = false;
  bool mover = false;
  bool wall = false;  // a scenery wall across the view, its near face at z = -1.8
};

struct CameraTest : ControlsTest {
  RagdollThirdPersonCamera* cam = nullptr;
  // Both counters take in every key and keep growing across calls of Build, so a test resets them
  // before the stretch it measures.
  int storeSets = 0;
  int storeSaves = 0;

  void Build(const CameraScene& o = {}) {
    // The device kind and the observer are set before loading, so the camera starts with the right
    // kind and its start-up writes are counted.
    device->SetMobile(o.mobile);
    prefs->SetObserver([this](const PrefsEvent& e) {
      if (e.kind == PrefsEvent::Kind::Set) ++storeSets;
      if (e.kind == PrefsEvent::Kind::Save) ++storeSaves;
    });
    Load([o](Scene& s, SceneObject& canvas) {
      SceneObject& target = s.CreateObject("Target");
      target.GetTransform().SetPosition({1, 0, 2});
      if (o.mover) target.AddComponent<Mover>();
      target.AddComponent<Walker>();
      if (o.wall) {
        SceneObject& wall = s.CreateObject("Wall");
        wall.SetLayer(Layers::kGround);
        wall.GetTransform().SetPosition({0, 10, -2});
        // Centred at height 10 and 20 tall, the box spans heights 0 to 20 and x from -10 to 10, so
        // the orbit cannot pass around it in the wall test.
        wall.AddComponent<Collider>().SetBox({20, 20, 0.4f});
      }
      if (o.fighter) s.CreateObject("Fighter").AddComponent<RagdollRigidbodyController>();
      SceneObject& camera = s.CreateObject("Camera");
      // The rotation matters beyond the first picture: the camera takes its starting yaw and pitch
      // from it.
      camera.GetTransform().SetPositionAndRotation(o.position, o.rotation);
      auto& c = camera.AddComponent<RagdollThirdPersonCamera>();
      if (o.target) c.target = &target;
      c.distance = o.distance;
      c.height = o.height;
      if (o.sensivity) c.sensivity = *o.sensivity;
      if (o.touchField) {
        Image& look =
            CreateImage(canvas, "LookArea", RectSpec{{0.5f, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}}, glm::vec4(0.0f));
        c.touchField = &look.Object().AddComponent<TouchField>();
      }
      // The slider is created with a range of 0 to 1 and a value of 0.5; the camera is expected to
      // replace these with 0.1 to 10 and its own sensitivity.
      if (o.slider)
        c.sensivitySlider = &CreateSlider(canvas, "Sensitivity", CentredAt({300, 900}, {400, 40}), 0, 1, 0.5f);
    });
    cam = Get("Camera").GetComponent<RagdollThirdPersonCamera>();
  }
  Transform& Camera() { return Get("Camera").GetTransform(); }
  glm::vec3 TargetPosition() { return Get("Target").GetTransform().Position(); }
  // Where the camera looks, `along` ahead of it.
  glm::vec3 Ahead(float along) { return Camera().Position() + Camera().Forward() * along; }
  nlohmann::json Described() {
    nlohmann::json j;
    cam->Describe(j);
    return j;
  }
};

void ExpectNear(glm::vec3 a, glm::vec3 b, const char* what, float eps = kEps) {
  EXPECT_NEAR(a.x, b.x, eps) << what;
  EXPECT_NEAR(a.y, b.y, eps) << what;
  EXPECT_NEAR(a.z, b.z, eps) << what;
}

TEST_F(CameraTest, TheFirstPlacementKeepsTheSceneViewWhenItsPitchIsWithinTheLimits) {
  struct Case {
    const char* what;
    float pitch, yaw;  // the engine's own angles
    float heading;     // what the camera calls its yaw: clockwise from above
  };
  // The heading is the engine's yaw negated and brought into 0 to 360: 40 becomes 320, -100
  // becomes 100 and 170 becomes 190.
  const Case cases[] = {
      {"level, along +Z", 0, 0, 0},
      {"looking down, turned left", 30, 40, 320},
      {"looking down steeply, turned right", 75, -100, 100},
      {"looking down a little, turned round", 10, 170, 190},
  };
  for (const Case& c : cases) {
    Build({.rotation = EulerDegrees(c.pitch, c.yaw, 0)});
    const glm::vec3 before = Camera().Forward();
    Frame();
    ExpectNear(Camera().Forward(), before, c.what);
    EXPECT_NEAR(cam->Yaw(), c.heading, kEps) << c.what;
    EXPECT_NEAR(cam->Pitch(), c.pitch, kEps) << c.what;
    // The direction is kept but the place is not: the camera leaves (0, 5, -10) for the orbit, 5
    // back from a focus 2 above the target.
    ExpectNear(Ahead(5.0f), TargetPosition() + glm::vec3(0, 2, 0), c.what);
  }
}

TEST_F(CameraTest, ACameraLookingTenDegreesUpReadsAPitchOf350AndIsClampedTo80) {
  Build({.rotation = EulerDegrees(-10, 0, 0)});
  Frame();
  EXPECT_NEAR(cam->Pitch(), 80.0f, kEps);
  // With the focus at (1, 2, 2) and a distance of 5, the camera stands at a height of about 2 +
  // 4.92 = 6.92 and at z of about 2 - 0.87 = 1.13.
  const float r = glm::radians(80.0f);
  ExpectNear(Camera().Position(), {1.0f, 2.0f + 5.0f * std::sin(r), 2.0f - 5.0f * std::cos(r)},
             "steeply above, behind");
  ExpectNear(Camera().Forward(), {0.0f, -std::sin(r), std::cos(r)}, "looking down at the focus");
  EXPECT_EQ(input->CursorLock(), CursorLockMode::Locked) << "a desktop captures the cursor";
}

TEST_F(CameraTest, TheMouseTurnsTheViewTheWayItMovesAndThePitchStaysWithinItsLimits) {
  Build({.rotation = EulerDegrees(20, 0, 0)});
  Frame();
  const glm::vec3 rightBefore = Camera().Right();
  script.MoveMouseBy({450, 0});  // "Mouse X" 45, times the sensitivity 2
  Frame();
  EXPECT_NEAR(cam->Yaw(), 90.0f, kEps);
  glm::vec3 flat = Camera().Forward();
  // The tilt is removed so that only the heading is compared; after 90 degrees clockwise, the new
  // forward must match the old right.
  flat.y = 0;
  ExpectNear(glm::normalize(flat), glm::normalize(glm::vec3(rightBefore.x, 0, rightBefore.z)), "the view turned right");
  ExpectNear(Ahead(5.0f), TargetPosition() + glm::vec3(0, 2, 0), "still orbiting the focus");

  script.MoveMouseBy({0, 50});  // up: "Mouse Y" 5
  Frame();
  // Moving up lowers the pitch: 20 - 5 * 2 = 10.
  EXPECT_NEAR(cam->Pitch(), 10.0f, kEps) << "up looks less steeply down";
  // 5000 pixels ask for a change of 1000 degrees, far past either limit, so the result is the
  // limit itself.
  script.MoveMouseBy({0, 5000});
  Frame();
  EXPECT_NEAR(cam->Pitch(), -20.0f, kEps);
  const glm::vec3 focus = TargetPosition() + glm::vec3(0, 2, 0);
  EXPECT_LT(Camera().Position().y, focus.y) << "at the lowest pitch it sits below the focus";
  EXPECT_GT(Camera().Forward().y, 0.0f) << "and looks slightly up";
  script.MoveMouseBy({0, -5000});
  Frame();
  EXPECT_NEAR(cam->Pitch(), 80.0f, kEps);
}

TEST_F(CameraTest, TheHeadingIsNeverWrapped) {
  Build();
  Frame();
  const glm::vec3 before = Camera().Forward();
  for (int i = 0; i < 3; ++i) {
    // The axis reads 180, and twice that is one full turn. Yaw adds up to 1080 instead of
    // returning to 0, so code that compares headings has to allow for whole turns.
    script.MoveMouseBy({1800, 0});  // 360 degrees each
    Frame();
  }
  EXPECT_NEAR(cam->Yaw(), 1080.0f, kEps);
  ExpectNear(Camera().Forward(), before, "a whole number of turns looks the same way");
}

TEST_F(CameraTest, TheMouseStillTurnsTheCameraWhileTheGameIsPaused) {
  Build();
  Frame();
  engine.GetTime().SetTimeScale(0.0f);
  script.MoveMouseBy({100, 0});
  Frame();
  // 100 pixels read as 10, times 2. With the time scale at zero, a turn multiplied by scaled frame
  // time would stay at 0.
  EXPECT_NEAR(cam->Yaw(), 20.0f, kEps);
}

TEST_F(CameraTest, BackingIntoAWallPullsTheCameraInFrontOfItAtOnceAndItEasesOutSlowlyAfter) {
  Build({.wall = true});
  Walker& walker = *Get("Target").GetComponent<Walker>();
  // Moved before the first frame, because from z = 2 the orbit would put the camera at z = -3,
  // already beyond the wall.
  Get("Target").GetTransform().SetPosition({1, 0, 6});
  Frame();
  EXPECT_NEAR(Camera().Position().z, 1.0f, kEps) << "clear of the wall: exactly the orbit";
  EXPECT_NEAR(cam->ViewDistance(), 5.0f, kEps);

  walker.step = {0, 0, -0.05f};  // backwards, toward the camera and the wall behind it
  // 110 steps of 0.05 bring the target from z = 6 to 0.5. The full orbit would then need z = -4.5,
  // but the wall's face at -1.8 leaves less than 2.3 units of view.
  for (int i = 0; i < 110; ++i) {
    Frame();
    const glm::vec3 at = Camera().Position();
    // The lowest z allowed is -1.61, so the camera must keep at least 0.19 in front of the face.
    ASSERT_GE(at.z, -1.8f + 0.19f) << "frame " << i << ": the camera is in or behind the wall";
    ASSERT_LT(at.z, TargetPosition().z) << "frame " << i;
    // The reach is measured from the camera's real place, since the view is shorter than the orbit
    // while the wall is near.
    ExpectNear(Ahead(glm::length(TargetPosition() + glm::vec3(0, 2, 0) - at)), TargetPosition() + glm::vec3(0, 2, 0),
               "it still looks at the fighter");
  }
  // CurrentDistance is the distance the orbit asks for and ViewDistance the one in use; the wall
  // may shorten only the second, or the camera would not know how far to ease back.
  EXPECT_NEAR(cam->CurrentDistance(), 5.0f, kEps) << "the orbit's own distance is untouched";
  EXPECT_LT(cam->ViewDistance(), 2.5f);

  walker.step = {0, 0, 1.5f};  // away from the wall at a run
  // Three steps of 1.5 put the target at z = 5 and the full orbit at z = 0, clear of the wall, so
  // a view still under 4 shows the easing and not the wall.
  Frame(3);
  walker.step = {};
  const float justClear = cam->ViewDistance();
  EXPECT_LT(justClear, 4.0f) << "it does not jump back out";
  Frame(12);
  EXPECT_GT(cam->ViewDistance(), justClear);
  Frame(180);
  EXPECT_NEAR(cam->ViewDistance(), 5.0f, kEps) << "back out to the orbit's distance";
  EXPECT_NEAR(TargetPosition().z - Camera().Position().z, 5.0f, kEps);
}

TEST_F(CameraTest, ResumingAfterAPausePutsTheOrbitBackAsItWas) {
  Build();
  script.MoveMouseBy({50, 20});
  Frame();
  const glm::vec3 position = Camera().Position();
  const glm::vec3 forward = Camera().Forward();
  const float yaw = cam->Yaw(), pitch = cam->Pitch();
  engine.GetTime().SetTimeScale(0.0f);
  script.MoveMouseBy({400, 300});  // the pointer wanders over the pause menu
  Frame();
  // Without this check, the comparison after resuming could pass merely because nothing had turned
  // the view.
  EXPECT_NE(cam->Yaw(), yaw) << "while paused the mouse still turns it";
  engine.GetTime().SetTimeScale(1.0f);
  // Both the turn made while paused and this jump in the resuming frame must be dropped. Only
  // input from the next frame on counts again, where 10 pixels give 1 * 2 = 2 degrees.
  script.MoveMouseBy({0, -900});  // the cursor relocks with a jump
  Frame();
  EXPECT_NEAR(cam->Yaw(), yaw, kEps);
  EXPECT_NEAR(cam->Pitch(), pitch, kEps);
  ExpectNear(Camera().Position(), position, "where it was");
  ExpectNear(Camera().Forward(), forward, "looking where it looked");
  script.MoveMouseBy({10, 0});
  Frame();
  EXPECT_NEAR(cam->Yaw(), yaw + 2.0f, kEps) << "then the mouse turns it again";
}

TEST_F(CameraTest, QLocksOnToTheNearestEnemyInFrontAndTheViewTurnsToKeepItInFrame) {
  Build();
  auto enemyAt = [this](const char* name, glm::vec3 at) {
    SceneObject& e = S().CreateObject(name);
    e.SetTag("Ai");
    e.GetTransform().SetPosition(at);
    e.AddComponent<AiHP>();
    return &e;
  };
  SceneObject* behind = enemyAt("Behind", {1, 0, 0});  // the nearest, but behind the camera's view
  // It lies 4 to the side of the target and 6 ahead, about 7.2 units away, against 2 for the one
  // behind and 38 for the far one. Picking by distance alone would choose the one behind.
  SceneObject* ahead = enemyAt("Ahead", {-3, 0, 8});   // in front, off to the right of the view
  SceneObject* far = enemyAt("Far", {1, 0, 40});       // in front, out of range
  Frame();
  EXPECT_EQ(cam->LockedTarget(), nullptr) << "off by default";
  script.TapKey(Key::Q);
  Frame(2);
  EXPECT_EQ(cam->LockedTarget(), ahead);
  // The view eases round, so it gets 120 frames before its direction is checked.
  Frame(120);
  glm::vec3 look = Camera().Forward(), to = ahead->GetTransform().Position() - TargetPosition();
  // Heights are dropped because only the heading has to face the enemy; a dot product above 0.99
  // means within about 8 degrees.
  look.y = to.y = 0.0f;
  EXPECT_GT(glm::dot(glm::normalize(look), glm::normalize(to)), 0.99f) << "the view turned to the enemy";
  SceneObject* marker = S().Find("LockOnMarker");
  ASSERT_NE(marker, nullptr);
  EXPECT_NEAR(marker->GetTransform().Position().x, -3.0f, kEps);
  script.TapKey(Key::Q);
  Frame(2);
  EXPECT_EQ(cam->LockedTarget(), nullptr);
  // Unlocking only deactivates the marker, so the pointer found earlier can still be used here.
  EXPECT_FALSE(marker->ActiveSelf());
  (void)behind;
  (void)far;
}

TEST_F(CameraTest, TheDistanceIsClampedOnADesktopFromTheFirstFrameAndUsedAsIsOnATouchDevice) {
  struct Case {
    bool mobile;
    float distance;
    float placed;
  };
  // On a desktop 15 is cut to 10 and 1 is raised to 2; on a touch device both stay as they are.
  // The measured place and CurrentDistance must agree in every case.
  const Case cases[] = {{false, 15, 10}, {false, 1, 2}, {false, 5, 5}, {true, 15, 15}, {true, 1, 1}};
  for (const Case& c : cases) {
    Build({.mobile = c.mobile, .distance = c.distance});
    Frame();
    const glm::vec3 focus = TargetPosition() + glm::vec3(0, 2, 0);
    EXPECT_NEAR(glm::length(Camera().Position() - focus), c.placed, kEps)
        << "mobile " << c.mobile << ", distance " << c.distance;
    EXPECT_NEAR(cam->CurrentDistance(), c.placed, kEps);
  }
}

TEST_F(CameraTest, TheWheelZoomsOnADesktopWithinTwoAndTen) {
  Build();
  Frame();
  script.Scroll(5);  // "Mouse ScrollWheel" 0.5, times the zoom speed 2
  Frame();
  EXPECT_NEAR(cam->CurrentDistance(), 4.0f, kEps);
  // The wheel also writes the zoomed distance to the public field: 5 - 0.5 * 2 = 4.
  EXPECT_NEAR(cam->distance, 4.0f, kEps);
  // This asks for a change of 20, which overshoots the near limit; the scroll back gives 2 + 20 =
  // 22 and is cut to 10.
  script.Scroll(100);
  Frame();
  EXPECT_NEAR(cam->CurrentDistance(), 2.0f, kEps);
  script.Scroll(-100);
  Frame();
  EXPECT_NEAR(cam->CurrentDistance(), 10.0f, kEps);

  Build({.mobile = true});
  Frame();
  script.Scroll(5);
  Frame();
  EXPECT_NEAR(cam->CurrentDistance(), 5.0f, kEps) << "no zoom on a touch device";
}

TEST_F(CameraTest, TheFocusIsAtLeastOneAndAHalfAboveTheTarget) {
  // Each pair holds the configured height and the focus height expected from it, the larger of the
  // height and 1.5.
  const float heights[][2] = {{0, 1.5f}, {-3, 1.5f}, {1, 1.5f}, {1.5f, 1.5f}, {3, 3}};
  for (const auto& h : heights) {
    Build({.height = h[0]});
    Frame();
    ExpectNear(Ahead(5.0f), TargetPosition() + glm::vec3(0, h[1], 0), "focus height");
  }
}

TEST_F(CameraTest, OnATouchDeviceSwipesOverTheLookAreaTurnItAndTheCursorStaysFree) {
  Build({.mobile = true, .rotation = EulerDegrees(20, 0, 0)});
  script.TouchDown(0, {1200, 500});
  // This frame only registers the finger; the swipe is measured from here in the next one. Unlike
  // mouse movement, its pixels are not divided by ten.
  Frame();
  EXPECT_EQ(input->CursorLock(), CursorLockMode::None);
  script.TouchMove(0, {1210, 505});  // measured and used in the same frame
  Frame();
  EXPECT_NEAR(cam->Yaw(), 20.0f, kEps) << "10 px right, times 2";
  EXPECT_NEAR(cam->Pitch(), 10.0f, kEps) << "5 px up, times 2";
  script.MoveMouseBy({300, 300});
  Frame();
  EXPECT_NEAR(cam->Yaw(), 20.0f, kEps) << "the mouse axes are not read on a touch device";

  Build({.mobile = true, .touchField = false});
  Frame(2);
  EXPECT_NEAR(cam->Yaw(), 0.0f, kEps) << "no look area: no turning, and nothing breaks";
}

TEST_F(CameraTest, ItPlacesItselfAfterTheFightersMoveOfTheSameFrame) {
  Build({.mover = true});
  Frame();
  ExpectNear(Ahead(5.0f), TargetPosition() + glm::vec3(0, 2, 0), "first frame");
  // The mover adds 1 to x in each frame. A camera placed before it ran would aim one unit short,
  // so the camera must place itself after the regular pass.
  Frame();
  EXPECT_NEAR(TargetPosition().x, 3.0f, kEps);
  ExpectNear(Ahead(5.0f), TargetPosition() + glm::vec3(0, 2, 0), "the position of this frame");
}

TEST_F(CameraTest, WithoutATargetItFollowsThePlayerFighterOrStaysWhereItIs) {
  Build({.target = false, .fighter = true});
  Frame();
  // The fighter that was found is stored in target. The object named Target is in this scene too,
  // but it has no fighter controller and must not be chosen.
  EXPECT_EQ(cam->target.Get(), &Get("Fighter"));
  ExpectNear(Ahead(5.0f), glm::vec3(0, 2, 0), "orbiting the fighter");

  Build({.rotation = EulerDegrees(10, 20, 0), .target = false});
  Frame();
  script.MoveMouseBy({300, 100});
  // With nothing to orbit, the mouse movement must not turn the camera either.
  Frame();
  ExpectNear(Camera().Position(), {0, 5, -10}, "left where the scene put it");
  ExpectNear(Camera().Forward(), EulerDegrees(10, 20, 0) * glm::vec3(0, 0, 1), "and not turned");
}

TEST_F(CameraTest, TheStoredSensitivityWinsTheSliderShowsItClampedAndStartUpWritesNothing) {
  struct Case {
    const char* what;
    std::optional<float> stored;
    float scene;
    float sensivity;
    float shown;
  };
  // The slider can show only 0.1 to 10, but the sensitivity keeps the stored number: 0.05 stays in
  // use while the slider shows 0.1.
  const Case cases[] = {
      {"no key: the scene's value", std::nullopt, 4.0f, 4.0f, 4.0f},
      {"a stored value", 3.5f, 4.0f, 3.5f, 3.5f},
      {"stored below the slider's range", 0.05f, 2.0f, 0.05f, 0.1f},
      {"stored above it", 20.0f, 2.0f, 20.0f, 10.0f},
  };
  for (const Case& c : cases) {
    prefs->DeleteAll();
    if (c.stored) keys::Write(*prefs, keys::kCameraSensivity, *c.stored);
    // Reset after the key is written, because from the second case on the observer of the previous
    // Build has counted that write.
    storeSets = storeSaves = 0;
    Build({.sensivity = c.scene, .slider = true});
    Frame();
    EXPECT_FLOAT_EQ(cam->sensivity, c.sensivity) << c.what;
    Slider& slider = *Get("Sensitivity").GetComponent<Slider>();
    EXPECT_FLOAT_EQ(slider.Value(), c.shown) << c.what;
    EXPECT_FLOAT_EQ(slider.MinValue(), 0.1f);
    EXPECT_FLOAT_EQ(slider.MaxValue(), 10.0f);
    // Giving the slider its range and value must not count as a change by the player, or the
    // stored 0.05 would be overwritten with the 0.1 on show.
    EXPECT_EQ(storeSets + storeSaves, 0) << c.what;
  }
}

TEST_F(CameraTest, MovingTheSliderWritesAndSavesTheSensitivityOncePerChange) {
  keys::Write(*prefs, keys::kCameraSensivity, 0.05f);
  Build({.slider = true});
  Frame();
  Slider& slider = *Get("Sensitivity").GetComponent<Slider>();
  storeSets = storeSaves = 0;
  slider.SetValue(3.0f);
  EXPECT_FLOAT_EQ(cam->sensivity, 3.0f) << "the first change replaces the stored value";
  EXPECT_FLOAT_EQ(prefs->GetFloat(keys::kCameraSensivity.name, 0), 3.0f);
  EXPECT_EQ(storeSets, 1);
  EXPECT_EQ(storeSaves, 1);
  slider.SetValue(3.0f);
  // The total is still the one write and one save of the first change; setting an equal value adds
  // neither.
  EXPECT_EQ(storeSets + storeSaves, 2) << "no change, no write";
  script.MoveMouseBy({10, 0});  // "Mouse X" 1, times the new sensitivity
  Frame();
  EXPECT_NEAR(cam->Yaw(), 3.0f, kEps);

  Build();
  // The handler stores and saves by itself, so it works when called directly with no slider
  // assigned.
  cam->OnSensivitySliderChanged(6.0f);  // bound in a scene without a slider of its own
  EXPECT_FLOAT_EQ(prefs->GetFloat(keys::kCameraSensivity.name, 0), 6.0f);
  EXPECT_EQ(Described()["sensivity"], 6.0f);
  EXPECT_EQ(Described()["sensivityPrefKey"], "CameraSensivity");
}

}  // namespace
}  // namespace rb::test
