// Whole matches recorded and played again: every arena with every weapon reproduces bit for bit, a
// changed input is caught at its second, and watching a won match pays nothing into the saves.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "content/AutoplayBot.h"
#include "content/GameReplays.h"
#include "content/HeadlessGame.h"
#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "match/GameManager.h"
#include "platform/PrefsStore.h"
#include "platform/SimulatedAdService.h"
#include "platform/TempDir.h"
#include "replay/ReplayFile.h"
#include "replay/ReplayPlayer.h"
#include "replay/ReplayRecorder.h"
#include "replay/ReplayViewer.h"

namespace rb {
namespace {

constexpr double kFrame = 1.0 / 60.0;

std::unique_ptr<Engine> MakeGame(const std::optional<std::filesystem::path>& dataDir = std::nullopt,
                                 const std::string& ads = "instant") {
  EngineConfig c;
  c.logToStderr = false;
  auto engine = std::make_unique<Engine>(c);
  HeadlessGameOptions options;
  options.assets = RB_ASSETS_DIR;
  options.soundBank = RB_SOUNDBANK_DIR;
  options.platform.inMemoryPrefs = !dataDir;
  options.platform.dataDir = dataDir;
  options.platform.ads = ads;
  std::string error;
  EXPECT_TRUE(InstallHeadlessGame(*engine, options, error)) << error;
  InstallReplays(*engine);
  return engine;
}

// The bot plays one match of `scene` and restarts it from the panel, which ends the recording.
std::shared_ptr<const Replay> RecordBotMatch(Engine& engine, const std::string& scene, const std::string& weapon,
                                             std::uint64_t seed) {
  ReplayRecorder& recorder = *ReplayRecorder::Find(engine);
  std::shared_ptr<const Replay> before = recorder.Last();
  if (!weapon.empty()) engine.Service<PrefsStore>()->SetString("selected_weapon", weapon, true);
  engine.GetRandom().Seed(seed);
  AutoplayBot& bot = AutoplayBot::Of(engine);
  bot.stayOnScene = true;
  bot.SetEnabled(true);
  engine.Scenes().LoadNow(scene);
  for (int i = 0; i < 60 * 400 && recorder.Last() == before; ++i) engine.RunFrame(kFrame);
  std::shared_ptr<const Replay> played = recorder.Last() == before ? nullptr : recorder.Last();
  bot.SetEnabled(false);
  engine.Scenes().LoadNow("Menu");
  return played;
}

ReplayCheck PlayThrough(Engine& engine, std::shared_ptr<const Replay> replay) {
  ReplayPlayer& player = *ReplayPlayer::Find(engine);
  std::string error;
  EXPECT_TRUE(player.Start(replay, error)) << error;
  while (player.Step()) {
  }
  EXPECT_TRUE(player.Finished());
  ReplayCheck check = player.Check();
  player.Stop();
  return check;
}

TEST(ReplayMatchTest, EveryArenaWithEveryWeaponReplaysBitForBit) {
  auto recording = MakeGame();
  auto watching = MakeGame();  // a fresh game: nothing but the file carries the match over
  std::uint64_t seed = 11;
  for (const char* scene : {"Game", "Game 2", "Game 3", "Game 4"}) {
    for (const char* weapon : {"hands", "sword", "axe", "mace", "pitchforks"}) {
      SCOPED_TRACE(std::string(scene) + " with " + weapon);
      std::shared_ptr<const Replay> replay = RecordBotMatch(*recording, scene, weapon, seed++);
      ASSERT_NE(replay, nullptr);
      EXPECT_TRUE(replay->result == "win" || replay->result == "loss")
          << replay->result << " frames " << replay->frames.size() << " hashes " << replay->hashes.size();
      EXPECT_TRUE(replay->platform.value("bot", false));
      // Through the file format, as a player's replay goes.
      Replay copy;
      ASSERT_TRUE(ReplayFile::Decode(ReplayFile::Encode(*replay), ReplayBuildId(), copy).ok());
      ReplayCheck check = PlayThrough(*watching, std::make_shared<Replay>(std::move(copy)));
      EXPECT_TRUE(check.reproduced) << check.Describe();
    }
  }
}

TEST(ReplayMatchTest, AChangedInputIsCaughtAtItsSecond) {
  auto game = MakeGame();
  std::shared_ptr<const Replay> replay = RecordBotMatch(*game, "Game 2", "sword", 5);
  ASSERT_NE(replay, nullptr);
  ASSERT_GT(replay->frames.size(), 700u);
  auto changed = std::make_shared<Replay>(*replay);
  // A shove of the stick for a quarter second, ten frames before the ninth second.
  std::size_t at = 0;
  for (double t = 0; t < 9.0 - 10 * kFrame; t += changed->frames[at++].realDelta) {
  }
  changed->frames[at].events.push_back(InputEvent::StickTo(0, {1.0f, 1.0f}));
  changed->frames[at + 15].events.push_back(InputEvent::StickTo(0, {0.0f, 0.0f}));
  ReplayCheck check = PlayThrough(*game, changed);
  EXPECT_FALSE(check.reproduced);
  EXPECT_EQ(check.firstSecond, 9) << check.Describe();
  // The untouched one still plays true in the same game afterwards.
  EXPECT_TRUE(PlayThrough(*game, replay).reproduced);
}

// A console line between frames (a script's, a tester's) draws from the generator as it runs: a hit's
// sound, a death's fall. The replay runs it again from the same generator, so what follows still matches.
TEST(ReplayMatchTest, ConsoleLinesBetweenFramesReplayWithWhatTheyDrew) {
  auto game = MakeGame();
  ReplayRecorder& recorder = *ReplayRecorder::Find(*game);
  game->GetRandom().Seed(8);
  game->Scenes().LoadNow("Game 3");
  game->RunSeconds(4.5);
  ASSERT_TRUE(game->GetConsole().Execute("damage Player 30").ok);
  game->RunSeconds(1.0);
  ASSERT_TRUE(game->GetConsole().Execute("damage Ai 1000").ok);
  game->RunSeconds(2.0);
  game->Scenes().LoadNow("Menu");
  std::shared_ptr<const Replay> replay = recorder.Last();
  ASSERT_NE(replay, nullptr);
  std::size_t lines = 0;
  for (const ReplayFrame& f : replay->frames) lines += f.commands.size();
  EXPECT_EQ(lines, 2u);
  ReplayCheck check = PlayThrough(*game, replay);
  EXPECT_TRUE(check.reproduced) << check.Describe();
}

std::string FileBytes(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(ReplayMatchTest, WatchingAWonMatchPaysNothingIntoTheSaves) {
  rb::testing::TempDir dir;  // its own folder: suites run side by side on one machine
  auto game = MakeGame(dir.Path());
  std::shared_ptr<const Replay> replay;
  // The bot wins about one sword match in five at the first levels: any change to the physics moves
  // which seeds those are, so the search reaches far enough not to come up empty by chance.
  for (std::uint64_t seed = 1; seed < 40 && (!replay || replay->result != "win"); ++seed)
    replay = RecordBotMatch(*game, "Game", "sword", seed);
  ASSERT_NE(replay, nullptr);
  ASSERT_EQ(replay->result, "win");
  ASSERT_FALSE(ReplayRecorder::Find(*game)->LastFile().empty());
  EXPECT_TRUE(std::filesystem::exists(ReplayRecorder::Find(*game)->LastFile()));

  PrefsStore* saves = game->Service<PrefsStore>();
  const nlohmann::json before = saves->Snapshot();
  const std::string fileBefore = FileBytes(saves->FilePath());
  const int writesBefore = saves->WriteCount();
  const auto replaysBefore = ReplayRecorder::Find(*game)->Library()->List().size();

  ReplayPlayer& player = *ReplayPlayer::Find(*game);
  std::string error;
  ASSERT_TRUE(player.Start(replay, error)) << error;
  while (player.Step()) {
  }
  // The replay's own store did get the win, as the match did.
  const PrefsStore* watched = game->Service<PrefsStore>();
  EXPECT_NE(watched, saves);
  const int startMoney = replay->prefs.contains("money") ? replay->prefs["money"]["int"].get<int>() : 0;
  EXPECT_GT(watched->GetInt("money", 0), startMoney);
  EXPECT_TRUE(player.Check().reproduced) << player.Check().Describe();
  player.Stop();

  EXPECT_EQ(game->Service<PrefsStore>(), saves);
  EXPECT_EQ(saves->Snapshot(), before);
  EXPECT_EQ(saves->WriteCount(), writesBefore);
  EXPECT_EQ(FileBytes(saves->FilePath()), fileBefore);
  // Watching records nothing either.
  EXPECT_EQ(ReplayRecorder::Find(*game)->Library()->List().size(), replaysBefore);
  game.reset();
}

}  // namespace
}  // namespace rb

namespace rb {
namespace {

// The viewer's controls change only how the replay is shown: slowed, paused, stepped, sent back ten
// seconds (a fast replay from the start) and watched through the free camera, it still ends exactly
// as the match did.
TEST(ReplayViewerTest, SlowMotionPausesJumpsAndTheFreeCameraLeaveTheMatchAsItWas) {
  auto game = MakeGame();
  std::shared_ptr<const Replay> replay = RecordBotMatch(*game, "Game 4", "axe", 21);
  ASSERT_NE(replay, nullptr);
  ReplayPlayer& player = *ReplayPlayer::Find(*game);
  std::string error;
  ASSERT_TRUE(player.Start(replay, error)) << error;
  ReplayViewer viewer(*game, player, nullptr, nullptr);

  viewer.SetSpeedIndex(0);  // a quarter of the speed: one recorded frame every fourth pass
  for (int i = 0; i < 40; ++i) viewer.Frame(kFrame);
  EXPECT_EQ(player.FrameIndex(), 10u);
  viewer.SetPaused(true);
  for (int i = 0; i < 10; ++i) viewer.Frame(kFrame);
  EXPECT_EQ(player.FrameIndex(), 10u);
  viewer.StepOneFrame();
  EXPECT_EQ(player.FrameIndex(), 11u);

  viewer.SetPaused(false);
  viewer.SetSpeedIndex(3);
  viewer.SetCameraMode(ReplayViewer::CameraMode::Orbit);
  viewer.NextTarget();
  viewer.SetFieldOfView(35.0f);
  while (player.Elapsed() < 14.0 && !player.Finished()) viewer.Frame(kFrame);
  ASSERT_NE(game->CurrentScene()->Find("ReplayCamera"), nullptr);
  const double before = player.Elapsed();
  viewer.JumpBack();
  EXPECT_NEAR(player.Elapsed(), before - ReplayViewer::kJumpBack, 0.05);
  viewer.SetCameraMode(ReplayViewer::CameraMode::Fly);
  while (!player.Finished()) viewer.Frame(kFrame);
  EXPECT_TRUE(player.Check().reproduced) << player.Check().Describe();
  for (int i = 0; i < 200 && !viewer.Done(); ++i) viewer.Frame(kFrame);
  EXPECT_TRUE(viewer.Done());  // the end holds a moment, then the viewer is done
  player.Stop();
}

}  // namespace
}  // namespace rb

namespace rb {
namespace {

// The kill-cam finds the final blow, goes back two and a half seconds and plays to a second and a half
// past it at a quarter of the speed, then is done.
TEST(ReplayViewerTest, TheKillCamShowsTheFinalBlowSlowly) {
  auto game = MakeGame();
  std::shared_ptr<const Replay> replay = RecordBotMatch(*game, "Game", "sword", 3);
  ASSERT_NE(replay, nullptr);
  ReplayPlayer& player = *ReplayPlayer::Find(*game);
  std::string error;
  ASSERT_TRUE(player.Start(replay, error)) << error;
  ReplayViewer viewer(*game, player, nullptr, nullptr);
  Ref<GameManager> match = game->CurrentScene()->FindFirst<GameManager>();
  ASSERT_TRUE(viewer.KillCamAt([&match] { return match && match->MatchEnded(); }));
  const double start = player.Elapsed();
  EXPECT_EQ(viewer.Speed(), 0.25);
  EXPECT_EQ(viewer.Mode(), ReplayViewer::CameraMode::Orbit);
  int passes = 0;
  for (; passes < 2000 && !viewer.Done(); ++passes) viewer.Frame(kFrame);
  EXPECT_TRUE(viewer.Done());
  EXPECT_NEAR(player.Elapsed() - start, 4.0, 0.05);  // 2.5 s before the blow to 1.5 s after
  EXPECT_GT(passes, 4 * 60 * 4 - 10);                // at a quarter of the speed
  EXPECT_FALSE(player.Finished() && player.Elapsed() - start < 3.9);
  player.Stop();
}

}  // namespace
}  // namespace rb

namespace rb {
namespace {

// A match starts from the same state whatever the process ran before it: the second match played in
// one game reproduces in a fresh game, which never saw the first. Between them the first match's
// interstitial (shown for its full length) caps the second's, which a fresh game must know to leave it
// out too rather than hold the game for it.
TEST(ReplayMatchTest, ALaterMatchInTheProcessReplaysInAFreshGame) {
  auto recording = MakeGame(std::nullopt, "fill");
  AutoplayOptions autoplay;
  autoplay.matches = 2;
  autoplay.seed = 5;
  autoplay.scene = "Game 2";
  autoplay.stayOnScene = true;
  autoplay.print = [](const std::string&) {};
  RunAutoplay(*recording, autoplay);
  std::shared_ptr<const Replay> second = ReplayRecorder::Find(*recording)->FinishNow();
  ASSERT_NE(second, nullptr);
  ASSERT_TRUE(second->platform.contains("lastInterstitialShown"));
  Replay copy;  // through the file, as the command line's check reads it
  ASSERT_TRUE(ReplayFile::Decode(ReplayFile::Encode(*second), ReplayBuildId(), copy).ok());
  auto fresh = MakeGame(std::nullopt, "fill");
  ReplayCheck check = PlayThrough(*fresh, std::make_shared<Replay>(std::move(copy)));
  EXPECT_TRUE(check.reproduced) << check.Describe();
  // Watching leaves the fresh game's own cap as it was: nothing shown there yet.
  EXPECT_FALSE(fresh->Service<SimulatedAdService>()->LastInterstitialShown().has_value());
}

}  // namespace
}  // namespace rb
