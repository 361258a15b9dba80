/*
 * Plays a recorded match through the real engine and checks that it comes out the same. Start sets
 * the live game's state aside, puts the match's store, device and advertisements in place and
 * loads its scene; OnLoaded then sets the generator, clocks and input. Each Step runs one recorded
 * frame, and BeginFrame and Render do their part only while inFrame is set, that is, inside that
 * frame. Render and the last Step collect hashes, which Check compares with the recorded ones.
 * Stop unloads the scene and gives the live state back.
 */
#include "replay/ReplayPlayer.h"

#include <fmt/format.h>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "platform/DeviceInfo.h"
#include "platform/PrefsStore.h"
#include "platform/SimulatedAdService.h"
#include "replay/ReplayRecorder.h"
#include "replay/StateHash.h"

namespace rb {

std::string ReplayCheck::Describe() const {
  if (reproduced) return "the replay reproduces its match exactly";
  if (firstSecond >= 0) return fmt::format("the replay diverges at second {}", firstSecond);
  return "the replay diverges at its end (every second before it matched)";
}

ReplayPlayer& ReplayPlayer::Install(Engine& engine) {
  // A second call returns the player already there, so the engine does not get two.
  if (ReplayPlayer* p = Find(engine)) return *p;
  return engine.AddModule<ReplayPlayer>(std::make_shared<ReplayPlayer>(engine), true);
}

ReplayPlayer* ReplayPlayer::Find(Engine& engine) { return engine.Service<ReplayPlayer>(); }

ReplayPlayer::ReplayPlayer(Engine& e) : engine(e) {
  engine.Scenes().OnLoaded([this](Scene&) { OnLoaded(); });
}

// The early refusals leave a running replay alone. After them a running one is stopped first, so
// that what goes into live is the player's state and not the old replay's.
bool ReplayPlayer::Start(std::shared_ptr<const Replay> r, std::string& error) {
  if (!r) {
    error = "no replay to play";
    return false;
  }
  if (!engine.Scenes().Has(r->scene)) {
    error = "the replay's scene \"" + r->scene + "\" is not in this game";
    return false;
  }
  Input* input = engine.Service<Input>();
  if (!input) {
    error = "the engine has no input module";
    return false;
  }
  if (replay) Stop();
  // Take what the live game has, to give it back at the end.
  Live l;
  l.store = engine.GetServices().Shared<PrefsStore>();
  if (const DeviceInfo* device = engine.Service<DeviceInfo>()) l.mobile = device->IsMobile();
  if (const SimulatedAdService* ads = engine.Service<SimulatedAdService>()) {
    l.adPolicy = static_cast<int>(ads->Policy());
    l.interstitial = ads->Script().interstitial ? static_cast<int>(*ads->Script().interstitial) : -1;
    l.rewarded = ads->Script().rewarded ? static_cast<int>(*ads->Script().rewarded) : -1;
    l.interstitialCooldown = ads->InterstitialCooldown();
    l.lastInterstitialShown = ads->LastInterstitialShown();
  }
  l.random = engine.GetRandom().GetState();
  l.time = engine.GetTime().GetState();
  l.input = input->SaveState();
  live = std::move(l);

  // The match's own world: its store (in memory), device and advertisements.
  auto store = std::make_shared<PrefsStore>(engine.GetLog());
  for (const std::string& problem : store->LoadTyped(r->prefs)) engine.GetLog().Warning("replay: store: " + problem);
  engine.GetServices().Provide<PrefsStore>(store);
  const nlohmann::json& p = r->platform;
  if (DeviceInfo* device = engine.Service<DeviceInfo>(); device && p.contains("mobile") && p["mobile"].is_boolean())
    device->SetMobile(p["mobile"].get<bool>());
  if (SimulatedAdService* ads = engine.Service<SimulatedAdService>()) {
    AdPolicy policy;
    if (p.contains("ads") && p["ads"].is_string() && ParseAdPolicy(p["ads"].get<std::string>(), policy))
      ads->SetPolicy(policy);
    AdScript script;
    int i = p.value("interstitial", -1), w = p.value("rewarded", -1);
    // -1 stands for no scripted outcome; numbers outside the range tested are not cast and leave
    // the field unset.
    if (i >= 0 && i <= 1) script.interstitial = static_cast<AdScript::Interstitial>(i);
    if (w >= 0 && w <= 2) script.rewarded = static_cast<AdScript::Rewarded>(w);
    ads->SetScript(script);
    // The cap as the match found it; a replay without it started with none shown before.
    if (p.contains("interstitialCooldown") && p["interstitialCooldown"].is_number())
      ads->SetInterstitialCooldown(p["interstitialCooldown"].get<double>());
    std::optional<double> shown;
    if (p.contains("lastInterstitialShown") && p["lastInterstitialShown"].is_number())
      shown = p["lastInterstitialShown"].get<double>();
    ads->SetLastInterstitialShown(shown);
  }
  if (ReplayRecorder* recorder = ReplayRecorder::Find(engine)) recorder->SetPaused(true);
  if (onPlaying) onPlaying(true);

  // Set before the load, because OnLoaded needs it, and so does Stop if the load fails: without a
  // replay Stop returns at once and nothing would be restored.
  replay = std::move(r);
  next = 0;
  elapsed = 0.0;
  hashes.clear();
  finalHash.reset();
  lastSecond = -1;
  input->SetReplayFeed(true, &controls);
  // OnLoaded clears this flag, so finding it still set after LoadNow means that no scene was
  // loaded.
  applyOnLoad = true;
  engine.Scenes().LoadNow(replay->scene);
  if (applyOnLoad) {  // the load did not happen
    applyOnLoad = false;
    error = "the replay's scene \"" + replay->scene + "\" did not load";
    Stop();
    return false;
  }
  return true;
}

// Acts only on the load that Start asked for. The recorded state is the one at this moment, so
// whatever loading did to the generator and clocks is overwritten.
void ReplayPlayer::OnLoaded() {
  if (!applyOnLoad || !replay) return;
  applyOnLoad = false;
  engine.GetRandom().SetState(replay->random);
  engine.GetTime().SetState(replay->time);
  if (Input* input = engine.Service<Input>()) {
    std::string error;
    if (!input->LoadState(replay->input, error)) engine.GetLog().Warning("replay: " + error);
  }
  startGameTime = engine.GetTime().GameTime();
}

// The first frame that starts at or after the given time, or the frame count when the time is past
// the end. With frames of 0.5 s, both 0.6 and 1.0 give frame 2. The small tolerance absorbs
// rounding in the sum.
std::size_t ReplayPlayer::FrameAt(double seconds) const {
  if (!replay) return 0;
  double t = 0.0;
  for (std::size_t i = 0; i < replay->frames.size(); ++i) {
    if (t >= seconds - 1e-9) return i;
    t += replay->frames[i].realDelta;
  }
  return replay->frames.size();
}

bool ReplayPlayer::Step() {
  if (!replay || next >= replay->frames.size() || !engine.CurrentScene()) return false;
  const ReplayFrame& f = replay->frames[next];
  // Lines run between frames first, each from the generator it found; then the generator as the frame
  // found it (a reseed from outside, or where those lines left it).
  for (const ReplayCommand& c : f.commands) {
    if (!c.beforeFrame || !c.replayed) continue;
    if (c.randomBefore) engine.GetRandom().SetState(*c.randomBefore);
    engine.GetConsole().Execute(c.line);
  }
  if (f.reseed) engine.GetRandom().SetState(*f.reseed);
  inFrame = true;
  engine.RunFrame(f.realDelta);
  inFrame = false;
  elapsed += f.realDelta;
  // Moves on only after RunFrame, since BeginFrame reads frames[next] during it.
  ++next;
  if (next == replay->frames.size() && engine.CurrentScene())
    finalHash = HashMatchState(engine, *engine.CurrentScene());
  return true;
}

void ReplayPlayer::BeginFrame(Engine& e) {
  if (!inFrame || !replay) return;
  const ReplayFrame& f = replay->frames[next];
  Input* input = e.Service<Input>();
  if (input) {
    for (const InputEvent& ev : f.events) input->Feed(ev);
    for (const auto& [name, value] : f.overrides) input->FeedOverride(name, value);
  }
  for (const ReplayCommand& c : f.commands) {
    if (c.beforeFrame || !c.replayed) continue;
    if (c.randomBefore) e.GetRandom().SetState(*c.randomBefore);
    e.GetConsole().Execute(c.line);
  }
}

void ReplayPlayer::Render(Engine& e) {
  if (!inFrame || !replay) return;
  // The recording ended where the match left its scene; the replay stays in it until it is stopped.
  if (e.Scenes().HasPending()) e.Scenes().CancelPending();
  Scene* s = e.CurrentScene();
  if (!s) return;
  // Counts from the scene's load; the tolerance lets 2.9999999999 count as 3. Only the first frame
  // of a new second is hashed, and a frame that jumps from second 3 to 5 adds an entry for 5 and
  // none for 4.
  int second = static_cast<int>(std::floor(e.GetTime().GameTime() - startGameTime + 1e-9));
  if (second > lastSecond) {
    hashes.push_back({second, HashMatchState(e, *s)});
    lastSecond = second;
  }
}

// There is no stepping back: it starts the match over and runs every frame before the wanted one,
// so the cost grows with the position. The local pointer keeps the replay alive while Start stops
// it.
bool ReplayPlayer::Restart(std::size_t frame, std::string& error) {
  std::shared_ptr<const Replay> r = replay;
  if (!r) {
    error = "no replay plays";
    return false;
  }
  if (!Start(r, error)) return false;
  while (next < frame && Step()) {
  }
  return true;
}

// Must run before Stop, which drops the recording it compares with. A second that only one side
// has counts as a difference: recorded 0, 1, 2 against played 0, 1 gives firstSecond 2. A replay
// not played to its end has no final hash and so does not count as reproduced.
ReplayCheck ReplayPlayer::Check() const {
  ReplayCheck c;
  if (!replay) return c;
  std::size_t n = std::max(hashes.size(), replay->hashes.size());
  for (std::size_t i = 0; i < n; ++i) {
    bool have = i < hashes.size(), want = i < replay->hashes.size();
    if (have && want && hashes[i].second == replay->hashes[i].second && hashes[i].hash == replay->hashes[i].hash)
      continue;
    c.reproduced = false;
    c.firstSecond = want ? replay->hashes[i].second : hashes[i].second;
    if (have && want) c.firstSecond = std::min(hashes[i].second, replay->hashes[i].second);
    return c;
  }
  if (!finalHash || *finalHash != replay->finalHash) {
    c.reproduced = false;
    c.endDiffers = true;
  }
  return c;
}

// Does nothing when no replay is set. The player's former scene is not loaded again here.
void ReplayPlayer::Stop() {
  if (!replay) return;
  // The replay's scene goes while its own store is still in place: nothing it does on the way out
  // reaches the player's saves.
  engine.Scenes().Unload();
  Restore();
  replay.reset();
  next = 0;
}

// The counterpart of Start: what is replaced there has to be given back here. live is emptied
// last, because l refers into it.
void ReplayPlayer::Restore() {
  if (!live) return;
  Live& l = *live;
  if (l.store) engine.GetServices().Provide<PrefsStore>(l.store);
  if (DeviceInfo* device = engine.Service<DeviceInfo>()) device->SetMobile(l.mobile);
  if (SimulatedAdService* ads = engine.Service<SimulatedAdService>()) {
    if (l.adPolicy >= 0) ads->SetPolicy(static_cast<AdPolicy>(l.adPolicy));
    AdScript script;
    if (l.interstitial >= 0) script.interstitial = static_cast<AdScript::Interstitial>(l.interstitial);
    if (l.rewarded >= 0) script.rewarded = static_cast<AdScript::Rewarded>(l.rewarded);
    ads->SetScript(script);
    ads->SetInterstitialCooldown(l.interstitialCooldown);
    ads->SetLastInterstitialShown(l.lastInterstitialShown);
  }
  if (Input* input = engine.Service<Input>()) {
    input->SetReplayFeed(false);
    std::string error;
    input->LoadState(l.input, error);
  }
  engine.GetRandom().SetState(l.random);
  engine.GetTime().SetState(l.time);
  if (ReplayRecorder* recorder = ReplayRecorder::Find(engine)) recorder->SetPaused(false);
  if (onPlaying) onPlaying(false);
  live.reset();
}

}  // namespace rb
