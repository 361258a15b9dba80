/*
 * Adds three conditions to the scenario runner, each a pair of functions: a check of the JSON
 * argument that returns an error text, empty when well formed, and a test that answers true or
 * false. Two of them compare with counters that a trace listener feeds, so only records sent after
 * registration count; the third looks at the live scene at the moment it is tested. The tests
 * index and convert the argument without checking it again, so they rely on the check having
 * passed.
 */
#include "content/ContentScenario.h"

#include <fmt/format.h>

#include <memory>

#include <map>

#include <nlohmann/json.hpp>
#include <string>

#include "engine/app/ScenarioRunner.h"
#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"

namespace rb {

namespace {

using nlohmann::json;

std::string NameAndCount(const json& v, const char* what) {
  // Evaluation stops at the first failing test, so the elements are indexed only once v is known
  // to be an array of two. A count of 0 passes: it states that something has not happened.
  if (!v.is_array() || v.size() != 2 || !v[0].is_string() || !v[1].is_number_integer() || v[1].get<int>() < 0)
    return fmt::format("expected [{}, count]", what);
  return {};
}

// What the "sounds" and "deaths" conditions need of the trace, counted as the records go by: a long
// run keeps a few counters, not every record.
struct RecordCounts {
  std::map<std::string, int> soundsByClip;
  std::map<std::pair<std::string, std::string>, int> deathsByTagAndObject;

  void See(const json& record) {
    const std::string type = record.value("type", "");
    if (type == "sound") {
      ++soundsByClip[record.value("clip", "")];
    } else if (type == "death") {
      ++deathsByTagAndObject[{record.value("tag", ""), record.value("object", "")}];
    }
  }

  int Sounds(const std::string& clip) const {
    auto it = soundsByClip.find(clip);
    return it == soundsByClip.end() ? 0 : it->second;
  }

  // By tag, or by object: a death names its object by path, whose last part is the object's name.
  int Deaths(const std::string& match) const {
    // One match can fit several keys, so the whole map is walked and each fitting key adds its
    // count once. "Enemy 2" fits the path "Arena/Enemy 2", but "2" does not, because the slash is
    // part of the suffix compared.
    int n = 0;
    for (const auto& [key, count] : deathsByTagAndObject) {
      const auto& [tag, path] = key;
      if (tag == match || path == match || (path.size() > match.size() && path.ends_with("/" + match))) n += count;
    }
    return n;
  }
};

constexpr const char* kOps[] = {"==", "!=", "<", "<=", ">", ">="};

std::string ValidateField(const json& v) {
  if (!v.is_array() || (v.size() != 3 && v.size() != 4) || !v[0].is_string() || !v[1].is_string())
    return "expected [object, field, value] or [object, field, op, value]";
  if (v.size() == 4) {
    if (!v[2].is_string()) return "the op must be one of ==, !=, <, <=, >, >=";
    std::string op = v[2];
    bool known = false;
    for (const char* k : kOps) known = known || op == k;
    if (!known) return fmt::format("unknown op \"{}\" (==, !=, <, <=, >, >=)", op);
    // Equality takes any JSON value, but the ordering ops convert the wanted value to a double in
    // EvalField.
    if (op != "==" && op != "!=" && !v[3].is_number()) return "an ordering op needs a number";
  }
  return {};
}

// What a snapshot shows of one object, the same fields under the same names.
json Describe(const SceneObject& o) {
  json j;
  j["active"] = o.ActiveInHierarchy();
  glm::vec3 p = o.GetTransform().Position();
  j["position"] = {{"x", p.x}, {"y", p.y}, {"z", p.z}};
  for (const auto& c : o.Components()) {
    json d = json::object();
    c->Describe(d);
    std::string key = c->TypeName();
    // The first component of a type keeps the plain type name, the second gets "#2" after it, the
    // third "#3", in component order.
    for (int n = 2; j.contains(key); ++n) key = std::string(c->TypeName()) + "#" + std::to_string(n);
    j[key] = std::move(d);
  }
  return j;
}

// A missing scene, object or path step gives false whatever the op is, so even "!=" fails on a
// field that does not exist.
bool EvalField(ScenarioRunner& runner, const json& v) {
  Scene* scene = runner.GetEngine().CurrentScene();
  if (!scene) return false;
  SceneObject* object = scene->FindAny(v[0].get<std::string>());
  if (!object) return false;
  json at = Describe(*object);
  std::string path = v[1];
  std::size_t start = 0;
  // For "position.z" the first pass takes "position" and moves start to 9, the second finds no
  // further dot, takes "z" and leaves the loop.
  while (start <= path.size()) {
    std::size_t dot = path.find('.', start);
    std::string part = path.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
    if (!at.is_object() || !at.contains(part)) return false;
    json next = at[part];
    at = std::move(next);
    if (dot == std::string::npos) break;
    start = dot + 1;
  }
  std::string op = v.size() == 4 ? v[2].get<std::string>() : "==";
  const json& want = v.back();
  if (op == "==" || op == "!=") {
    // Numbers compare as doubles with no tolerance: 3 equals 3.0, but a float position of 0.1 does
    // not equal a written 0.1, so the ordering ops suit positions better.
    bool same = (at.is_number() && want.is_number()) ? at.get<double>() == want.get<double>() : at == want;
    return op == "==" ? same : !same;
  }
  if (!at.is_number()) return false;
  double a = at.get<double>(), b = want.get<double>();
  if (op == "<") return a < b;
  if (op == "<=") return a <= b;
  if (op == ">") return a > b;
  return a >= b;
}

}  // namespace

void RegisterContentScenario(ScenarioRunner& runner) {
  // Shared by the listener and both counting conditions, which go on using it after this function
  // returns.
  auto counts = std::make_shared<RecordCounts>();
  runner.GetEngine().GetTrace().AddListener([counts](const json& record) { counts->See(record); });
  runner.RegisterCondition("sounds", {[](const json& v) { return NameAndCount(v, "clip"); },
                                      [counts](ScenarioRunner&, const json& v) {
                                        return counts->Sounds(v[0].get<std::string>()) == v[1].get<int>();
                                      }});
  runner.RegisterCondition("deaths", {[](const json& v) { return NameAndCount(v, "tag or name"); },
                                      [counts](ScenarioRunner&, const json& v) {
                                        return counts->Deaths(v[0].get<std::string>()) == v[1].get<int>();
                                      }});
  runner.RegisterCondition("field", {ValidateField, EvalField});
}

}  // namespace rb
