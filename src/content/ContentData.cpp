/*
 * Reads the JSON data files under the assets folder into lists of specs and gives up at the first
 * fault. Load calls one function per file; each makes a Reader that knows the file's name, walks
 * the file's list and has the Reader check the type and range of the fields it takes. A failed
 * check throws a DataError, which travels up to Load and becomes its error text. Enemies have to
 * be read before the line-ups, whose ids are checked against them, and the generated line-ups come
 * last because they grow from the authored ones.
 */
#include "content/ContentData.h"

#include "engine/core/DataFile.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <stdexcept>

namespace rb {

namespace {

using nlohmann::json;

// A fault in a data file: the message already names the file and the field.
struct DataError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Reads one file's fields with their path ("lineups[3].enemies[1]") at hand for the messages.
class Reader {
 public:
  explicit Reader(std::string file) : file(std::move(file)) {}

  // Never returns, so callers use a value straight after its check without an else branch. The
  // text after the file's name reads like "skins[2].look.skin: missing".
  [[noreturn]] void Fail(const std::string& field, const std::string& what) const {
    throw DataError(fmt::format("{}: {}: {}", file, field, what));
  }

  // The reference points into the caller's document, which must outlive it. An empty path means
  // the top level, where the key alone names the field.
  const json& Member(const json& object, const std::string& path, const char* key) const {
    std::string field = path.empty() ? key : path + "." + key;
    // Tested before the lookup, because find on something that is no object just comes back empty
    // and the fault would be reported as a missing key.
    if (!object.is_object()) Fail(path.empty() ? "(top level)" : path, "expected an object");
    auto it = object.find(key);
    if (it == object.end()) Fail(field, "missing");
    return *it;
  }
  // Null means the key is absent. A key written with the value null is still returned, and then
  // fails its caller's type check instead of taking the fallback.
  const json* Optional(const json& object, const char* key) const {
    auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
  }
  static std::string Join(const std::string& path, const char* key) { return path.empty() ? key : path + "." + key; }
  static std::string Index(const std::string& path, std::size_t i) { return fmt::format("{}[{}]", path, i); }

  // With the default minSize an empty list is a fault, so the lists read below have at least one
  // entry.
  const json& Array(const json& object, const std::string& path, const char* key, std::size_t minSize = 1) const {
    const json& v = Member(object, path, key);
    if (!v.is_array()) Fail(Join(path, key), "expected a list");
    if (v.size() < minSize) Fail(Join(path, key), fmt::format("expected at least {} entries", minSize));
    return v;
  }
  std::string String(const json& object, const std::string& path, const char* key) const {
    const json& v = Member(object, path, key);
    if (!v.is_string() || v.get<std::string>().empty()) Fail(Join(path, key), "expected a non-empty text");
    return v.get<std::string>();
  }
  float Number(const json& object, const std::string& path, const char* key, float min, float max) const {
    const json& v = Member(object, path, key);
    return CheckNumber(v, Join(path, key), min, max);
  }
  // Only an absent key gives the fallback, which is not checked against the range itself; a
  // present value of the wrong type or size is a fault.
  float NumberOr(const json& object, const std::string& path, const char* key, float fallback, float min,
                 float max) const {
    const json* v = Optional(object, key);
    return v ? CheckNumber(*v, Join(path, key), min, max) : fallback;
  }
  std::int32_t Integer(const json& object, const std::string& path, const char* key, int min, int max) const {
    const json& v = Member(object, path, key);
    // A number written as 3.0 is parsed as floating point and refused here.
    if (!v.is_number_integer()) Fail(Join(path, key), "expected a whole number");
    auto n = v.get<long long>();
    // Compared while still a long long, so 5000000000 is reported as out of range instead of being
    // cut down to 32 bits first.
    if (n < min || n > max) Fail(Join(path, key), fmt::format("expected {} to {}, got {}", min, max, n));
    return static_cast<std::int32_t>(n);
  }
  bool BoolOr(const json& object, const std::string& path, const char* key, bool fallback) const {
    const json* v = Optional(object, key);
    if (!v) return fallback;
    if (!v->is_boolean()) Fail(Join(path, key), "expected true or false");
    return v->get<bool>();
  }
  // Gives channels from 0 to 1 with full alpha: "#FF8000" splits into 255, 128 and 0 and becomes
  // about (1.0, 0.502, 0.0, 1.0).
  glm::vec4 Colour(const json& object, const std::string& path, const char* key) const {
    std::string text = String(object, path, key);
    // The length comes first, so the first character and the range after it exist. Six proven hex
    // digits also mean that stoul below cannot throw or stop early.
    bool ok = text.size() == 7 && text[0] == '#' && std::all_of(text.begin() + 1, text.end(), [](char c) {
                return std::isxdigit(static_cast<unsigned char>(c));
              });
    if (!ok) Fail(Join(path, key), fmt::format("expected a colour \"#RRGGBB\", got \"{}\"", text));
    unsigned hex = static_cast<unsigned>(std::stoul(text.substr(1), nullptr, 16));
    return {static_cast<float>((hex >> 16) & 0xFF) / 255.0f, static_cast<float>((hex >> 8) & 0xFF) / 255.0f,
            static_cast<float>(hex & 0xFF) / 255.0f, 1.0f};
  }

