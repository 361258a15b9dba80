// Fuzzes the content files (weapons, skins, enemies, levels, line-ups; the first byte picks which,
// the others stay as shipped): each is loaded or refused with a message naming the file.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "content/ContentData.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const char* const files[] = {"weapons/weapons.json", "fighters/skins.json", "fighters/enemies.json",
                                      "levels/levels.json", "levels/lineups.json"};
  static const std::filesystem::path assets = [] {
    std::filesystem::path made = rb::fuzz::ScratchFolder() / "assets";
    for (const char* file : files) {
      std::filesystem::create_directories((made / file).parent_path());
      std::filesystem::copy_file(std::filesystem::path(RB_FUZZ_ASSETS) / file, made / file);
    }
    return made;
  }();

  rb::fuzz::Pick pick = rb::fuzz::PickFile(rb::fuzz::Text(data, size), 5);
  std::filesystem::path file = assets / files[pick.which];
  std::string original = rb::fuzz::ReadBytes(file);
  rb::fuzz::WriteBytes(file, pick.rest);
  rb::ContentData content;
  std::string error;
  if (rb::ContentData::Load(assets, content, error)) {
    if (content.skins.empty()) rb::fuzz::Broken("loaded without the fallback skin");
    for (const auto& level : content.levels) (void)content.FindLevel(level.scene);
  } else if (error.find(std::filesystem::path(files[pick.which]).filename().string()) == std::string::npos) {
    rb::fuzz::Broken("a refusal does not name the file");
  }
  rb::fuzz::WriteBytes(file, original);
  return 0;
}
