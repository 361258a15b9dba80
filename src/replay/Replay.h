// Replay: one recorded match, everything needed to play it again exactly: where it started (build,
// scene, generator, clocks, store, input and platform state) and what every frame brought (its real
// frame time, the input applied, the axis overrides held, the console lines run), with the match
// state's hash at every second and at the end.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/input/InputEvent.h"

namespace rb {

struct ReplayCommand {
  std::string line;
  bool beforeFrame = false;  // ran between frames (a script), not inside one (the console window)
  bool replayed = true;      // false for lines that only mark something (the bot's switches, pictures)
  // The generator as the line ran: what it draws (a hit's sound, a death's fall) must draw the same.
  std::optional<Random::State> randomBefore;
};

struct ReplayFrame {
  double realDelta = 0.0;                                // what the frame loop passed in
  std::optional<Random::State> reseed;                   // the generator was set from outside just before this frame
  std::vector<InputEvent> events;                        // applied at this frame's start, in order
  std::vector<std::pair<std::string, float>> overrides;  // axes held by a script this frame
  std::vector<ReplayCommand> commands;
  bool Empty() const { return !reseed && events.empty() && overrides.empty() && commands.empty(); }
};

struct ReplayHash {
  int second = 0;  // whole game seconds since the scene loaded
  std::uint64_t hash = 0;
};

struct Replay {
  std::string build;  // the game build that recorded it; another build is refused
  std::string scene;
  std::string recordedAt;   // local wall-clock time, for the list ("2026-12-25 07:12")
  Random::State random;     // the generator as the scene loaded
  Time::State time;         // the clocks as the scene loaded
  nlohmann::json prefs;     // the store's content, typed as in a scenario
  nlohmann::json input;     // Input::SaveState as the scene loaded
  nlohmann::json platform;  // "mobile", "ads" (the advertisement policy), "bot" (the bot played)
  std::vector<ReplayFrame> frames;
  std::vector<ReplayHash> hashes;
  std::uint64_t finalHash = 0;
  std::string result;  // "win", "loss" or "" as the match ended, for the list

  double Seconds() const;  // the real time the frames cover
  std::uint64_t Seed() const { return random.seed; }
};

}  // namespace rb
