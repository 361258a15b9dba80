/*
 * Plays a scripted scenario against the engine: a JSON document is checked in full, then its steps
 * run one after another until one fails. Steps, conditions and settings are looked up by key in
 * maps of functions; an empty string from a step or validator means success. The order is
 * construct, register, Load or LoadFile, then Run: Load validates with the kinds registered so
 * far, and Run reads the document that Load stored. From construction on a log sink feeds
 * SeeLogLine, which keeps early lines until Load and afterwards marks the substrings that "log"
 * conditions ask for.
 */
#include "engine/app/ScenarioRunner.h"

#include <fmt/format.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "engine/core/DataFile.h"
#include "engine/core/Engine.h"
#include "engine/core/Scene.h"

namespace rb {

namespace {
using json = nlohmann::json;

std::string Need(const json& v, bool ok, const char* what) {
  return ok ? std::string() : std::string("expected ") + what + ", got " + JsonExcerpt(v);
}

std::string ValidateNonNegativeNumber(const json& v) {
  return Need(v, v.is_number() && v.get<double>() >= 0, "a number of 0 or more");
}
std::string ValidateCount(const json& v) {
  return Need(v, v.is_number_integer() && v.get<long long>() >= 0, "a whole number of 0 or more");
}

// Steps whose module has not landed yet: validated for shape, refused when run.
ScenarioRunner::StepKind Unavailable(const std::string& key, std::function<std::string(const json&)> validate) {
  // `key` is captured by value because the returned function outlives this call. A scenario with
  // such a step still loads; RunSteps stops when it gets there.
  return {std::move(validate),
          [key](ScenarioRunner&, const json&) { return "the '" + key + "' step is not available yet in this build"; }};
}
}  // namespace

// The sink captures `this`, so the runner has to stay at one address while it is registered. It is
// added first of all, so that start-up lines logged before Load can be matched later.
ScenarioRunner::ScenarioRunner(Engine& e) : engine(e) {
  logSink = engine.GetLog().AddSink([this](LogLevel, std::string_view text) { SeeLogLine(text); });
  RegisterBuiltins();
}

// Without this the log would go on calling into a destroyed runner, so the engine must outlive the
// runner.
ScenarioRunner::~ScenarioRunner() { engine.GetLog().RemoveSink(logSink); }

// Registering a key again replaces the earlier kind; that is how a module takes over from the
// placeholder that RegisterBuiltins put there.
void ScenarioRunner::RegisterStep(const std::string& key, StepKind kind) { steps[key] = std::move(kind); }
void ScenarioRunner::RegisterCondition(const std::string& key, ConditionKind kind) {
  conditions[key] = std::move(kind);
}
void ScenarioRunner::RegisterSetting(const std::string& key, SettingKind kind) { settings[key] = std::move(kind); }
void ScenarioRunner::AddSnapshotField(std::function<void(json&)> fill) { snapshotFields.push_back(std::move(fill)); }

void ScenarioRunner::RegisterBuiltins() {
  RegisterStep("frames", {[](const json& s) { return ValidateCount(s["frames"]); },
                          [](ScenarioRunner& r, const json& s) {
                            r.RunFrames(s["frames"].get<int>());
                            return std::string();
                          }});
  RegisterStep("seconds",
               {[](const json& s) { return ValidateNonNegativeNumber(s["seconds"]); },
                [](ScenarioRunner& r, const json& s) {
                  Engine& e = r.GetEngine();
                  // The 1e-9 absorbs rounding in the sum of frame times. At 10 frames per second
                  // ten additions of 0.1 give 0.9999999999999999, a hair under 1; without the
                  // margin, one second would take an eleventh frame.
                  double end = e.GetTime().GameTime() + s["seconds"].get<double>() - 1e-9;
                  double realEnd = e.GetTime().RealTime() + kStepRealLimit;
                  // The quit test is needed because RunFrames does nothing after a quit, so game
                  // time would stand still. The real-time limit covers a game whose clock is
                  // paused.
                  while (e.GetTime().GameTime() < end && !e.QuitRequested()) {
                    if (e.GetTime().RealTime() >= realEnd)
                      return std::string("game time did not advance for ten real minutes (is the game paused?)");
                    r.RunFrames(1);
                  }
                  return std::string();
                }});
  RegisterStep("until", {[this](const json& s) {
                           std::string e = ValidateCondition(s["until"]);
                           if (!e.empty()) return "until: " + e;
                           if (s.contains("timeout")) {
                             std::string t = ValidateNonNegativeNumber(s["timeout"]);
                             if (!t.empty()) return "timeout: " + t;
                           }
                           return std::string();
                         },
                         [](ScenarioRunner& r, const json& s) {
                           Engine& e = r.GetEngine();
                           double timeout = s.contains("timeout") ? s["timeout"].get<double>() : kStepRealLimit;
                           timeout = std::min(timeout, kStepRealLimit);
                           double realEnd = e.GetTime().RealTime() + timeout;
                           // The condition is evaluated before the first frame, so one that
                           // already holds costs no frames. With a timeout of 0 it is checked once
                           // and, if false, the step fails at once.
                           while (!r.Evaluate(s["until"])) {
                             if (e.QuitRequested())
                               return std::string("the game quit while waiting for ") + JsonExcerpt(s["until"]);
                             if (e.GetTime().RealTime() >= realEnd)
                               return "timed out after " + std::to_string(timeout) + " s waiting for " +
                                      JsonExcerpt(s["until"]);
                             r.RunFrames(1);
                           }
                           return std::string();
                         }});
  RegisterStep("console", {[](const json& s) { return Need(s["console"], s["console"].is_string(), "a command line"); },
                           [](ScenarioRunner& r, const json& s) {
                             ConsoleResult res = r.GetEngine().GetConsole().Execute(s["console"].get<std::string>());
                             // Logged before the result is judged, so a failed command leaves its
                             // output too. The line passes through the log like any other, so a
                             // "log" condition can match the echoed command itself.
                             r.GetEngine().GetLog().Info("> " + s["console"].get<std::string>() +
                                                         (res.text.empty() ? "" : "\n" + res.text));
                             return res.ok ? std::string() : "console: " + res.text;
                           }});
  RegisterStep("expect", {[this](const json& s) {
                            std::string e = ValidateCondition(s["expect"]);
                            return e.empty() ? e : "expect: " + e;
                          },
                          [](ScenarioRunner& r, const json& s) {
                            bool ok = r.Evaluate(s["expect"]);
                            r.GetEngine().GetTrace().Record("expect", {{"ok", ok}, {"condition", s["expect"]}});
                            return ok ? std::string() : "expectation failed: " + JsonExcerpt(s["expect"]);
                          }});
  RegisterStep("snapshot", {[](const json& s) { return Need(s["snapshot"], s["snapshot"].is_string(), "a label"); },
                            [](ScenarioRunner& r, const json& s) {
                              r.Snapshot(s["snapshot"].get<std::string>());
                              return std::string();
                            }});
  auto isObject = [](const char* key) {
    // The returned lambda keeps the bare pointer, so `key` must be a string that lives as long as
    // the runner, as the literals below do.
    return [key](const json& s) { return Need(s[key], s[key].is_object(), "an object"); };
  };
  RegisterStep("key",
               Unavailable("key", [](const json& s) { return Need(s["key"], s["key"].is_string(), "a key name"); }));
  RegisterStep("mouse", Unavailable("mouse", isObject("mouse")));
  RegisterStep("axes", Unavailable("axes", isObject("axes")));
  RegisterStep("touches", Unavailable("touches", [](const json& s) {
                 return Need(s["touches"], s["touches"].is_array(), "a list of touches");
               }));
  RegisterStep("click", Unavailable("click", [](const json& s) {
                 return Need(s["click"], s["click"].is_string(), "an object name");
               }));
  RegisterStep("pointer", Unavailable("pointer", isObject("pointer")));
  RegisterStep("screenshot", Unavailable("screenshot", [](const json& s) {
                 return Need(s["screenshot"], s["screenshot"].is_string(), "a file name");
               }));

  RegisterCondition("scene", {[](const json& v) { return Need(v, v.is_string(), "a scene name"); },
                              [](ScenarioRunner& r, const json& v) {
                                Scene* s = r.GetEngine().CurrentScene();
                                return s && s->Name() == v.get<std::string>();
                              }});
  RegisterCondition("log", {[](const json& v) { return Need(v, v.is_string(), "a substring"); },
                            [](ScenarioRunner& r, const json& v) { return r.SawLog(v.get<std::string>()); }});
  RegisterCondition("active", {[](const json& v) { return Need(v, v.is_string(), "an object name"); },
                               [](ScenarioRunner& r, const json& v) {
                                 Scene* s = r.GetEngine().CurrentScene();
                                 SceneObject* o = s ? s->FindAny(v.get<std::string>()) : nullptr;
                                 return o && o->ActiveInHierarchy();
                               }});
  RegisterCondition("not", {[this](const json& v) { return ValidateCondition(v); },
                            [](ScenarioRunner& r, const json& v) { return !r.Evaluate(v); }});
}

// Nested errors collect their keys on the way out: for {"not": {"scene": 5}} the inner call
// returns "scene: expected a scene name, ..." and the outer one puts "not: " in front.
std::string ScenarioRunner::ValidateCondition(const json& c) const {
  if (!c.is_object() || c.size() != 1) return "a condition is an object with one key, got " + JsonExcerpt(c);
  auto it = conditions.find(c.begin().key());
  if (it == conditions.end()) return "unknown condition '" + ShownText(c.begin().key()) + "'";
  std::string e = it->second.validate(c.begin().value());
  return e.empty() ? e : c.begin().key() + ": " + e;
}

bool ScenarioRunner::Evaluate(const json& c) {
  auto it = conditions.find(c.begin().key());
  return it != conditions.end() && it->second.eval(*this, c.begin().value());
}

// A match found before the current step counts too: flags in watchedLogs stay set once a line has
// matched. The scan of earlyLines matters before Load, which empties that list.
bool ScenarioRunner::SawLog(const std::string& s) const {
  if (auto it = watchedLogs.find(s); it != watchedLogs.end()) return it->second;
  for (const std::string& line : earlyLines)
    if (line.find(s) != std::string::npos) return true;
  return false;
}

std::string ScenarioRunner::StepName(const json& step) const {
  // The kind is the first key that names a step; "frames" counts only when nothing else does.
  std::string found;
  // Keys come in sorted order. {"axes": ..., "frames": 3} gives "axes", {"frames": 3} alone gives
  // "frames". With two kinds such as "click" and "key" the first, "click", is returned, and Load
  // then refuses "key" as an unknown field.
  for (auto& [k, v] : step.items()) {
    if (steps.count(k) == 0) continue;
    if (k != "frames") return k;
    found = k;
  }
  return found;
}

bool ScenarioRunner::LoadFile(const std::string& path, std::string& error) {
  DataFileRead read = ReadDataFile(path);
  if (!read.Ok()) {
    error = "cannot open the scenario " + path +
            (read.status == DataFileRead::Status::Missing ? std::string() : " (" + read.problem + ")");
    return false;
  }
  json doc;
  JsonParseError parseError;
  if (!ParseJson(read.text, doc, parseError)) {
    error = fmt::format("{}: not valid JSON at line {}, column {}: {}", path, parseError.line, parseError.column,
                        parseError.message);
    return false;
  }
  if (!Load(doc, error)) {
    error = path + ": " + error;
    return false;
  }
  return true;
}

// Checks everything first and stores `document` last, so after an error the previous document is
// still in place. A field that is not known is an error, which catches misspelt names before
// anything runs.
bool ScenarioRunner::Load(const json& doc, std::string& error) {
  if (!doc.is_object()) {
    error = "a scenario is a JSON object";
    return false;
  }
  for (auto& [k, v] : doc.items()) {
    if (k == "seed") {
      // A parsed number of 0 or more is stored as unsigned; the second test admits a document
      // built in code, where a plain int is stored as signed.
      if (!v.is_number_unsigned() && !(v.is_number_integer() && v.get<long long>() >= 0)) {
        error = "field 'seed': expected a whole number of 0 or more";
        return false;
      }
    } else if (k == "frameRate") {
      if (!v.is_number() || v.get<double>() <= 0 || v.get<double>() > 1000) {
        error = "field 'frameRate': expected frames per second above 0 and at most 1000";
        return false;
      }
    } else if (k == "scene") {
      if (!v.is_string()) {
        error = "field 'scene': expected a scene name";
        return false;
      }
      if (!engine.Scenes().Has(v.get<std::string>())) {
        error = "field 'scene': unknown scene '" + ShownText(v.get<std::string>()) + "'";
        return false;
      }
    } else if (k == "steps") {
      if (!v.is_array()) {
        error = "field 'steps': expected a list of steps";
        return false;
      }
    } else if (k == "name" || k == "description") {
      // free text for people reading the file
    } else if (auto it = settings.find(k); it != settings.end()) {
      std::string e = it->second.validate(v);
      if (!e.empty()) {
        error = "field '" + k + "': " + e;
        return false;
      }
    } else {
      error = "unknown field '" + ShownText(k) + "'";
      return false;
    }
  }
  if (doc.contains("steps")) {
    const json& list = doc["steps"];
    for (std::size_t i = 0; i < list.size(); ++i) {
      const json& step = list[i];
      std::string where = "step " + std::to_string(i);
      if (!step.is_object() || step.empty()) {
        error = where + ": a step is an object such as {\"frames\": 10}";
        return false;
      }
      std::string name = StepName(step);
      if (name.empty()) {
        error = where + ": unknown step '" + ShownText(step.begin().key()) + "'";
        return false;
      }
      for (auto& [k, v] : step.items()) {
        // Two kinds take a companion field beside their own key: "frames" with "axes" and
        // "timeout" with "until".
        bool known = k == name || (k == "frames" && name == "axes") || (k == "timeout" && name == "until");
        if (!known) {
          error = where + " (" + name + "): unknown field '" + ShownText(k) + "'";
          return false;
        }
      }
      std::string e = steps[name].validate(step);
      if (!e.empty()) {
        error = where + " (" + name + "): " + e;
        return false;
      }
    }
  }
  document = doc;
  WatchLogConditions(doc);
  return true;
}

namespace {

// Every {"log": "substring"} anywhere in the scenario, however deeply inside "not".
void CollectLogSubstrings(const json& value, std::map<std::string, bool, std::less<>>& out) {
  if (value.is_object()) {
    // The shape alone decides, wherever it stands in the document, so a match outside a condition
    // is watched as well; that costs a search per line and changes no result. Repeated substrings
    // share one entry.
    if (value.size() == 1 && value.begin().key() == "log" && value.begin()->is_string())
      out.emplace(value.begin()->get<std::string>(), false);
    for (const auto& item : value) CollectLogSubstrings(item, out);
  } else if (value.is_array()) {
    for (const auto& item : value) CollectLogSubstrings(item, out);
  }
}

}  // namespace

void ScenarioRunner::WatchLogConditions(const json& doc) {
  watchedLogs.clear();
  CollectLogSubstrings(doc, watchedLogs);
  // Must be set before the replay: with `watching` still false, SeeLogLine would append to
  // earlyLines while the loop walks through it.
  watching = true;
  for (const std::string& line : earlyLines) SeeLogLine(line);
  earlyLines.clear();
  earlyLines.shrink_to_fit();
}

void ScenarioRunner::SeeLogLine(std::string_view text) {
  if (!watching) {
    // Start-up lines come before the scenario is known; a few are kept until it is.
    if (earlyLines.size() < kEarlyLineLimit) earlyLines.emplace_back(text);
    return;
  }
  for (auto& [substring, seen] : watchedLogs)
    if (!seen && text.find(substring) != std::string_view::npos) seen = true;
}

// Runs fewer than `count` frames when the game quits, so callers that loop on a condition have to
// test QuitRequested themselves. Each frame gets the same fixed frameTime, not the real time
// passed.
void ScenarioRunner::RunFrames(int count) {
  for (int i = 0; i < count && !engine.QuitRequested(); ++i) engine.RunFrame(frameTime);
}

void ScenarioRunner::Snapshot(const std::string& label) {
  json rec;
  rec["label"] = label;
  Scene* s = engine.CurrentScene();
  rec["scene"] = s ? s->Name() : "";
  json objects = json::array();
  if (s) s->Snapshot(objects);
  rec["objects"] = std::move(objects);
  // Run last, so a registered function sees the finished record and can add to it or replace a
  // field.
  for (auto& f : snapshotFields) f(rec);
  engine.GetTrace().Record("snapshot", std::move(rec));
}

int ScenarioRunner::Run() {
  // Seed, frame rate and settings are applied before the scene is loaded, so that its start-up
  // already runs under them.
  if (document.contains("seed")) engine.GetRandom().Seed(document["seed"].get<std::uint64_t>());
  if (document.contains("frameRate")) frameTime = 1.0 / document["frameRate"].get<double>();
  for (auto& [k, v] : document.items())
    if (auto it = settings.find(k); it != settings.end()) it->second.apply(*this, v);
  std::string start = document.contains("scene") ? document["scene"].get<std::string>() : "Menu";
  // Load checks a scene that is named; the default "Menu" is checked here for the first time.
  if (!engine.Scenes().Has(start)) {
    failure = "unknown scene '" + start + "'";
    engine.GetLog().Error("scenario: " + failure);
    return 1;
  }
  engine.Scenes().LoadNow(start);
  return RunSteps();
}

// Returns 0 when the steps are done and 1 at the first error, whose text is left in `failure`. A
// scenario without steps succeeds after loading its scene.
int ScenarioRunner::RunSteps() {
  if (!document.contains("steps")) return 0;
  const json& list = document["steps"];
  for (std::size_t i = 0; i < list.size(); ++i) {
    const json& step = list[i];
    std::string name = StepName(step);
    std::string e = steps[name].run(*this, step);
    if (!e.empty()) {
      failure = "step " + std::to_string(i) + " (" + name + "): " + e;
      engine.GetLog().Error("scenario: " + failure);
      return 1;
    }
    // A quit is not a failure in itself, but it ends the scenario. With five steps and a quit
    // during step 2, 2 + 1 < 5 holds, so the log says so and steps 3 and 4 are left out. A quit in
    // the last step is not mentioned, as nothing was skipped.
    if (engine.QuitRequested() && i + 1 < list.size()) {
      engine.GetLog().Info("scenario: the game quit at step " + std::to_string(i));
      break;
    }
  }
  return 0;
}

}  // namespace rb
