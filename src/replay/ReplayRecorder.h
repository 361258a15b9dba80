// ReplayRecorder: records every match from its scene's load to its unload (an engine module that runs
// after Input, so it sees each frame's applied input). A finished recording goes into the library, when
// there is one, and stays in memory as the last replay ("Watch replay" on the end panels).
//
// Cost per frame: a few vector moves when nothing happens; the state hash once a game second.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/EngineModule.h"
#include "replay/Replay.h"
#include "replay/ReplayLibrary.h"

namespace rb {

class Engine;
class Scene;

struct ReplayRecorderConfig {
  std::string build;                                // ReplayBuildId() in the game
  std::optional<std::filesystem::path> folder;      // the replays/ folder; none keeps recordings in memory only
  std::function<bool(const Scene&)> isMatch;        // which scenes record; every one but "Menu" when empty
  std::function<bool()> botPlaying;                 // whether the autoplay bot holds the player's side
  std::function<std::string(const Scene&)> result;  // "win", "loss" or "" as the scene ends
  double maxSeconds = 2 * 60 * 60;                  // of real time: a forgotten game does not grow a recording for ever
};

class ReplayRecorder : public EngineModule {
 public:
  // Added to the engine after its Input module, and found as a service.
  static ReplayRecorder& Install(Engine& engine, ReplayRecorderConfig config);
  static ReplayRecorder* Find(Engine& engine);

  ReplayRecorder(Engine& engine, ReplayRecorderConfig config);
  ~ReplayRecorder() override;

  void BeginFrame(Engine& engine) override;
  void Render(Engine& engine) override;
  void EndFrame(Engine& engine) override;

  bool Recording() const { return current != nullptr; }
  // While a replay plays nothing records (a replay of a replay would only repeat it).
  void SetPaused(bool paused) { this->paused = paused; }
  bool Paused() const { return paused; }
  // Ends the running recording now, scene and all as they stand, and files it. Null when none runs.
  std::shared_ptr<const Replay> FinishNow();

  // "Keep replay": the running recording is filed as kept when it ends (or the last one, now).
  void KeepCurrent();
  bool KeepingCurrent() const { return keepCurrent; }

  std::shared_ptr<const Replay> Last() const { return last; }
  const std::filesystem::path& LastFile() const { return lastFile; }
  ReplayLibrary* Library() { return library ? &*library : nullptr; }
  const std::string& Build() const { return config.build; }

  // Console words that are recorded but not run again when the replay plays.
  static bool MarksOnly(std::string_view word);

 private:
  void Start(Scene& scene);
  void Finish(Scene& scene);
  void OnCommand(std::string_view word, std::string_view line);

  Engine& engine;
  ReplayRecorderConfig config;
  std::optional<ReplayLibrary> library;
  std::unique_ptr<Replay> current;
  Scene* scene = nullptr;
  std::shared_ptr<const Replay> last;
  std::filesystem::path lastFile;
  std::vector<ReplayCommand> pendingCommands;  // run before this frame's record was made
  Random::State lastRandom;
  std::optional<Random::State> randomAtFirstLine;  // before a line run inside this frame, ahead of the record
  std::int64_t endedFrame = -1;
  bool inFrame = false;
  bool paused = false;
  bool keepCurrent = false;
  double startGameTime = 0.0;
  double recordedSeconds = 0.0;
  int lastSecond = -1;
  int listener = 0;
};

}  // namespace rb
