/*
 * Keeps one ordered table of clip recipes and turns it into samples, a JSON index and files.
 * Names, Generate and GenerateAll walk the same table, so its order is the order of the names and
 * of the generated clips; audio is rendered only when a recipe's make is called. Write stores the
 * WAV files first and publishes the index last through a temporary file.
 */
#include "SoundBank.h"

#include <fstream>
#include <functional>
#include <stdexcept>
#include <system_error>

#include <nlohmann/json.hpp>

#include "Jingles.h"
#include "MusicTracks.h"
#include "Sfx.h"
#include "WavWriter.h"

namespace rb::soundbank {

namespace {

struct Recipe {
  std::string name;
  ClipKind kind;
  // Renders on each call; nothing is cached here.
  std::function<Buffer()> make;
};

const std::vector<Recipe>& Recipes() {
  // Built once on first use and then shared by reference.
  static const std::vector<Recipe> recipes = [] {
    std::vector<Recipe> r;
    r.push_back({"tick", ClipKind::Sfx, MakeTick});
    for (int i = 1; i <= 4; ++i) {
      // i is captured by value because the lambda runs after the loop has ended. The same i gives
      // both the name and the variant, so swing_3 plays MakeSwing(3).
      r.push_back({"swing_" + std::to_string(i), ClipKind::Sfx, [i] { return MakeSwing(i); }});
    }
    for (int i = 1; i <= 3; ++i) {
      r.push_back({"hit_flesh_" + std::to_string(i), ClipKind::Sfx, [i] { return MakeHitFlesh(i); }});
    }
    for (int i = 1; i <= 3; ++i) {
      r.push_back({"hit_dull_" + std::to_string(i), ClipKind::Sfx, [i] { return MakeHitDull(i); }});
    }
    for (int i = 1; i <= 3; ++i) {
      r.push_back({"block_" + std::to_string(i), ClipKind::Sfx, [i] { return MakeBlock(i); }});
    }
    for (int i = 1; i <= 2; ++i) {
      r.push_back({"parry_" + std::to_string(i), ClipKind::Sfx, [i] { return MakeParry(i); }});
    }
    for (int i = 1; i <= 4; ++i) {
      r.push_back({"footstep_" + std::to_string(i), ClipKind::Sfx, [i] { return MakeFootstep(i); }});
    }
    for (int i = 1; i <= 3; ++i) {
      r.push_back({"grunt_" + std::to_string(i), ClipKind::Sfx, [i] { return MakeGrunt(i); }});
    }
    r.push_back({"shop_buy", ClipKind::Sfx, MakeShopBuy});
    r.push_back({"shop_select", ClipKind::Sfx, MakeShopSelect});
    r.push_back({"shop_nomoney", ClipKind::Sfx, MakeShopNoMoney});
    r.push_back({"shop_unlock", ClipKind::Sfx, MakeShopUnlock});
    r.push_back({"ad_prompt", ClipKind::Sfx, MakeAdPrompt});
    r.push_back({"click", ClipKind::Sfx, MakeClick});
    r.push_back({"win", ClipKind::Sfx, ComposeWinFanfare});
    r.push_back({"lose", ClipKind::Sfx, ComposeLoseCadence});
    r.push_back({"music_1", ClipKind::Music, ComposeArenaDrive});
    r.push_back({"music_2", ClipKind::Music, ComposeTavernJig});
    r.push_back({"music_3", ClipKind::Music, ComposeIronMarch});
    return r;
  }();
  return recipes;
}

}  // namespace

const char* KindName(ClipKind kind) { return kind == ClipKind::Music ? "music" : "sfx"; }

std::vector<std::string> SoundBank::Names() {
  std::vector<std::string> names;
  for (const Recipe& r : Recipes()) {
    names.push_back(r.name);
  }
  return names;
}

// Linear search that renders only the clip asked for.
Clip SoundBank::Generate(const std::string& name) {
  for (const Recipe& r : Recipes()) {
    if (r.name == name) {
      return Clip{r.name, r.kind, r.make()};
    }
  }
  throw std::invalid_argument("unknown clip name '" + name + "'");
}

// Holds the whole bank in memory, music included, before anything is written.
std::vector<Clip> SoundBank::GenerateAll() {
  std::vector<Clip> clips;
  for (const Recipe& r : Recipes()) {
    clips.push_back(Clip{r.name, r.kind, r.make()});
  }
  return clips;
}

std::string SoundBank::IndexJson(const std::vector<Clip>& clips) {
  nlohmann::json index = nlohmann::json::array();
  for (const Clip& c : clips) {
    // nlohmann::json objects sort their keys, so entries come out as file, kind, name, seconds.
    index.push_back(
        {{"name", c.name}, {"file", c.name + ".wav"}, {"seconds", c.Seconds()}, {"kind", KindName(c.kind)}});
  }
  return index.dump(2) + "\n";
}

void SoundBank::Write(const std::vector<Clip>& clips, const std::filesystem::path& dir) {
  std::error_code error;
  std::filesystem::create_directories(dir, error);
  // A folder that already exists is not an error here.
  if (error) {
    throw std::runtime_error("cannot create output folder " + dir.string() + ": " + error.message());
  }
  for (const Clip& c : clips) {
    WavWriter::Write(dir / (c.name + ".wav"), c.samples, kSampleRate);
  }
  const std::filesystem::path index = dir / "index.json";
  const std::filesystem::path partial = dir / "index.json.partial";
  {
    std::ofstream file(partial, std::ios::binary | std::ios::trunc);
    file << IndexJson(clips);
    // Closing first flushes buffered data, so a full disk shows up in the check that follows. It
    // also releases the file before the rename.
    file.close();
    if (!file) {
      throw std::runtime_error("failed while writing " + partial.string());
    }
  }
  // Both paths lie in the same folder, so this is a plain rename, and it replaces an index from an
  // earlier run.
  std::filesystem::rename(partial, index, error);
  if (error) {
    throw std::runtime_error("cannot move " + partial.string() + " to " + index.string() + ": " + error.message());
  }
}

}  // namespace rb::soundbank
