// ScenarioRunner: runs a scripted session (JSON) against an Engine and records what happened in the trace.
// The whole file is validated before the first step runs; modules add their own steps, conditions and
// top-level settings through the Register* calls, so the engine stays ignorant of the game.
#pragma once

#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace rb {

class Engine;

struct ScenarioError {
  std::string message;  // names the step index and the field
};

class ScenarioRunner {
 public:
  // A step kind: `validate` returns an error text (empty when fine); `run` returns one too.
  struct StepKind {
    std::function<std::string(const nlohmann::json& step)> validate;
    std::function<std::string(ScenarioRunner& runner, const nlohmann::json& step)> run;
  };
  // A condition kind: `validate` as above; `eval` tells whether it holds now.
  struct ConditionKind {
    std::function<std::string(const nlohmann::json& value)> validate;
    std::function<bool(ScenarioRunner& runner, const nlohmann::json& value)> eval;
  };
  // A top-level setting (prefs, ads, mobile...): validated, then applied before the scene loads.
  struct SettingKind {
    std::function<std::string(const nlohmann::json& value)> validate;
    std::function<void(ScenarioRunner& runner, const nlohmann::json& value)> apply;
  };

  explicit ScenarioRunner(Engine& engine);
  ~ScenarioRunner();
  ScenarioRunner(const ScenarioRunner&) = delete;
  ScenarioRunner& operator=(const ScenarioRunner&) = delete;

  // The step's first key names its kind; a kind may be claimed by several keys ("frames" alone or with "axes").
  void RegisterStep(const std::string& key, StepKind kind);
  void RegisterCondition(const std::string& key, ConditionKind kind);
  void RegisterSetting(const std::string& key, SettingKind kind);
  // Extra fields for snapshot records (the preference store adds "prefs").
  void AddSnapshotField(std::function<void(nlohmann::json& record)> fill);

  // Parses and validates; on failure `error` names the step index and the field.
  bool Load(const nlohmann::json& document, std::string& error);
  bool LoadFile(const std::string& path, std::string& error);
  // Runs every step; 0 when all ran and every expect held, 1 otherwise.
  int Run();
  // Only the steps, in the scene as it is: a test goes on from where an earlier run left the game.
  int RunSteps();

  Engine& GetEngine() { return engine; }
  double FrameTime() const { return frameTime; }
  // Runs frames at the scenario's frame time; stops early when the engine quits.
  void RunFrames(int count);
  bool Evaluate(const nlohmann::json& condition);
  std::string ValidateCondition(const nlohmann::json& condition) const;
  bool SawLog(const std::string& substring) const;
  const std::string& FailureText() const { return failure; }
  void Snapshot(const std::string& label);

  static constexpr double kStepRealLimit = 600.0;  // no step runs longer than ten real minutes

 private:
  std::string StepName(const nlohmann::json& step) const;
  void RegisterBuiltins();

  Engine& engine;
  std::map<std::string, StepKind> steps;
  std::map<std::string, ConditionKind> conditions;
  std::map<std::string, SettingKind> settings;
  std::vector<std::function<void(nlohmann::json&)>> snapshotFields;
  nlohmann::json document;
  double frameTime = 1.0 / 60.0;
  std::vector<std::string> logLines;
  int logSink = 0;
  std::string failure;
};

}  // namespace rb
