/*
 * Hooks match recording and playback into an engine, then plays recordings back in two ways.
 * InstallReplays has to run first, because the other two functions look the player up in the
 * engine and fail without it. StartWatching returns as soon as playback has started, while
 * RunReplayHeadless steps the player itself until the replay ends. Both read files against the
 * same build id that the recorder is configured with.
 */
#include "content/GameReplays.h"

#include <fmt/format.h>
#include <cstdio>

#include "content/AutoplayBot.h"
#include "content/GameScenes.h"
#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "match/GameManager.h"
#include "platform/PrefsStore.h"
#include "replay/ReplayFile.h"
#include "replay/ReplayPlayer.h"
#include "replay/ReplayRecorder.h"

namespace rb {

void InstallReplays(Engine& engine) {
  ReplayRecorderConfig config;
  config.build = ReplayBuildId();
  // An in-memory store has no folder on disk to sit beside, so config.folder keeps its default
  // then. With a store file at DIR/FILE the recordings go to DIR/replays.
  if (const PrefsStore* store = engine.Service<PrefsStore>(); store && !store->InMemory())
    config.folder = store->FilePath().parent_path() / "replays";
  config.isMatch = [](const Scene& scene) { return scene.Name() != kMenuScene; };
  config.botPlaying = [&engine] {
    AutoplayBot* bot = AutoplayBot::Find(engine);
    return bot && bot->Enabled();
  };
  // Reads the outcome off the panel on screen, win before loss; an empty string means there is no
  // manager or neither panel is showing.
  config.result = [](const Scene& scene) -> std::string {
    const GameManager* manager = scene.FindFirst<GameManager>();
    if (!manager) return "";
    if (const SceneObject* win = manager->panelWin.Get(); win && win->ActiveInHierarchy()) return "win";
    if (const SceneObject* lose = manager->panelLose.Get(); lose && lose->ActiveInHierarchy()) return "loss";
    return "";
  };
  ReplayRecorder::Install(engine, std::move(config));
  ReplayPlayer& player = ReplayPlayer::Install(engine);
  // The bot's presses are in the replay already: it must not play a second time.
  auto botWasOn = std::make_shared<bool>(false);
  // Both calls share botWasOn, so the end of playback gives the bot back the state it had before,
  // on or off.
  player.onPlaying = [&engine, botWasOn](bool playing) {
    AutoplayBot* bot = AutoplayBot::Find(engine);
    if (!bot) return;
    if (playing) {
      *botWasOn = bot->Enabled();
      bot->SetEnabled(false);
    } else {
      bot->SetEnabled(*botWasOn);
    }
  };
}

bool StartWatching(Engine& engine, const std::filesystem::path& file, std::string& error) {
  ReplayPlayer* player = ReplayPlayer::Find(engine);
  if (!player) {
    error = "replays are not set up";
    return false;
  }
  std::shared_ptr<const Replay> replay;
  if (file.empty()) {
    ReplayRecorder* recorder = ReplayRecorder::Find(engine);
    // A recording still running is closed first so that it can be played; otherwise the last
    // finished one is used. A null from either ends in the error below.
    if (recorder) replay = recorder->Recording() ? recorder->FinishNow() : recorder->Last();
    if (!replay) {
      error = "no match has been recorded yet";
      return false;
    }
  } else {
    auto read = std::make_shared<Replay>();
    ReplayReadResult result = ReplayFile::Read(file, ReplayBuildId(), *read);
    if (!result.ok()) {
      error = result.error;
      return false;
    }
    replay = std::move(read);
  }
  if (!player->Start(replay, error)) return false;
  engine.GetLog().Info(fmt::format("replay: watching \"{}\" ({:.0f} s){}", replay->scene, replay->Seconds(),
                                   file.empty() ? std::string() : " from " + file.string()));
  return true;
}

int RunReplayHeadless(Engine& engine, const std::string& file, bool verify,
                      std::function<void(const std::string&)> print) {
  if (!print) print = [](const std::string& line) { std::printf("%s\n", line.c_str()); };
  auto replay = std::make_shared<Replay>();
  ReplayReadResult read = ReplayFile::Read(file, ReplayBuildId(), *replay);
  if (!read.ok()) {
    print("ragbrawl: " + read.error);
    return kReplayUnreadable;
  }
  ReplayPlayer* player = ReplayPlayer::Find(engine);
  std::string error;
  if (!player || !player->Start(replay, error)) {
    print("ragbrawl: '" + file + "': cannot play the replay: " + error);
    return kReplayUnreadable;
  }
  // A quit request ends the loop early, so the figures below then cover only the frames played so
  // far.
  while (player->Step() && !engine.QuitRequested()) {
  }
  // The result and the figures are taken before Stop, while the player still holds this playback.
  ReplayCheck check = player->Check();
  const std::size_t frames = player->FrameIndex();
  const double seconds = player->Elapsed();
  player->Stop();
  if (verify) {
    print(fmt::format("ragbrawl: '{}': {} ({} frames, {:.1f} s of \"{}\", {} hashes)", file, check.Describe(), frames,
                      seconds, replay->scene, replay->hashes.size() + 1));
    return check.reproduced ? kReplayReproduces : kReplayDiverges;
  }
  print(fmt::format("ragbrawl: played '{}' ({} frames, {:.1f} s of \"{}\")", file, frames, seconds, replay->scene));
  engine.Scenes().LoadNow(kMenuScene);
  return 0;
}

}  // namespace rb