 private:
  float CheckNumber(const json& v, const std::string& field, float min, float max) const {
    if (!v.is_number()) Fail(field, "expected a number");
    double d = v.get<double>();
    // Written as a negated "inside" test so that a NaN, for which both comparisons are false,
    // would be refused too.
    if (!(d >= min && d <= max)) Fail(field, fmt::format("expected {} to {}, got {}", min, max, d));
    return static_cast<float>(d);
  }
  std::string file;
};

// Turns a failed read into the same exception as a bad field, so the callers can use the document
// without testing it.
json ReadJson(const std::filesystem::path& file) {
  json out;
  std::string problem;
  if (!ReadJsonFile(file, out, problem)) throw DataError(fmt::format("{}: {}", file.string(), problem));
  return out;
}

// Serves both the lookup in ReadLook and the list of known names in its error, so the two cannot
// drift apart.
constexpr std::pair<std::string_view, Headgear> kHeadgear[] = {
    {"none", Headgear::None},      {"helmet", Headgear::Helmet},   {"horned", Headgear::Horned},
    {"hood", Headgear::Hood},      {"tricorn", Headgear::Tricorn}, {"galea", Headgear::Galea},
    {"straw", Headgear::StrawHat}, {"bandana", Headgear::Bandana}, {"crown", Headgear::Crown},
    {"cap", Headgear::Cap}};

// Shared by skins and enemies, whose entries both hold a "look" object. Everything in it is
// required except the scale.
FighterLook ReadLook(const Reader& r, const json& entry, const std::string& path) {
  const std::string p = Reader::Join(path, "look");
  const json& look = r.Member(entry, path, "look");
  FighterLook out;
  out.skin = r.Colour(look, p, "skin");
  out.shirt = r.Colour(look, p, "shirt");
  out.pants = r.Colour(look, p, "pants");
  out.boots = r.Colour(look, p, "boots");
  out.accent = r.Colour(look, p, "accent");
  std::string gear = r.String(look, p, "headgear");
  auto it = std::find_if(std::begin(kHeadgear), std::end(kHeadgear), [&](const auto& h) { return h.first == gear; });
  if (it == std::end(kHeadgear)) {
    std::string known;
    for (const auto& h : kHeadgear) known += (known.empty() ? "" : ", ") + std::string(h.first);
    r.Fail(Reader::Join(p, "headgear"), fmt::format("unknown headgear \"{}\" (known: {})", gear, known));
  }
  // The iterator is valid here, as Fail has thrown for an unknown name.
  out.headgear = it->second;
  out.scale = r.NumberOr(look, p, "scale", 1.0f, 0.8f, 1.25f);
  return out;
}

template <typename T>
void CheckUniqueIds(const Reader& r, const std::vector<T>& items, const char* list) {
  // The later of two equal ids is the one reported: for a, b, a the fault is at index 2.
  std::set<std::string> seen;
  for (std::size_t i = 0; i < items.size(); ++i)
    if (!seen.insert(items[i].id).second)
      r.Fail(fmt::format("{}[{}].id", list, i), fmt::format("\"{}\" is used twice", items[i].id));
}

std::vector<WeaponSpec> ReadWeapons(const std::filesystem::path& file) {
  Reader r(file.string());
  json doc = ReadJson(file);
  const json& list = r.Array(doc, "", "weapons");
  std::vector<WeaponSpec> out;
  for (std::size_t i = 0; i < list.size(); ++i) {
    std::string p = Reader::Index("weapons", i);
    WeaponSpec w;
    w.id = r.String(list[i], p, "id");
    // Checked against the fixed ids in code: the file sets the damage of known weapons and cannot
    // add new ones.
    if (std::find(std::begin(kWeaponIds), std::end(kWeaponIds), w.id) == std::end(kWeaponIds))
      r.Fail(p + ".id", fmt::format("unknown weapon \"{}\" (known: hands, sword, axe, mace, pitchforks)", w.id));
    w.damage = r.Number(list[i], p, "damage", 0.0f, 1000.0f);
    out.push_back(w);
  }
  CheckUniqueIds(r, out, "weapons");
  // Together with the two checks above, this leaves exactly one entry for each id in kWeaponIds,
  // in the file's order.
  for (std::string_view id : kWeaponIds)
    if (std::none_of(out.begin(), out.end(), [&](const WeaponSpec& w) { return w.id == id; }))
      r.Fail("weapons", fmt::format("no entry for \"{}\"", id));
  return out;
}

std::vector<SkinSpec> ReadSkins(const std::filesystem::path& file) {
  Reader r(file.string());
  json doc = ReadJson(file);
  const json& list = r.Array(doc, "", "skins");
  std::vector<SkinSpec> out;
  for (std::size_t i = 0; i < list.size(); ++i) {
    std::string p = Reader::Index("skins", i);
    SkinSpec s;
    s.id = r.String(list[i], p, "id");
    s.look = ReadLook(r, list[i], p);
    out.push_back(s);
  }
  CheckUniqueIds(r, out, "skins");
  return out;
}

// Id, weapon, hP and look are required; the other fields fall back to the values given here when
// left out.
std::vector<EnemySpec> ReadEnemies(const std::filesystem::path& file) {
  Reader r(file.string());
  json doc = ReadJson(file);
  const json& list = r.Array(doc, "", "enemies");
  std::vector<EnemySpec> out;
  for (std::size_t i = 0; i < list.size(); ++i) {
    std::string p = Reader::Index("enemies", i);
    const json& e = list[i];
    EnemySpec s;
    s.id = r.String(e, p, "id");
    s.weapon = r.String(e, p, "weapon");
    // Narrower than kWeaponIds: a mace is a valid weapon in the weapons file but is refused for an
    // enemy.
    if (s.weapon != kWeaponHands && s.weapon != kWeaponSword && s.weapon != kWeaponAxe && s.weapon != kWeaponPitchforks)
      r.Fail(p + ".weapon", fmt::format("\"{}\" is no enemy weapon (hands, sword, axe or pitchforks)", s.weapon));
    s.hP = r.Number(e, p, "hP", 1.0f, 10000.0f);
    s.walkSpeed = r.NumberOr(e, p, "walkSpeed", 2.0f, 0.0f, 10.0f);
    s.attackDistance = r.NumberOr(e, p, "attackDistance", 1.4f, 0.1f, 10.0f);
    s.attackCooldown = r.NumberOr(e, p, "attackCooldown", 1.5f, 0.0f, 60.0f);
    s.sleep = r.BoolOr(e, p, "sleep", true);
    s.look = ReadLook(r, e, p);
    out.push_back(s);
  }
  CheckUniqueIds(r, out, "enemies");
  return out;
}

std::vector<LevelSpec> ReadLevels(const std::filesystem::path& file) {
  Reader r(file.string());
  json doc = ReadJson(file);
  const json& list = r.Array(doc, "", "levels");
  std::vector<LevelSpec> out;
  // Levels are keyed by their scene and not by an id, so the check for doubles is made here
  // instead of through CheckUniqueIds.
  std::set<std::string> seen;
  for (std::size_t i = 0; i < list.size(); ++i) {
    std::string p = Reader::Index("levels", i);
    LevelSpec l;
    l.scene = r.String(list[i], p, "scene");
    if (!seen.insert(l.scene).second) r.Fail(p + ".scene", fmt::format("\"{}\" is listed twice", l.scene));
    l.moneyaddWin = r.Number(list[i], p, "moneyaddWin", 0.0f, 1.0e6f);
    out.push_back(l);
  }
  return out;
}

// Needs the finished enemy list to check the names. The entries may stand in any order in the
// file, since ExtendLineUps sorts them later.
std::vector<LineUpSpec> ReadLineUps(const std::filesystem::path& file, const std::vector<EnemySpec>& enemies) {
  Reader r(file.string());
  json doc = ReadJson(file);
  const json& list = r.Array(doc, "", "lineups");
  std::vector<LineUpSpec> out;
  std::set<int> levels;
  for (std::size_t i = 0; i < list.size(); ++i) {
    std::string p = Reader::Index("lineups", i);
    LineUpSpec l;
    l.level = r.Integer(list[i], p, "level", 1, 1000000);
    if (!levels.insert(l.level).second) r.Fail(p + ".level", fmt::format("level {} has a line-up already", l.level));
    const json& names = r.Array(list[i], p, "enemies");
    if (names.size() > static_cast<std::size_t>(ContentData::kMaxLineUp))
      r.Fail(p + ".enemies", fmt::format("at most {} enemies (the arenas' spawn points)", ContentData::kMaxLineUp));
    for (std::size_t k = 0; k < names.size(); ++k) {
      std::string f = Reader::Index(p + ".enemies", k);
      if (!names[k].is_string()) r.Fail(f, "expected an enemy id");
      std::string id = names[k].get<std::string>();
      if (std::none_of(enemies.begin(), enemies.end(), [&](const EnemySpec& e) { return e.id == id; }))
        r.Fail(f, fmt::format("unknown enemy \"{}\" (see fighters/enemies.json)", id));
      // The same enemy may fill several slots, so repeated names are kept.
      l.enemies.push_back(id);
    }
    out.push_back(l);
  }
  // Looks for gaps from level 1 up to kLineUpLevels; entries above that are accepted but not
  // demanded.
  for (int level = 1; level <= ContentData::kLineUpLevels; ++level)
    if (!levels.count(level)) r.Fail("lineups", fmt::format("no line-up for player level {}", level));
  return out;
}

// The authored line-ups end at some level, but players do not: the levels after the last one get
// rising line-ups made from it, each a little tougher, until every slot holds a tough kind.
void ExtendLineUps(std::vector<LineUpSpec>& lineUps, const std::vector<EnemySpec>& enemies) {
  // The file's order is free, and back() below must be the highest level, or the generated levels
  // would collide with authored ones.
  std::sort(lineUps.begin(), lineUps.end(), [](const LineUpSpec& a, const LineUpSpec& b) { return a.level < b.level; });
  if (lineUps.empty() || enemies.empty()) return;
  // The hit points stand for toughness. The 0 for an unknown id lies below any hP that ReadEnemies
  // lets through, so such a slot would be the first to go.
  auto toughness = [&](const std::string& id) {
    for (const EnemySpec& e : enemies)
      if (e.id == id) return e.hP;
    return 0.0f;
  };
  std::vector<const EnemySpec*> kinds;
  for (const EnemySpec& e : enemies) kinds.push_back(&e);
  // Toughest first; the stable sort keeps kinds with equal hP in the file's order, so the same
  // data gives the same line-ups.
  std::stable_sort(kinds.begin(), kinds.end(), [](const EnemySpec* a, const EnemySpec* b) { return a->hP > b->hP; });
  // With a single kind of enemy both entries name it, and the padded line-up may already be as
  // tough as it can get.
  const std::string toughest[2] = {kinds[0]->id, kinds[kinds.size() > 1 ? 1 : 0]->id};

  // A copy, so the padding below leaves the last authored line-up as written.
  LineUpSpec next = lineUps.back();
  // Fills the free slots with the last enemy: with five slots, a, b becomes a, b, b, b, b. The
  // first generated level can therefore have more enemies than the last authored one.
  while (next.enemies.size() < static_cast<std::size_t>(ContentData::kMaxLineUp))
    next.enemies.push_back(next.enemies.empty() ? toughest[0] : next.enemies.back());
  // The changes add up, as each step goes on from the line-up before it. The test on the level
  // stops the loop before the increment could overflow.
  for (int step = 0; step < ContentData::kGeneratedLineUps && next.level < std::numeric_limits<std::int32_t>::max();
       ++step) {
    ++next.level;
    // The weakest slot that is not one of the two toughest kinds yet gives way.
    std::size_t weakest = next.enemies.size();
    // The list's size stands for "none found yet". The strict comparison lets the first of equally
    // weak slots give way: slots with hP 50, 80, 50, none of them among the two toughest kinds,
    // are replaced in the order 0, 2, 1.
    for (std::size_t k = 0; k < next.enemies.size(); ++k) {
      const std::string& id = next.enemies[k];
      if (id == toughest[0] || id == toughest[1]) continue;
      if (weakest == next.enemies.size() || toughness(id) < toughness(next.enemies[weakest])) weakest = k;
    }
    // Even steps bring in the toughest kind and odd steps the second, so the three slots above end
    // up as first, first, second. Once no slot is left to replace, the line-up repeats unchanged
    // under rising levels.
    if (weakest < next.enemies.size()) next.enemies[weakest] = toughest[step % 2];
    lineUps.push_back(next);
  }
}

}  // namespace

// Everything is read into a local object and moved to `out` at the end, so a failure leaves the
// caller's data as it was.
bool ContentData::Load(const std::filesystem::path& assets, ContentData& out, std::string& error) {
  try {
    ContentData data;
    data.weapons = ReadWeapons(assets / "weapons" / "weapons.json");
    data.skins = ReadSkins(assets / "fighters" / "skins.json");
    data.enemies = ReadEnemies(assets / "fighters" / "enemies.json");
    data.levels = ReadLevels(assets / "levels" / "levels.json");
    data.lineUps = ReadLineUps(assets / "levels" / "lineups.json", data.enemies);
    ExtendLineUps(data.lineUps, data.enemies);
    out = std::move(data);
    return true;
  } catch (const DataError& e) {
    // Caught ahead of std::exception, its base, because this message already names the file and
    // field; the handler below can name just the assets folder.
    error = e.what();
    return false;
  } catch (const std::exception& e) {  // a type nlohmann refused in a way the checks above missed
    error = fmt::format("{}: {}", assets.string(), e.what());
    return false;
  }
}

// The pointer leads into the weapons list and holds until that list is changed or the ContentData
// goes away; an unknown id gives null. FindEnemy and FindLevel work the same way on their own
// lists.
const WeaponSpec* ContentData::FindWeapon(std::string_view id) const {
  for (const auto& w : weapons)
    if (w.id == id) return &w;
  return nullptr;
}

const EnemySpec* ContentData::FindEnemy(std::string_view id) const {
  for (const auto& e : enemies)
    if (e.id == id) return &e;
  return nullptr;
}

const LevelSpec* ContentData::FindLevel(std::string_view scene) const {
  for (const auto& l : levels)
    if (l.scene == scene) return &l;
  return nullptr;
}

}  // namespace rb
