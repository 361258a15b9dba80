// ReplayPlayer: plays a Replay in an engine, frame by frame, exactly as it was recorded.
//
// Start swaps in what the match started with: an in-memory copy of the recorded store (so watching
// never pays money, points or unlocks), the device and advertisement settings, then loads the scene
// and, at the same point of the load as the recorder took them, puts back the generator, the clocks
// and the input state. Each Step feeds one frame's input and console lines and runs the frame with its
// recorded frame time. While it plays, the window's input reaches `Controls()` instead of the game.
// Stop unloads the replay's scene and gives everything back.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/EngineModule.h"
#include "engine/input/Input.h"
#include "replay/Replay.h"

namespace rb {

class Engine;
class PrefsStore;

struct ReplayCheck {
  bool reproduced = true;
  int firstSecond = -1;  // the first second whose hash differs; -1 when only the end differs
  bool endDiffers = false;
  std::string Describe() const;
};

class ReplayPlayer : public EngineModule {
 public:
  // Added ahead of the Input module; found as a service.
  static ReplayPlayer& Install(Engine& engine);
  static ReplayPlayer* Find(Engine& engine);

  explicit ReplayPlayer(Engine& engine);

  // Told when playing starts (true) and stops (false): the game switches its bot off meanwhile.
  std::function<void(bool playing)> onPlaying;

  bool Start(std::shared_ptr<const Replay> replay, std::string& error);
  // Plays the next frame. False when there is none left (or nothing plays).
  bool Step();
  // Plays from the start again up to `frame` as fast as the machine allows (jumping back).
  bool Restart(std::size_t frame, std::string& error);
  void Stop();

  bool Playing() const { return replay != nullptr; }
  bool Finished() const { return replay && next >= replay->frames.size(); }
  std::size_t FrameIndex() const { return next; }
  std::size_t FrameCount() const { return replay ? replay->frames.size() : 0; }
  double Elapsed() const { return elapsed; }  // replay seconds played (real time of the recording)
  const Replay* Current() const { return replay.get(); }
  std::shared_ptr<const Replay> Shared() const { return replay; }
  // The frame index that starts `seconds` into the replay (clamped).
  std::size_t FrameAt(double seconds) const;

  // A button asks to watch; the window's frame loop takes the request between frames. With no file,
  // the match being played: its recording ends there.
  // `killCam`: only the final blow, slowed down.
  void RequestWatch(std::filesystem::path file = {}, bool killCam = false) {
    request = std::move(file);
    requestKillCam = killCam;
  }
  std::optional<std::filesystem::path> TakeRequest() { return std::exchange(request, std::nullopt); }
  bool HasRequest() const { return request.has_value(); }
  bool RequestIsKillCam() const { return requestKillCam; }

  // Compares what played against the recording; complete only once Finished.
  ReplayCheck Check() const;

  // The window's input while a replay plays: the replay's own controls read it.
  Input& Controls() { return controls; }

  void BeginFrame(Engine& engine) override;
  void Render(Engine& engine) override;

 private:
  void OnLoaded();
  void Restore();

  Engine& engine;
  std::shared_ptr<const Replay> replay;
  std::size_t next = 0;
  bool inFrame = false;
  bool applyOnLoad = false;
  double elapsed = 0.0;
  double startGameTime = 0.0;
  int lastSecond = -1;
  std::vector<ReplayHash> hashes;
  std::optional<std::uint64_t> finalHash;
  Input controls;
  std::optional<std::filesystem::path> request;
  bool requestKillCam = false;

  // What the live game had before the replay started.
  struct Live {
    std::shared_ptr<PrefsStore> store;
    bool mobile = false;
    int adPolicy = -1;
    int interstitial = -1;
    int rewarded = -1;
    double interstitialCooldown = 0.0;  // the advertisements' cap, as the live game had it
    std::optional<double> lastInterstitialShown;
    Random::State random;
    Time::State time;
    nlohmann::json input;
  };
  std::optional<Live> live;
};

}  // namespace rb
