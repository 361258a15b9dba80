/*
 * Turns a running match into a Replay. The scene's load callback snapshots the generator, clocks,
 * prefs, input and advertisement state; the unload callback adds the end hash and the result and
 * files it. In between, a frame passes BeginFrame, Render and EndFrame in that order, sharing
 * `current`, `inFrame` and `endedFrame`, and the console listener uses the same fields to decide
 * which frame a line belongs to. Without a `current`, lines and frames go unrecorded.
 */
#include "replay/ReplayRecorder.h"

#include <chrono>
#include <cmath>
#include <ctime>

#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "engine/input/Input.h"
#include "platform/DeviceInfo.h"
#include "platform/PrefsStore.h"
#include "platform/SimulatedAdService.h"
#include "replay/ReplayFile.h"
#include "replay/StateHash.h"

namespace rb {

namespace {

std::string LocalNow() {
  std::time_t t = std::time(nullptr);
  std::tm local{};
  localtime_r(&t, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return text;
}

}  // namespace

ReplayRecorder& ReplayRecorder::Install(Engine& engine, ReplayRecorderConfig config) {
  auto recorder = std::make_shared<ReplayRecorder>(engine, std::move(config));
  return engine.AddModule<ReplayRecorder>(recorder);
}

ReplayRecorder* ReplayRecorder::Find(Engine& engine) { return engine.Service<ReplayRecorder>(); }

ReplayRecorder::ReplayRecorder(Engine& e, ReplayRecorderConfig c) : engine(e), config(std::move(c)) {
  if (config.folder) library.emplace(*config.folder);
  // The scene manager lives as long as the engine, as does this module.
  engine.Scenes().OnLoaded([this](Scene& s) { Start(s); });
  engine.Scenes().OnUnloading([this](Scene& s) { Finish(s); });
  listener =
      engine.GetConsole().AddListener([this](std::string_view word, std::string_view line) { OnCommand(word, line); });
  // A scene that was loaded before this module was added has had its load callback already, so its
  // recording starts here.
  if (Scene* s = engine.CurrentScene()) Start(*s);
}

ReplayRecorder::~ReplayRecorder() { engine.GetConsole().RemoveListener(listener); }

bool ReplayRecorder::MarksOnly(std::string_view word) {
  return word == "autoplay" || word == "screenshot" || word == "quit" || word == "scene" || word == "help" ||
         word == "dump";
}

// While a match records, only the flag is set and Finish does the keeping. Afterwards the last
// saved file is kept at once and `lastFile` follows it to its new path; without a library or a
// saved file nothing happens.
void ReplayRecorder::KeepCurrent() {
  if (current) {
    keepCurrent = true;
    return;
  }
  if (!library || lastFile.empty()) return;
  std::string error;
  std::filesystem::path kept = library->Keep(lastFile, error);
  if (kept.empty())
    engine.GetLog().Warning("replay: " + error);
  else
    lastFile = kept;
}

void ReplayRecorder::Start(Scene& s) {
  current.reset();
  randomAtFirstLine.reset();
  keepCurrent = false;
  pendingCommands.clear();
  // Tested only at a load, after the old recording is dropped: pausing in the middle of a match
  // lets that recording run on to its end.
  if (paused) return;
  bool match = config.isMatch ? config.isMatch(s) : s.Name() != "Menu";
  if (!match) return;
  auto r = std::make_unique<Replay>();
  r->build = config.build;
  r->scene = s.Name();
  r->recordedAt = LocalNow();
  r->random = engine.GetRandom().GetState();
  r->time = engine.GetTime().GetState();
  if (const PrefsStore* store = engine.Service<PrefsStore>()) r->prefs = store->Snapshot();
  if (const Input* input = engine.Service<Input>()) r->input = input->SaveState();
  nlohmann::json platform = nlohmann::json::object();
  if (const DeviceInfo* device = engine.Service<DeviceInfo>()) platform["mobile"] = device->IsMobile();
  if (const SimulatedAdService* ads = engine.Service<SimulatedAdService>()) {
    platform["ads"] = AdPolicyName(ads->Policy());
    const AdScript& script = ads->Script();
    platform["interstitial"] = script.interstitial ? static_cast<int>(*script.interstitial) : -1;
    platform["rewarded"] = script.rewarded ? static_cast<int>(*script.rewarded) : -1;
    // The cap carries over from the matches before this one: whether this match's interstitial shows
    // (and holds the game) depends on it.
    platform["interstitialCooldown"] = ads->InterstitialCooldown();
    if (std::optional<double> shown = ads->LastInterstitialShown()) platform["lastInterstitialShown"] = *shown;
  }
  platform["bot"] = config.botPlaying && config.botPlaying();
  r->platform = std::move(platform);
  current = std::move(r);
  scene = &s;
  // The first BeginFrame compares with this, so draws made between the load and the first frame
  // show up as a reseed.
  lastRandom = current->random;
  endedFrame = engine.GetTime().FrameCount();
  inFrame = false;
  startGameTime = engine.GetTime().GameTime();
  recordedSeconds = 0.0;
  lastSecond = -1;
}

void ReplayRecorder::OnCommand(std::string_view word, std::string_view line) {
  if (!current) return;
  ReplayCommand c;
  c.line = std::string(line);
  // The count still equals the one noted by EndFrame (or Start) until the next frame advances it.
  // With `endedFrame` at 41, a line run at count 41 came between frames, one at 42 inside a frame.
  c.beforeFrame = engine.GetTime().FrameCount() == endedFrame;
  c.replayed = !MarksOnly(word);
  c.randomBefore = engine.GetRandom().GetState();
  // A line run inside the frame before its record was made draws from the generator as it runs; what
  // it draws is not a reseed from outside.
  if (!c.beforeFrame && !inFrame && !randomAtFirstLine) randomAtFirstLine = c.randomBefore;
  // Once BeginFrame has made the record, a line belongs to that frame; an earlier one waits for
  // the next BeginFrame to collect it.
  if (inFrame && !current->frames.empty())
    current->frames.back().commands.push_back(std::move(c));
  else
    pendingCommands.push_back(std::move(c));
}

void ReplayRecorder::BeginFrame(Engine& e) {
  if (!current) return;
  ReplayFrame f;
  f.realDelta = e.GetTime().RealDeltaTime();
  Random::State now = randomAtFirstLine.value_or(e.GetRandom().GetState());
  randomAtFirstLine.reset();
  // Equal states mean nothing touched the generator since EndFrame, so the frame needs no reseed
  // of its own.
  if (!(now == lastRandom)) f.reseed = now;
  if (const Input* input = e.Service<Input>()) {
    f.events = input->AppliedEvents();
    f.overrides = input->ActiveOverrides();
  }
  f.commands = std::move(pendingCommands);
  pendingCommands.clear();
  current->frames.push_back(std::move(f));
  inFrame = true;
  recordedSeconds += e.GetTime().RealDeltaTime();
}

void ReplayRecorder::Render(Engine& e) {
  if (!current || !inFrame) return;
  // The 1e-9 keeps rounding from holding back a second: 2.9999999999 counts as 3, not 2. As
  // `lastSecond` starts at -1, second 0 is hashed too, and a jump over several seconds gives a
  // single hash.
  int second = static_cast<int>(std::floor(e.GetTime().GameTime() - startGameTime + 1e-9));
  if (second > lastSecond) {
    current->hashes.push_back({second, HashMatchState(e, *scene)});
    lastSecond = second;
  }
}

void ReplayRecorder::EndFrame(Engine& e) {
  inFrame = false;
  endedFrame = e.GetTime().FrameCount();
  lastRandom = e.GetRandom().GetState();
  // A recording over either limit is discarded, not filed. Finish then finds no `current` and
  // leaves `last` as it was.
  if (current && (recordedSeconds > config.maxSeconds || current->frames.size() >= ReplayFile::kMaxFrames)) {
    e.GetLog().Warningf("replay: the recording of \"{}\" stopped after {:.0f} minutes", current->scene,
                        recordedSeconds / 60.0);
    current.reset();
  }
}

void ReplayRecorder::Finish(Scene& s) {
  if (!current || &s != scene) {
    current.reset();
    return;
  }
  // Moved out first, so that after FinishNow the scene's own unload finds no `current` and does
  // not file the match twice.
  std::unique_ptr<Replay> done = std::move(current);
  // Lines run after the last frame changed nothing the replay can show.
  pendingCommands.clear();
  done->finalHash = HashMatchState(engine, s);
  if (config.result) done->result = config.result(s);
  scene = nullptr;
  last = std::shared_ptr<const Replay>(std::move(done));
  // Cleared before saving: if the save fails, KeepCurrent must not take the previous match's file
  // for this one.
  lastFile.clear();
  if (library) {
    std::string error;
    lastFile = library->Save(*last, error);
    if (lastFile.empty()) {
      engine.GetLog().Warning("replay: not saved: " + error);
    } else {
      engine.GetLog().Info("replay: saved " + lastFile.string());
      if (keepCurrent) {
        std::filesystem::path kept = library->Keep(lastFile, error);
        if (!kept.empty()) lastFile = kept;
      }
    }
  }
  keepCurrent = false;
}

std::shared_ptr<const Replay> ReplayRecorder::FinishNow() {
  if (!current || !scene) return nullptr;
  Finish(*scene);
  return last;
}

}  // namespace rb
