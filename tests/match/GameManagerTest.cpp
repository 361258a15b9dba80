/*
 * Plays whole matches through the manager: countdown, clock, placing of fighters, the deaths that
 * decide the match, and the panels and rewards that follow. A test fills the config and the saved
 * keys first, because Load builds the scene from them, then runs the countdown and ends the match
 * by damage or by a direct report. The first deciding death stops the clock and the fighters at
 * once; the panel, the advertisement and, for a win, the money and level points come three game
 * seconds later. Time advances in fixed frames, so checks around a deadline keep a frame or two of
 * margin.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <limits>
#include <nlohmann/json.hpp>
#include <set>

#include "LevelFixture.h"
#include "match/SavedKeys.h"

namespace rb::test {
namespace {

using GameManagerTest = LevelFixture;

// --- Countdown and clock --------------------------------------------------------------------------

TEST_F(GameManagerTest, CountdownShowsThreeTwoOneWithATickEachThenStartsEveryFighterAfterThreeSeconds) {
  config.lineUps = {LineUp(1, {100, 100})};
  Load();
  // The first frame already shows the 3 and ticks for it, so the whole countdown makes three ticks
  // and not two.
  engine.RunFrame(kFrame);
  EXPECT_EQ(Text("TimerText"), "3");
  EXPECT_EQ(Ticks(), 1);
  EXPECT_TRUE(Active("TimerPanel"));
  EXPECT_FALSE(Active("SecondPanel"));
  EXPECT_EQ(Text("SecondText"), "00:00");

  std::vector<std::string> shown;  // what the panel showed while it was up
  while (!manager->countdownFinished) {
    // Checked in every frame of the countdown: no fighter may be started before the manager marks
    // the countdown as finished.
    for (auto* c : S().FindAll<RagdollRigidbodyController>()) ASSERT_FALSE(c->gameStarted);
    for (auto* e : S().FindAll<RagdollEnemyAI>()) ASSERT_FALSE(e->gameStarted);
    // Only changes of the text are kept, and only while the panel is up, so a 0 shown even for one
    // frame would appear in the list.
    if (Active("TimerPanel") && (shown.empty() || shown.back() != Text("TimerText")))
      shown.push_back(Text("TimerText"));
    engine.RunFrame(kFrame);
  }
  EXPECT_EQ(shown, (std::vector<std::string>{"3", "2", "1"}));
  EXPECT_EQ(Ticks(), 3);  // 0 never ticks
  // The timer moves in frame steps and may cross zero up to a frame late, hence a tolerance of one
  // and a half frames.
  EXPECT_NEAR(engine.GetTime().GameTime(), 3.0, 1.5 * kFrame);
  EXPECT_FALSE(Active("TimerPanel"));  // switched off in the frame that reached 0
  EXPECT_TRUE(Active("SecondPanel"));
  EXPECT_TRUE(Active("Music"));
  EXPECT_TRUE(manager->gameStarted);
  ASSERT_EQ(S().FindAll<RagdollEnemyAI>().size(), 2u);
  for (auto* c : S().FindAll<RagdollRigidbodyController>()) EXPECT_TRUE(c->gameStarted);
  for (auto* e : S().FindAll<RagdollEnemyAI>()) EXPECT_TRUE(e->gameStarted);
}

TEST_F(GameManagerTest, AFrameThatCrossesZeroStartsTheMatchInThatFrameWithoutATick) {
  Load();
  engine.RunFrame(kFrame);
  manager->timer = 0.2f;  // "1" is showing and has ticked
  // Set together with the timer, so the manager takes the 1 as already announced and does not tick
  // for it in the next frame.
  manager->prevTimerInt = 1;
  engine.GetTime().SetTimeScale(20.0f);  // one frame of a third of a second
  engine.RunFrame(kFrame);
  EXPECT_TRUE(manager->countdownFinished);
  EXPECT_TRUE(manager->gameStarted);
  // This is the tick of the first frame's 3. The long frame takes 0.2 down by about 0.333, past
  // zero, and neither ticks nor carries the surplus into the match clock, which still reads 0.
  EXPECT_EQ(Ticks(), 1);
  EXPECT_FLOAT_EQ(manager->gameSeconds, 0.0f);
}

TEST_F(GameManagerTest, TheCountdownStandsStillWhileGameTimeIsFrozen) {
  Load();
  engine.RunFrame(kFrame);
  engine.GetTime().SetTimeScale(0.0f);
  // Ten seconds' worth of frames, more than three times what the countdown needs when game time
  // runs.
  engine.RunFrames(600);
  EXPECT_FALSE(manager->countdownFinished);
  EXPECT_EQ(Text("TimerText"), "3");
  EXPECT_EQ(Ticks(), 1);
}

TEST_F(GameManagerTest, ClockShowsWholeMinutesAndSeconds) {
  struct Case {
    double seconds;
    const char* text;
  };
  // Seconds are cut, not rounded, so 59.9 still reads 00:59. Minutes do not roll over into hours:
  // 6000.2 seconds read 100:00.
  for (const Case& c : {Case{0.5, "00:00"}, Case{59.9, "00:59"}, Case{61.5, "01:01"}, Case{6000.2, "100:00"}}) {
    SCOPED_TRACE(c.text);
    Load();
    RunCountdown();
    // Only the long case is sped up. At twenty times the speed, 6000 game seconds take 18,000
    // frames instead of 360,000.
    engine.GetTime().SetTimeScale(c.seconds > 100 ? 20.0f : 1.0f);
    engine.RunSeconds(c.seconds);
    EXPECT_EQ(Text("SecondText"), c.text);
    // Put back before the next case, whose countdown is meant to run at normal speed.
    engine.GetTime().SetTimeScale(1.0f);
  }
}

TEST_F(GameManagerTest, TheClockStopsWithItsLastTextWhenADeathEndsTheMatch) {
  config.lineUps = {LineUp(1, {100})};
  Load();
  RunCountdown();
  // Ends between two whole seconds, so a small error in the summed frames cannot change the text.
  engine.RunSeconds(12.2);
  std::string last = Text("SecondText");
  EXPECT_EQ(last, "00:12");
  KillAllEnemies();
  engine.RunSeconds(10);
  EXPECT_EQ(Text("SecondText"), last);
  EXPECT_FALSE(manager->gameStarted);
  // The countdown stays marked as finished although the match has stopped, so it does not begin
  // again.
  EXPECT_TRUE(manager->countdownFinished);
}

TEST_F(GameManagerTest, AFullyConfiguredLevelReportsNoErrors) {
  config.lineUps = {LineUp(1, {100})};
  Load();
  RunCountdown();
  KillAllEnemies();
  // Just past the three-second wait, so that errors from the win sequence itself are in the log as
  // well.
  engine.RunSeconds(3.05);
  // The test fighters have no skeleton, which their rigs rightly report; the match's own behaviours must not.
  for (const auto& line : log.Lines())
    for (const char* own : {"[GameManager]", "[LevelUpManager]", "[AiHP]", "[PlayerHP]"})
      EXPECT_FALSE(line.level == LogLevel::Error && line.text.starts_with(own)) << line.text;
}

// A gap in the scene's configuration is named once and never crashes the match.
TEST_F(GameManagerTest, AMissingReferenceIsNamedAndTheMatchStillPlaysOut) {
  struct Case {
    // The texts are Russian and say that the named field is not set, or that there is no player
    // template at index 0. They must match what the manager logs.
    const char* error;
    std::function<void(GameManager&)> tweak;
  };
  const Case cases[] = {
      {"не задано поле timerText", [](GameManager& m) { m.timerText = nullptr; }},
      {"не задано поле audioTimer", [](GameManager& m) { m.audioTimer = nullptr; }},
      {"не задано поле secondText", [](GameManager& m) { m.secondText = nullptr; }},
      {"не задано поле panelWin", [](GameManager& m) { m.panelWin = nullptr; }},
      {"не задано поле musicManager", [](GameManager& m) { m.musicManager = nullptr; }},
      {"не задано поле playerSpawnPoint", [](GameManager& m) { m.playerSpawnPoint = nullptr; }},
      {"не задано поле playerSkins", [](GameManager& m) { m.playerSkins.clear(); }},
      {"нет шаблона игрока с индексом 0", [](GameManager& m) { m.playerSkins[0].template_ = nullptr; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    log.Clear();
    // The case before won its match and saved money and a level, so the keys are wiped to start
    // each case from level one.
    prefs->DeleteAll();
    config.lineUps = {LineUp(1, {100})};
    // The tweak takes effect while Load builds the scene, so it has to be in the config before
    // that call and the manager meets the gap from the start.
    config.tweak = c.tweak;
    Load();
    RunCountdown();
    KillAllEnemies();
    engine.RunSeconds(3.05);
    EXPECT_TRUE(log.Contains(c.error));
    EXPECT_TRUE(manager->MatchEnded());
  }
}

// --- Placing the fighters -------------------------------------------------------------------------

TEST_F(GameManagerTest, TheSavedSkinPicksThePlayersTemplateAndAnythingElseTheFirst) {
  struct Case {
    const char* name;
    std::function<void(PrefsStore&)> store;
    const char* placed;
  };
  // Only an exact match of a stored string picks a skin. A different case, an unknown id or a key
  // saved as a number falls back to the first entry, even where the number 2 could pass for an
  // index.
  const Case cases[] = {
      {"no key", [](PrefsStore&) {}, "Knight"},
      {"empty id", [](PrefsStore& p) { p.SetString("selected_skin", "", true); }, "Knight"},
      {"second skin", [](PrefsStore& p) { p.SetString("selected_skin", "mage", true); }, "Mage"},
      {"third skin", [](PrefsStore& p) { p.SetString("selected_skin", "rogue", true); }, "Rogue"},
      {"unknown id", [](PrefsStore& p) { p.SetString("selected_skin", "pirate", true); }, "Knight"},
      {"case differs", [](PrefsStore& p) { p.SetString("selected_skin", "Mage", true); }, "Knight"},
      {"stored as int", [](PrefsStore& p) { p.SetInt("selected_skin", 2, true); }, "Knight"},
  };
  config.skins = {
      {"knight", PlayerTemplate("Knight")}, {"mage", PlayerTemplate("Mage")}, {"rogue", PlayerTemplate("Rogue")}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Some cases store nothing, or a value of another type, so a key left by the case before would
    // decide their result.
    prefs->DeleteAll();
    c.store(*prefs);
    Load();
    ASSERT_EQ(S().FindAllWithTag("Player").size(), 1u);
    EXPECT_EQ(S().FindWithTag("Player")->Name(), c.placed);
    EXPECT_EQ(manager->PlayerFighter(), S().FindWithTag("Player"));
    nlohmann::json described;
    manager->Describe(described);
    std::string id = c.placed;
    id[0] = static_cast<char>(std::tolower(id[0]));  // each template is named after its id
    // The description names the skin that was placed, not the one that was asked for: a saved
    // "pirate" is reported as "knight".
    EXPECT_EQ(described["placedSkin"], id);
  }
}

TEST_F(GameManagerTest, ThePlayerStandsAtItsSpawnPointWithTheControlsAndTheScenesMobileFlag) {
  config.sceneIsMobile = true;
  device->SetMobile(false);  // the fighter reads the device itself later; creation hands the scene's value
  Load();
  SceneObject* player = S().FindWithTag("Player");
  ASSERT_NE(player, nullptr);
  EXPECT_EQ(player->GetTransform().Position(), glm::vec3(1, 0, 2));
  // The spawn point only lends its position; the fighter is not hung under it and does not follow
  // it.
  EXPECT_EQ(player->Parent(), nullptr);
  auto* controller = player->GetComponent<RagdollRigidbodyController>();
  EXPECT_EQ(controller->joystick.Get(), Obj("Joystick")->GetComponent<Joystick>());
  EXPECT_EQ(controller->attackButton.Get(), Obj("AttackButton")->GetComponent<Button>());
  EXPECT_EQ(controller->blockButton.Get(), Obj("BlockButton")->GetComponent<Button>());
  EXPECT_TRUE(controller->isMobile);
  // The checks above run before the first frame because they concern what creation handed over.
  // This frame then puts the device's answer in place of the scene's flag.
  engine.RunFrame(kFrame);
  EXPECT_FALSE(manager->isMobile);  // the device's answer from the first frame on
  EXPECT_FALSE(Active("MobileUI"));
}

TEST_F(GameManagerTest, TheTouchControlsShowExactlyOnAMobileDevice) {
  for (bool mobile : {true, false}) {
    device->SetMobile(mobile);
    Load();
    engine.RunFrame(kFrame);
    EXPECT_EQ(manager->isMobile, mobile);
    EXPECT_EQ(Active("MobileUI"), mobile);
  }
}

TEST_F(GameManagerTest, TheLineUpIsTheFirstOneForThePlayersLevelPlacedAtItsSpawnPoints) {
  prefs->SetInt("levelup", 3, true);
  // Two line-ups share level 3, and the first of them must win, giving three enemies and not one.
  // The level 1 entry comes first in the list, so picking by position alone would also fail.
  config.lineUps = {LineUp(1, {100}), LineUp(3, {100, 100, 100}), LineUp(3, {100})};
  Load();
  engine.RunFrame(kFrame);
  EXPECT_EQ(manager->enemiesAlive, 3);
  auto enemies = S().FindAllWithTag("Ai");
  ASSERT_EQ(enemies.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(enemies[i]->Name(), "Enemy" + std::to_string(i));
    // Enemy i takes spawn point i; the points stand 3 apart, so the third enemy is at x = 6.
    EXPECT_EQ(enemies[i]->GetTransform().Position(), glm::vec3(3.0f * i, 0, 10));
    EXPECT_EQ(enemies[i]->Parent(), nullptr);
  }
}

TEST_F(GameManagerTest, WithoutALevelUpManagerThePlayerCountsAsLevelOne) {
  config.levelUpManager = false;
  prefs->SetInt("levelup", 3, true);
  // The saved level 3 must be ignored when nothing is there to read it. Its line-up is listed
  // first, so falling back to the first entry would give two enemies instead of one.
  config.lineUps = {LineUp(3, {100, 100}), LineUp(1, {100})};
  Load();
  engine.RunFrame(kFrame);
  EXPECT_EQ(manager->enemiesAlive, 1);
  EXPECT_EQ(S().FindAllWithTag("Ai").size(), 1u);
}

TEST_F(GameManagerTest, ALevelWithoutItsOwnLineUpFightsTheNearestOne) {
  // The nearest level wins and a tie goes to the lower one: 25 is 24 away from both 1 and 49 and
  // gets one enemy, while 26 is 23 away from 49 and gets two.
  struct Case {
    std::int32_t level;
    std::size_t enemies;  // line-ups: level 1 has one enemy, 49 two, 50 three
  };
  for (const Case& c :
       {Case{1, 1}, Case{50, 3}, Case{51, 3}, Case{120, 3}, Case{0, 1}, Case{-7, 1}, Case{25, 1}, Case{26, 2},
        Case{std::numeric_limits<std::int32_t>::max(), 3}, Case{std::numeric_limits<std::int32_t>::min(), 1}}) {
    // At the smallest 32-bit level the distance to line-up 50 is 2,147,483,698, which a signed
    // 32-bit number cannot hold, so these cases fail if the distance is computed in that width.
    SCOPED_TRACE(c.level);
    prefs->SetInt("levelup", c.level, true);
    config.lineUps = {LineUp(1, {100}), LineUp(49, {100, 100}), LineUp(50, {100, 100, 100})};
    Load();
    RunCountdown();
    EXPECT_EQ(manager->enemiesAlive, static_cast<int>(c.enemies));
    EXPECT_EQ(S().FindAllWithTag("Ai").size(), c.enemies);
  }
}

TEST_F(GameManagerTest, WithNoLineUpAtAllTheMatchRunsWithoutEnemiesUntilThePlayerDies) {
  config.lineUps = {};
  Load();
  RunCountdown();
  EXPECT_EQ(manager->enemiesAlive, 0);
  EXPECT_TRUE(S().FindAllWithTag("Ai").empty());
  // The count of living enemies is zero from the start, which must not be read as a win. A win
  // needs a reported death, so the clock simply runs on.
  engine.RunSeconds(30);
  EXPECT_TRUE(manager->gameStarted);
  EXPECT_EQ(Text("SecondText"), "00:30");
  Player()->TakeDamage(1000);
  engine.RunSeconds(3.1);
  EXPECT_TRUE(Active("PanelLose"));
  EXPECT_FALSE(Active("PanelWin"));
}

TEST_F(GameManagerTest, ABrokenLineUpPlacesWhatItCanCountsOnlyThoseAndNamesEachGap) {
  LevelEnemies lineUp = LineUp(1, {100, 100, 100, 100});
  // The gap sits in the middle, at index 1. The enemies that remain keep their own index in name
  // and spawn point, so the next one is Enemy2 and not a renumbered Enemy1.
  lineUp.enemyTemplates[1] = nullptr;
  // Points exist for indices 0 to 2, so index 3 has a template but nowhere to stand.
  config.enemySpawnPoints = 3;  // the fourth enemy has no spawn point
  config.lineUps = {lineUp};
  Load();
  engine.RunFrame(kFrame);
  // Counting the four configured enemies instead of the two placed ones would leave the match
  // impossible to win.
  EXPECT_EQ(manager->enemiesAlive, 2);
  auto enemies = S().FindAllWithTag("Ai");
  ASSERT_EQ(enemies.size(), 2u);
  EXPECT_EQ(enemies[0]->Name(), "Enemy0");
  EXPECT_EQ(enemies[1]->Name(), "Enemy2");
  EXPECT_TRUE(log.Contains("[GameManager] Сцена \"Level\", состав для уровня 1: у врага 1 не задан шаблон"));
  EXPECT_TRUE(log.Contains("[GameManager] Сцена \"Level\", состав для уровня 1: у врага 3 нет точки появления"));
  // The placed two are all it takes to win.
  RunCountdown();
  KillAllEnemies();
  engine.RunSeconds(3.1);
  EXPECT_TRUE(Active("PanelWin"));
}

// --- Win and lose ---------------------------------------------------------------------------------

TEST_F(GameManagerTest, TheLastEnemysDeathPlaysTheWinSequenceThreeSecondsLater) {
  prefs->SetInt("money", 200, true);
  config.lineUps = {LineUp(1, {100})};
  Load();
  RunCountdown();
  engine.RunSeconds(65.0);
  // The fraction is dropped from each hit and not from the sum: 7.5 and 30.9 add 7 and 30, so the
  // panel reads 37, where the exact sum of 38.4 would give 38.
  manager->AddPlayerDamage(7.5f);
  manager->AddPlayerDamage(30.9f);
  KillAllEnemies();
  // At once: the effect shows and every fighter stops.
  EXPECT_TRUE(Active("WinFX"));
  EXPECT_FALSE(manager->gameStarted);
  for (auto* c : S().FindAll<RagdollRigidbodyController>()) EXPECT_FALSE(c->gameStarted);
  for (auto* e : S().FindAll<RagdollEnemyAI>()) EXPECT_FALSE(e->gameStarted);
  EXPECT_FALSE(Active("PanelWin"));
  // Stops two frames short of the three seconds; the three frames run further down then carry the
  // match just past them.
  engine.RunSeconds(3.0 - 2 * kFrame);
  EXPECT_FALSE(Active("PanelWin"));
  EXPECT_EQ(ads->interstitials, 0);
  // The cursor stays locked through the wait and is freed only with the panel, whose buttons need
  // it.
  EXPECT_TRUE(CursorLocked());
  engine.RunSeconds(3 * kFrame);
  EXPECT_TRUE(Active("PanelWin"));
  EXPECT_FALSE(Active("PanelLose"));
  EXPECT_EQ(ads->interstitials, 1);
  EXPECT_FALSE(CursorLocked());
  EXPECT_EQ(Text("TimerTextWin"), "01:05");
  EXPECT_EQ(Text("DamageWinText"), "37");
  EXPECT_EQ(Text("WinPointsText"), "+100");
  EXPECT_EQ(Text("MoneyTextWin"), "+100");
  EXPECT_TRUE(Active("DoubleRewardButton"));
  EXPECT_FALSE(Active("Music"));
  EXPECT_EQ(manager->winReward, 100);
  // The saved 200 plus the reward of 100. A win adds to the money and does not replace it.
  EXPECT_EQ(prefs->GetInt("money", -1), 300);
  EXPECT_EQ(levels->curentLevel, 2);
  EXPECT_EQ(prefs->GetInt("levelup", -1), 2);
  // The win's 100 points carry the player from level 1 to 2 with none left over, and the next
  // level is saved as needing 150.
  EXPECT_EQ(prefs->GetInt("levelup_points", -1), 0);
  EXPECT_EQ(prefs->GetInt("levelup_maxpoints", -1), 150);
}

TEST_F(GameManagerTest, TwoEnemiesTheFirstDeathOnlyLowersTheCount) {
  config.lineUps = {LineUp(1, {100, 100})};
  Load();
  RunCountdown();
  Enemies()[0]->TakeDamage(200);
  EXPECT_EQ(manager->enemiesAlive, 1);
  EXPECT_TRUE(manager->gameStarted);
  EXPECT_FALSE(Active("WinFX"));
  // Longer than the three-second wait, so a win sequence wrongly begun by the first death would
  // have shown its panel by now.
  engine.RunSeconds(4);
  EXPECT_FALSE(Active("PanelWin"));
  Enemies()[1]->TakeDamage(200);
  EXPECT_EQ(manager->enemiesAlive, 0);
  EXPECT_TRUE(Active("WinFX"));
  engine.RunSeconds(3.05);
  EXPECT_TRUE(Active("PanelWin"));
}

TEST_F(GameManagerTest, WithoutALevelUpManagerAWinAddsNoPointsButStillShowsThem) {
  config.levelUpManager = false;
  config.lineUps = {LineUp(1, {100})};
  Load();
  RunCountdown();
  KillAllEnemies();
  engine.RunSeconds(3.05);
  EXPECT_EQ(Text("WinPointsText"), "+100");
  // The panel's +100 is only shown. With no level manager to take the points, no level is ever
  // saved.
  EXPECT_FALSE(prefs->HasKey("levelup"));
}

TEST_F(GameManagerTest, WithoutTheOptionalWinPointsTextAndDoubleButtonTheWinStillPays) {
  config.winPointsText = false;
  config.doubleRewardButton = false;
  config.lineUps = {LineUp(1, {100})};
  Load();
  RunCountdown();
  KillAllEnemies();
  engine.RunSeconds(3.05);
  EXPECT_TRUE(Active("PanelWin"));
  // The text exists in the scene but was not given to the manager, so it keeps its empty content.
  EXPECT_EQ(Text("WinPointsText"), "");
  EXPECT_TRUE(Active("DoubleRewardButton"));  // untouched: the manager does not know it
  EXPECT_EQ(prefs->GetInt("money", -1), 100);
}

TEST_F(GameManagerTest, PausingDuringTheWaitDelaysThePanelByThePause) {
  config.lineUps = {LineUp(1, {100})};
  Load();
  RunCountdown();
  KillAllEnemies();
  engine.RunSeconds(1.0);
  engine.GetTime().SetTimeScale(0.0f);
  engine.RunFrames(300);  // five real seconds
  EXPECT_FALSE(Active("PanelWin"));
  engine.GetTime().SetTimeScale(1.0f);
  // One of the three seconds passed before the pause, so two are left after it. A wait measured in
  // real time would have ended during the five frozen seconds.
  engine.RunSeconds(2.0 - 2 * kFrame);
  EXPECT_FALSE(Active("PanelWin"));
  engine.RunSeconds(3 * kFrame);
  EXPECT_TRUE(Active("PanelWin"));
}

TEST_F(GameManagerTest, ThePlayersDeathPlaysTheLoseSequenceThatPaysNothingAndFreesTheCursor) {
  prefs->SetInt("money", 200, true);
  config.lineUps = {LineUp(1, {100})};
  Load();
  RunCountdown();
  // Taken after the countdown, so any later write to the saved keys, even one that stores the same
  // value again, would show in the count.
  int writes = prefs->WriteCount();
  Player()->TakeDamage(1000);
  EXPECT_FALSE(manager->gameStarted);
  for (auto* e : S().FindAll<RagdollEnemyAI>()) EXPECT_FALSE(e->gameStarted);
  EXPECT_FALSE(Active("WinFX"));
  engine.RunSeconds(3.0 - 2 * kFrame);
  EXPECT_FALSE(Active("PanelLose"));
  engine.RunSeconds(3 * kFrame);
  EXPECT_TRUE(Active("PanelLose"));
  EXPECT_FALSE(Active("PanelWin"));
  EXPECT_EQ(ads->interstitials, 1);
  EXPECT_FALSE(CursorLocked());  // its buttons must be clickable on a desktop too
  EXPECT_FALSE(Active("Music"));
  EXPECT_EQ(prefs->WriteCount(), writes);
  EXPECT_EQ(prefs->GetInt("money", -1), 200);
  EXPECT_FALSE(prefs->HasKey("levelup"));
}

// The first report that ends the match decides it; whatever comes after changes nothing.
TEST_F(GameManagerTest, OnlyTheFirstDecidingDeathReportCounts) {
  struct Case {
    const char* name;
    // The reports go straight to the manager and bypass the healths, which would not report the
    // same death twice. This tests the manager's own guard.
    std::vector<char> reports;  // 'e' EnemyDied, 'p' PlayerDied, in order, at once
    bool won;
  };
  const Case cases[] = {
      {"enemy then player", {'e', 'p'}, true},
      {"player then enemy", {'p', 'e'}, false},
      {"the last enemy reported twice", {'e', 'e'}, true},
      {"the player reported twice", {'p', 'p'}, false},
      {"player, then every enemy", {'p', 'e', 'e', 'e'}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    prefs->DeleteAll();
    // The advertisement service outlives the loaded scene, so its counter is reset by hand for
    // each case.
    ads->interstitials = 0;
    config.lineUps = {LineUp(1, {100})};
    Load();
    RunCountdown();
    for (char r : c.reports) {
      if (r == 'e')
        manager->EnemyDied();
      else
        manager->PlayerDied();
      engine.RunSeconds(1.0);  // later reports arrive during the wait and after the panel
    }
    // Long enough for a second three-second wait to finish, had a late report started one. A
    // single advertisement below shows that none did.
    engine.RunSeconds(5.0);
    EXPECT_EQ(Active("PanelWin"), c.won);
    EXPECT_EQ(Active("PanelLose"), !c.won);
    EXPECT_EQ(Active("WinFX"), c.won);
    EXPECT_EQ(ads->interstitials, 1);
    // A loss writes no keys, so the defaults passed here, 0 money and level 1, are what a lost
    // match reads back.
    EXPECT_EQ(prefs->GetInt("money", 0), c.won ? 100 : 0);
    EXPECT_EQ(prefs->GetInt("levelup", 1), c.won ? 2 : 1);
    EXPECT_GE(manager->enemiesAlive, 0);
    EXPECT_TRUE(manager->MatchEnded());
  }
}

TEST_F(GameManagerTest, ADeathBeforeTheCountdownEndsDecidesTheMatchAndItNeverStarts) {
  config.lineUps = {LineUp(1, {100})};
  Load();
  // Halfway through the second number: 3 and 2 have ticked and 1 has not.
  engine.RunSeconds(1.5);
  KillAllEnemies();
  // Covers both what was left of the countdown and the three-second wait, so a countdown still
  // running would have started the match and ticked again.
  engine.RunSeconds(5.0);
  EXPECT_TRUE(Active("PanelWin"));
  EXPECT_FALSE(manager->gameStarted);
  EXPECT_FALSE(Active("Music"));
  for (auto* c : S().FindAll<RagdollRigidbodyController>()) EXPECT_FALSE(c->gameStarted);
  EXPECT_EQ(Ticks(), 2);  // "3" and "2"; the countdown stopped with the match
}

// --- Rewards --------------------------------------------------------------------------------------

TEST_F(GameManagerTest, TheRewardIsTheConfiguredMoneyRoundedHalfToEven) {
  struct Case {
    float moneyaddWin;
    std::int32_t reward;
  };
  // A half goes to the even neighbour: 50.5 gives 50, 51.5 gives 52, and both -1.5 and -2.5 give
  // -2. These halves are exact in a float, so no representation error decides them.
  for (const Case& c : {Case{50.5f, 50}, Case{51.5f, 52}, Case{0.5f, 0}, Case{1.5f, 2}, Case{2.5f, 2}, Case{99.4f, 99},
                        Case{99.6f, 100}, Case{-1.5f, -2}, Case{-2.5f, -2}, Case{0.0f, 0}}) {
    SCOPED_TRACE(c.moneyaddWin);
    prefs->DeleteAll();
    config.moneyaddWin = c.moneyaddWin;
    config.lineUps = {LineUp(1, {100})};
    Load();
    RunCountdown();
    KillAllEnemies();
    engine.RunSeconds(3.05);
    EXPECT_EQ(manager->winReward, c.reward);
    // The plus sign is always put in front, so a negative reward of -2 reads "+-2".
    EXPECT_EQ(Text("MoneyTextWin"), "+" + std::to_string(c.reward));
    // The default of -999 equals none of the expected rewards, so a key that was never written
    // fails the check, also where the reward is 0.
    EXPECT_EQ(prefs->GetInt("money", -999), c.reward);
  }
}

TEST_F(GameManagerTest, AWatchedAdvertisementPaysTheRewardOnceMore) {
  prefs->SetInt("money", 200, true);
  // The rounded reward is paid twice: 50.5 becomes 50 and then 100. Doubling before rounding would
  // give 101, so this value tells the two apart.
  config.moneyaddWin = 50.5f;
  config.lineUps = {LineUp(1, {100})};
  Load();
  RunCountdown();
  KillAllEnemies();
  engine.RunSeconds(3.05);
  EXPECT_EQ(prefs->GetInt("money", -1), 250);
  manager->OnDoubleRewardButton();
  EXPECT_EQ(ads->Requests(), 1);
  // Pressing the button only asks for the advertisement; the money moves when the service calls
  // back.
  EXPECT_EQ(prefs->GetInt("money", -1), 250);  // nothing until the advertisement pays
  ads->Reward();
  EXPECT_TRUE(manager->doubleRewardGiven);
  EXPECT_EQ(Text("MoneyTextWin"), "+100");
  EXPECT_EQ(prefs->GetInt("money", -1), 300);
  EXPECT_FALSE(Active("DoubleRewardButton"));
  // Pressed again, or a second grant arriving: nothing more.
  manager->OnDoubleRewardButton();
  EXPECT_EQ(ads->Requests(), 1);
  // Calls the grant directly, as a repeated callback would. The flag that the reward was given has
  // to stop it, since no button press is involved.
  manager->OnRewardedDouble();
  EXPECT_EQ(prefs->GetInt("money", -1), 300);
  EXPECT_EQ(Text("MoneyTextWin"), "+100");
}

TEST_F(GameManagerTest, ARefusedAdvertisementChangesNothingAndTheButtonStays) {
  prefs->SetInt("money", 200, true);
  config.lineUps = {LineUp(1, {100})};
  Load();
  RunCountdown();
  KillAllEnemies();
  engine.RunSeconds(3.05);
  manager->OnDoubleRewardButton();
  ads->CloseLatest();  // closed early: the platform never calls back
  // Time is allowed to pass so that a payment made on a timer, without the callback, would show.
  engine.RunSeconds(2);
  EXPECT_FALSE(manager->doubleRewardGiven);
  EXPECT_TRUE(Active("DoubleRewardButton"));
  EXPECT_EQ(prefs->GetInt("money", -1), 300);
  EXPECT_EQ(Text("MoneyTextWin"), "+100");
  // The player may try again.
  manager->OnDoubleRewardButton();
  // An unanswered request must not block the next one; only a paid reward ends the asking.
  EXPECT_EQ(ads->Requests(), 2);
}

TEST_F(GameManagerTest, ARewardThatArrivesAfterTheSceneIsGoneIsDropped) {
  config.lineUps = {LineUp(1, {100})};
  // An empty scene is enough, as the test only needs somewhere to go so that the level is
  // unloaded.
  engine.Scenes().Register("Menu", [](Scene&) {});
  Load();
  RunCountdown();
  KillAllEnemies();
  engine.RunSeconds(3.05);
  manager->OnDoubleRewardButton();
  // The manager goes with its scene, so from here on the test reads the saved keys and no longer
  // uses the pointer.
  engine.Scenes().LoadNow("Menu");
  ads->Reward();
  // The 100 is the win's own reward, paid before the scene changed. The late callback must find
  // its receiver gone and add nothing.
  EXPECT_EQ(prefs->GetInt("money", -1), 100);
}

TEST_F(GameManagerTest, WithoutAnAdvertisementServiceTheMatchStillEnds) {
  // Removed before Load, so the manager never meets the service, neither when the panel opens nor
  // when the button is pressed.
  engine.GetServices().Remove<AdService>();
  config.lineUps = {LineUp(1, {100})};
  Load();
  RunCountdown();
  KillAllEnemies();
  engine.RunSeconds(3.05);
  EXPECT_TRUE(Active("PanelWin"));
  manager->OnDoubleRewardButton();
  // With nobody to show the advertisement the press grants nothing, and the win's own 100 is all
  // that is saved.
  EXPECT_FALSE(manager->doubleRewardGiven);
  EXPECT_EQ(prefs->GetInt("money", -1), 100);
}

TEST_F(GameManagerTest, PlayerDamageAddsWholePointsWithTheFractionDropped) {
  Load();
  // Each call drops its own fraction: 7 + 0 + 10 + 2 makes 19, while the exact sum of 21.39 would
  // give 21.
  for (float v : {7.5f, 0.9f, 10.0f, 2.99f}) manager->AddPlayerDamage(v);
  EXPECT_EQ(manager->playerDamage, 19);
}

TEST_F(GameManagerTest, DescribeReportsTheMatchFields) {
  config.lineUps = {LineUp(1, {100, 100})};
  prefs->SetInt("money", 42, true);
  Load();
  RunCountdown();
  engine.RunSeconds(2);
  manager->AddPlayerDamage(12);
  nlohmann::json out;
  manager->Describe(out);
  EXPECT_EQ(out["enemiesAlive"], 2);
  EXPECT_EQ(out["playerDamage"], 12);
  EXPECT_EQ(out["gameStarted"], true);
  EXPECT_EQ(out["countdownFinished"], true);
  EXPECT_EQ(out["money"], 42);
  // The reward is filled in only by a win, so a running match reports 0.
  EXPECT_EQ(out["winReward"], 0);
  EXPECT_EQ(out["doubleRewardGiven"], false);
  // The frame that ends the countdown may step past zero, so the timer can rest slightly below it
  // and is not compared with 0 exactly.
  EXPECT_LE(out["timer"].get<float>(), 0.0f);
  // The tolerance of 0.05 seconds is three frames.
  EXPECT_NEAR(out["gameSeconds"].get<float>(), 2.0f, 0.05f);
}

}  // namespace
}  // namespace rb::test
