// The four level scenes as the game builds them from the shipped content.
#include <gtest/gtest.h>

#include <limits>

#include <string>

#include "ContentWorld.h"
#include "content/FighterCorpse.h"
#include "controls/CameraOcclusionFade.h"
#include "controls/RagdollThirdPersonCamera.h"
#include "engine/input/ScriptedInput.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Layers.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsBody.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/ui/Image.h"
#include "engine/ui/Slider.h"
#include "fighters/AiHP.h"
#include "fighters/RagdollEnemyAI.h"
#include "match/LevelUpManager.h"

namespace rb::test {
namespace {

// These strings are both the scene names handed to Load and the parameters of each TEST_P below. A
// new arena needs an entry here and its own bounds in SetUp.
const char* const kScenes[] = {"Game", "Game 2", "Game 3", "Game 4"};

// The test framework does not accept spaces in parameter names, so they are dropped: "Game 2" runs
// as "Game2". The names must stay distinct after that, since duplicates are rejected too.
std::string TestName(const ::testing::TestParamInfo<const char*>& info) {
  std::string name = info.param;
  std::erase(name, ' ');
  return name;
}

// Runs each TEST_P once per arena and holds the rectangle of ground on which that arena's objects
// must stay.
class LevelScene : public ContentWorld, public ::testing::WithParamInterface<const char*> {
 protected:
  // The vector's x is world x and its y is world z. A scene without a branch in SetUp keeps this
  // wide default, which makes its Inside checks nearly meaningless.
  glm::vec2 boundsMin{-100}, boundsMax{100};
  void SetUp() override {
    ContentWorld::SetUp();
    // The playable ground of each arena, as its builder lays it out.
    const std::string scene = GetParam();
    if (scene == "Game") boundsMin = {-12, -12}, boundsMax = {12, 12};
    if (scene == "Game 2") boundsMin = {-12, -12}, boundsMax = {12, 12};
    if (scene == "Game 3") boundsMin = {-13, -11}, boundsMax = {13, 11};
    if (scene == "Game 4") boundsMin = {-4, -17}, boundsMax = {4, 17};
  }
  // A positive margin widens the rectangle and a negative one shrinks it: with -0.5 in "Game 4", x
  // must lie within -3.5 to 3.5. The height test catches an object that has dropped through the
  // floor, which the flat bounds alone would accept.
  bool Inside(const SceneObject& o, float margin = 0.05f) const {
    glm::vec3 p = o.GetTransform().Position();
    return p.x >= boundsMin.x - margin && p.x <= boundsMax.x + margin && p.y > -0.5f && p.z >= boundsMin.y - margin &&
           p.z <= boundsMax.y + margin;
  }
  // Counts up from 1 and stops at the first missing number, so a gap in the numbering hides every
  // later point from the tests.
  std::vector<SceneObject*> SpawnPoints() {
    std::vector<SceneObject*> out;
    for (int i = 1; SceneObject* o = S().FindAny("EnemySpawnPoint " + std::to_string(i)); ++i) out.push_back(o);
    return out;
  }
};

TEST_P(LevelScene, HoldsEveryNamedObjectTheGameAddresses) {
  Load(GetParam());
  engine.RunFrames(2);  // the enemies arrive at the manager's first frame, their bars at their own
  for (const char* name :
       {"GameManager", "TimerPanel",      "TimerText",    "SecondPanel",   "SecondText",        "PanelWin",
        "PanelLose",   "TimerTextWin",    "MoneyTextWin", "DamageWinText", "WinPointsText",     "DoubleRewardButton",
        "WinFX",       "Music",           "MobileUI",     "Joystick",      "AttackButton",      "BlockButton",
        "TouchField",  "RunField",        "HPText",       "HPBar",         "EnemyHPPanelSpawn", "LevelText",
        "LevelFill",   "SensivitySlider", "PauseButton",  "PauseMenu",     "PlayerSpawnPoint",  "Main Camera",
        "Sun",         "LockOnButton"})
    EXPECT_NE(S().FindAny(name), nullptr) << name;
  // The enemy's bar arrived under the panel with its two named children.
  SceneObject* bars = S().Find("EnemyHPPanelSpawn");
  ASSERT_NE(bars, nullptr);
  // A lone bar is expected because this test asks for no higher level. The assertion also guards
  // the indexing of the first child below.
  ASSERT_EQ(bars->Children().size(), 1u);
  EXPECT_NE(bars->Children()[0]->FindChild("HPTextEnemy"), nullptr);
  EXPECT_NE(bars->Children()[0]->FindChild("HPBarEnemy"), nullptr);
  // Both end panels hold buttons with these names, so each is looked up beneath its own panel; a
  // search of the whole scene could not tell which panel lacks one.
  for (const char* button : {"RestartButton", "MenuButton"}) {
    EXPECT_NE(S().FindAny("PanelWin")->FindDescendant(button), nullptr) << button;
    EXPECT_NE(S().FindAny("PanelLose")->FindDescendant(button), nullptr) << button;
  }
  EXPECT_EQ(Errors(), "");
}

TEST_P(LevelScene, StartsWithThePanelsAndTouchControlsAsTheManagerExpects) {
  Load(GetParam());
  engine.RunFrame(kFrame);
  EXPECT_NE(S().Find("TimerPanel"), nullptr);
  // The previous test finds these objects with FindAny, so a null from Find here means that they
  // exist but are not showing yet.
  for (const char* hidden :
       {"SecondPanel", "PanelWin", "PanelLose", "WinFX", "Music", "MobileUI", "PauseMenu", "DoubleRewardButton"})
    EXPECT_EQ(S().Find(hidden), nullptr) << hidden;
  Camera* camera = Camera::FindMain(S());
  ASSERT_NE(camera, nullptr);
  EXPECT_EQ(&camera->Object(), S().Find("Main Camera"));
  auto* orbit = camera->Object().GetComponent<RagdollThirdPersonCamera>();
  ASSERT_NE(orbit, nullptr);
  EXPECT_EQ(orbit->target.Get(), Player());
  EXPECT_EQ(orbit->sensivitySlider.Get(), S().FindAny("SensivitySlider")->GetComponent<Slider>());
  EXPECT_NE(Light::FindSun(S()), nullptr);
}

TEST_P(LevelScene, TheCameraStartsBehindThePlayerInsideTheWalls) {
  Load(GetParam());
  engine.RunFrames(2);  // the orbit camera has placed itself
  SceneObject* camera = S().Find("Main Camera");
  // The negative margin demands clearance from the walls: in "Game" the camera must lie within
  // 11.7 of the centre on both axes.
  EXPECT_TRUE(Inside(*camera, -0.3f)) << camera->GetTransform().Position().x << ", "
                                      << camera->GetTransform().Position().z;
  // Behind means at a lower z, which agrees with the forward stick moving the player toward higher
  // z in a later test.
  EXPECT_LT(camera->GetTransform().Position().z, Player()->GetTransform().Position().z);
  EXPECT_GT(camera->GetTransform().Position().y, 2.0f);
}

TEST_P(LevelScene, HasSixOrMoreClearEnemySpawnPointsInsideTheWalls) {
  Load(GetParam());
  std::vector<SceneObject*> spawns = SpawnPoints();
  EXPECT_GE(spawns.size(), 6u);
  // Added after the count, so the player's own start gets the same clearance checks without
  // helping to reach six.
  spawns.push_back(S().FindAny("PlayerSpawnPoint"));
  for (SceneObject* spawn : spawns) {
    EXPECT_TRUE(Inside(*spawn, -0.5f)) << spawn->Name();
    // A fighter's capsule fits there: nothing of the scenery overlaps it.
    glm::vec3 at = spawn->GetTransform().Position();
    // With end centres at 0.35 and 1.5 and a radius of 0.35, the capsule covers heights from 0 to
    // 1.85 above the spawn point.
    auto hits = Physics::OverlapCapsule(S(), at + glm::vec3(0, 0.35f, 0), at + glm::vec3(0, 1.5f, 0), 0.35f,
                                        Layers::Bit(Layers::kGround));
    // The message is evaluated only when the check fails, so front() is not called on an empty
    // list.
    EXPECT_TRUE(hits.empty()) << spawn->Name() << " touches " << hits.front()->Object().Name();
  }
}

TEST_P(LevelScene, PlacesTheWholeLineUpOfTheBiggestLevels) {
  // The level has to be stored before Load, because the line-up is chosen from it while the scene
  // is built and started.
  Prefs().SetInt("levelup", 30, false);
  Load(GetParam());
  engine.RunFrames(2);
  EXPECT_EQ(Manager().enemiesAlive, 6);
  EXPECT_EQ(Enemies().size(), 6u);
  EXPECT_EQ(S().Find("EnemyHPPanelSpawn")->Children().size(), 6u);
  for (int i = 1; i <= 6; ++i) EXPECT_NE(S().Find("Enemy " + std::to_string(i)), nullptr) << i;
  EXPECT_EQ(Errors(), "");
}

TEST_P(LevelScene, EveryLevelFromOneToFiftyHasALineUpWithASpawnPointPerEnemy) {
  Load(GetParam());
  GameManager& m = Manager();
  // No frame is run here: the line-ups are inspected as Load leaves them, before an enemy has been
  // placed.
  for (int level = 1; level <= ContentData::kLineUpLevels; ++level) {
    // Looks the entry up by its level number rather than by index, so the order of the list does
    // not matter.
    auto it = std::find_if(m.enemiesPerLevel.begin(), m.enemiesPerLevel.end(),
                           [&](const LevelEnemies& e) { return e.level == level; });
    ASSERT_NE(it, m.enemiesPerLevel.end()) << level;
    EXPECT_FALSE(it->enemyTemplates.empty()) << level;
    // Templates and spawn points are separate lists that belong together by count; a shorter list
    // of points would leave an enemy with nowhere to stand.
    EXPECT_EQ(it->enemySpawnPoints.size(), it->enemyTemplates.size()) << level;
    for (const TemplateRef& t : it->enemyTemplates) EXPECT_NE(t, nullptr) << level;
  }
}

TEST_P(LevelScene, EveryReachableOrTamperedLevelGetsEnemiesToFight) {
  // Past the authored fifty, generated line-ups; beyond them, and below level 1, the nearest one.
  for (std::int32_t level : {50, 51, 56, 120, 0, -3, std::numeric_limits<std::int32_t>::max()}) {
    SCOPED_TRACE(level);
    Prefs().SetInt("levelup", level, false);
    // Each pass reloads the scene in the same engine, so the changed preference must take effect
    // without a fresh start.
    Load(GetParam());
    engine.RunFrames(2);
    // Level 50 and everything above it, up to the largest integer, expects six enemies; 0 and -3
    // fall back to the single enemy of level 1.
    EXPECT_EQ(Manager().enemiesAlive, level >= 50 ? 6 : 1);
    EXPECT_EQ(Errors(), "");
  }
}

TEST_P(LevelScene, WallsKeepTheFightersInWhereverTheyWalk) {
  Prefs().SetInt("levelup", 30, false);  // six enemies chasing too
  Load(GetParam());
  StartMatch();
  Player()->GetComponent<PlayerHP>()->hP = 1e6f;  // so that it lives to try every direction
  ScriptedInput hand(In());
  // The player runs for the walls in eight directions, four seconds each (the ground's far side is
  // under ten seconds away), pushing on past the moment it arrives.
  for (int d = 0; d < 8; ++d) {
    // The step is an eighth of a turn. Direction 0 gives the stick (0, 1) and direction 2 gives
    // (1, 0).
    float a = static_cast<float>(d) * 0.785398f;
    hand.SetStick(0, {std::sin(a), std::cos(a)});
    Run(4.0);
    // The player is not put back between directions, so each run starts where the last one ended
    // and also slides along walls and into corners. A failure is recorded without stopping the
    // remaining directions.
    EXPECT_TRUE(Inside(*Player())) << "direction " << d << " at " << Player()->GetTransform().Position().x << ", "
                                   << Player()->GetTransform().Position().z;
  }
  hand.SetStick(0, {0, 0});
  // With the stick released the player stands still, which gives the enemies time to close in near
  // the walls before their own positions are checked.
  Run(20.0);
  for (SceneObject* e : Enemies()) EXPECT_TRUE(Inside(*e)) << e->Name();
}

TEST_P(LevelScene, TheCameraNeverSitsInOrBehindTheScenery) {
  Load(GetParam());
  StartMatch();
  Player()->GetComponent<PlayerHP>()->hP = 1e6f;
  ScriptedInput hand(In());
  SceneObject* camera = S().Find("Main Camera");
  auto* orbit = camera->GetComponent<RagdollThirdPersonCamera>();
  // Counts the frames in which scenery shortened the view. Without it the test could pass in an
  // arena where the camera was never obstructed at all.
  int pulledIn = 0;
  // Backwards first (toward the wall behind the start), then every other way, pushing on at the walls.
  for (int d = 0; d < 8; ++d) {
    // Starts half a turn round, so direction 0 gives the stick (0, -1).
    float a = 3.14159265f + static_cast<float>(d) * 0.785398f;
    hand.SetStick(0, {std::sin(a), std::cos(a)});
    for (int frame = 0; frame < 240; ++frame) {
      engine.RunFrame(kFrame);
      const glm::vec3 at = camera->GetTransform().Position();
      // The line of sight ends 2 above the player's position, not at its feet, where the floor
      // would get in the way.
      const glm::vec3 focus = Player()->GetTransform().Position() + glm::vec3(0, 2, 0);
      const glm::vec3 look = at - focus;
      // A thin capsule along the line of sight (a contact test: Bullet's ray test reports edges it only grazes).
      const glm::vec3 dir = glm::normalize(look);
      // The capsule starts 0.3 away from the focus, so scenery right beside the fighter is not
      // taken for an obstruction.
      auto between = Physics::OverlapCapsule(S(), focus + dir * 0.3f, at, 0.05f, Layers::Bit(Layers::kGround));
      ASSERT_TRUE(between.empty()) << "direction " << d << " frame " << frame << ": "
                                   << between.front()->Object().Name()
                                   << " stands between the fighter and the camera at " << at.x << ", " << at.y << ", "
                                   << at.z << " view " << orbit->ViewDistance();
      // The line of sight can be clear while the camera itself touches a wall, so a small sphere
      // around it is tested separately.
      auto inside = Physics::OverlapSphere(S(), at, 0.1f, Layers::Bit(Layers::kGround));
      ASSERT_TRUE(inside.empty()) << "direction " << d << " frame " << frame << ": the camera is inside "
                                  << inside.front()->Object().Name() << " at " << at.x << ", " << at.y << ", " << at.z
                                  << " view " << orbit->ViewDistance() << " of " << orbit->CurrentDistance();
      // CurrentDistance is the orbit distance before scenery is considered and ViewDistance the
      // one in use; the 0.5 gap ignores slight differences.
      if (orbit->ViewDistance() < orbit->CurrentDistance() - 0.5f) ++pulledIn;
    }
  }
  EXPECT_GT(pulledIn, 0) << "some wall was backed into";
}

TEST_P(LevelScene, AFighterBetweenTheCameraAndThePlayerFadesAndIsSolidAgainOnceAside) {
  Load(GetParam());
  StartMatch();
  Player()->GetComponent<PlayerHP>()->hP = 1e6f;
  SceneObject* camera = S().Find("Main Camera");
  auto* fade = camera->GetComponent<CameraOcclusionFade>();
  ASSERT_NE(fade, nullptr);
  std::vector<SceneObject*> enemies = Enemies();
  ASSERT_FALSE(enemies.empty());
  SceneObject* enemy = enemies.front();
  // It stands where it is put.
  enemy->GetComponent<RagdollEnemyAI>()->gameStarted = false;
  // Puts the enemy at a share of the horizontal way from player to camera: 0 is at the player, 1
  // under the camera, and a negative share lies beyond the player. With the camera 4 behind, at
  // lower z, place(0.25, 2.5) puts it 1 toward the camera and 2.5 to the side.
  auto place = [&](float along, float aside) {
    const glm::vec3 feet = Player()->GetTransform().Position();
    glm::vec3 toEye = camera->GetTransform().Position() - feet;
    // Height is removed so that the enemy stays at the level of the player's feet instead of
    // rising toward the camera.
    toEye.y = 0.0f;
    const glm::vec3 dir = glm::normalize(toEye);
    const glm::vec3 side(-dir.z, 0.0f, dir.x);
    enemy->GetComponent<PhysicsBody>()->Teleport(feet + dir * (glm::length(toEye) * along) + side * aside,
                                                 enemy->GetTransform().Rotation());
    // Fading takes time, and the checks that follow compare exact end values, so the frames let it
    // finish first.
    for (int i = 0; i < 30; ++i) engine.RunFrame(kFrame);
  };
  // Checks the value on the meshes themselves, as the fade component's own figure does not show
  // that it was passed on to them.
  auto meshesAt = [&](float want) {
    for (MeshRenderer* m : enemy->GetComponentsInChildren<MeshRenderer>(false)) EXPECT_FLOAT_EQ(m->Fade(), want);
  };
  place(0.25f, 0.0f);  // close in front of the player, where the line of sight is still low
  EXPECT_FLOAT_EQ(fade->FadeOf(*enemy), CameraOcclusionFade::kFadedShare) << "in the way";
  meshesAt(CameraOcclusionFade::kFadedShare);
  EXPECT_FLOAT_EQ(fade->FadeOf(*Player()), 1.0f) << "the player itself stays solid";
  place(0.25f, 2.5f);
  EXPECT_FLOAT_EQ(fade->FadeOf(*enemy), 1.0f) << "stepped aside";
  meshesAt(1.0f);
  place(-0.6f, 0.0f);
  EXPECT_FLOAT_EQ(fade->FadeOf(*enemy), 1.0f) << "beyond the player, it hides nothing";
}

TEST_P(LevelScene, ADeadEnemyLeavesNoStandingCapsuleBehind) {
  Prefs().SetInt("levelup", 2, false);  // two enemies: the first death does not end the match
  Load(GetParam());
  StartMatch();
  SceneObject* enemy = S().Find("Enemy 1");
  ASSERT_NE(enemy, nullptr);
  // The pointer is taken while the enemy lives, so the later check concerns this same collider.
  Collider* capsule = enemy->GetComponent<Collider>();
  ASSERT_TRUE(capsule->Enabled());
  // The inner quotes keep "Enemy 1" a single argument in spite of its space.
  ASSERT_TRUE(engine.GetConsole().Execute("damage \"Enemy 1\" 1000").ok);
  engine.RunFrame(kFrame);
  EXPECT_FALSE(capsule->Enabled());
  EXPECT_TRUE(enemy->GetComponent<PhysicsBody>()->IsKinematic());
  // The player walks through where it stood.
  glm::vec3 at = enemy->GetTransform().Position();
  // The player starts 2 short of the spot and must end more than 0.5 past it, so a capsule left
  // standing would stop it too early.
  Player()->GetComponent<PhysicsBody>()->Teleport(at + glm::vec3(0, 0, -2.0f), Player()->GetTransform().Rotation());
  // The stick position has to outlast this temporary object, since the walk happens in the Run
  // that follows.
  ScriptedInput(In()).SetStick(0, {0, 1});
  Run(2.0);
  EXPECT_GT(Player()->GetTransform().Position().z, at.z + 0.5f);
}

TEST_P(LevelScene, BuildsWithoutContentAsAnEmptyStageAndSaysWhy) {
  // The content must go before Load, because the scene's builder looks for it while building.
  engine.GetServices().Remove<ContentContext>();
  Load(GetParam());
  EXPECT_NE(S().Find("Main Camera"), nullptr);
  EXPECT_EQ(S().FindFirst<GameManager>(), nullptr);
  EXPECT_TRUE(log.Contains("no content installed")) << Errors();
}

// The cases are named after the scenes, as in
// Each/LevelScene.WallsKeepTheFightersInWhereverTheyWalk/Game2.
INSTANTIATE_TEST_SUITE_P(Each, LevelScene, ::testing::ValuesIn(kScenes), TestName);

// Each enemy's bar carries a disc of that enemy's shirt colour; a dead enemy's bar stays, dimmed, and
// the living one's keeps its full colour.
TEST_F(ContentWorld, EachEnemyBarIsMarkedInItsEnemysColourAndDimsAtItsDeath) {
  Prefs().SetInt("levelup", 2, false);
  Load("Game");
  StartMatch();
  const LineUpSpec* lineUp = nullptr;
  for (const LineUpSpec& l : Data().lineUps)
    if (l.level == 2) lineUp = &l;
  ASSERT_NE(lineUp, nullptr);
  ASSERT_GE(lineUp->enemies.size(), 2u);
  // Reaches the bar through its enemy on every call, so the checks after the damage also need the
  // dead enemy's object to remain in the scene.
  auto bar = [&](int i) -> SceneObject* {
    SceneObject* enemy = S().Find("Enemy " + std::to_string(i));
    return enemy ? enemy->GetComponent<AiHP>()->HpBarInstance() : nullptr;
  };
  auto tints = [](SceneObject* b) {
    std::vector<float> alphas;
    for (Graphic* g : b->GetComponentsInChildren<Graphic>(true)) alphas.push_back(g->Tint().a);
    return alphas;
  };
  for (int i = 1; i <= 2; ++i) {
    SCOPED_TRACE(i);
    ASSERT_NE(bar(i), nullptr);
    SceneObject* mark = bar(i)->FindDescendant("HPMarkEnemy");
    ASSERT_NE(mark, nullptr);
    // Enemy names count from 1 and the line-up from 0, so "Enemy 1" is described by enemies[0].
    const EnemySpec* spec = Data().FindEnemy(lineUp->enemies[static_cast<std::size_t>(i - 1)]);
    ASSERT_NE(spec, nullptr);
    EXPECT_EQ(mark->GetComponent<Image>()->Color(), spec->look.shirt);
    EXPECT_EQ(bar(i)->FindDescendant("HPMarkEnemyRim")->GetComponent<Image>()->Color(), spec->look.accent);
  }
  ASSERT_TRUE(engine.GetConsole().Execute("damage \"Enemy 1\" 1000").ok);
  engine.RunFrame(kFrame);
  // Every graphic of the bar must dim, text and discs included, so one forgotten part fails the
  // test.
  for (float a : tints(bar(1))) EXPECT_LT(a, 0.6f);
  for (float a : tints(bar(2))) EXPECT_EQ(a, 1.0f);
  EXPECT_EQ(bar(1)->Parent(), S().Find("EnemyHPPanelSpawn"));  // still in its place
}

TEST_F(ContentWorld, WinMoneyOfEachSceneComesFromTheLevelsFile) {
  for (const char* name : kScenes) {
    Load(name);
    // The amount is compared straight after Load, so the builder must already have copied it from
    // the scene's own entry.
    EXPECT_EQ(Manager().moneyaddWin, Data().FindLevel(name)->moneyaddWin) << name;
  }
}

}  // namespace
}  // namespace rb::test
