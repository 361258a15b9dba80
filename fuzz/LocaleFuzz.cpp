// Fuzzes the locale folder: the first byte picks whether the input is the index (languages.json), the
// English table or the French one; the rest of the shipped folder stays. Loading never crashes, and
// the catalogue then answers for every language it lists.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "engine/core/Log.h"
#include "fuzz/FuzzSupport.h"
#include "platform/LocalizationCatalog.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::filesystem::path folder = [] {
    std::filesystem::path made = rb::fuzz::ScratchFolder() / "locale";
    std::filesystem::create_directories(made);
    for (const auto& entry : std::filesystem::directory_iterator(RB_FUZZ_ASSETS "/locale"))
      std::filesystem::copy_file(entry.path(), made / entry.path().filename());
    return made;
  }();
  static const char* const files[] = {"languages.json", "English.json", "French.json"};
  static rb::Log* log = [] {
    auto* made = new rb::Log();
    made->SetStderrEnabled(false);
    return made;
  }();

  rb::fuzz::Pick pick = rb::fuzz::PickFile(rb::fuzz::Text(data, size), 3);
  std::filesystem::path file = folder / files[pick.which];
  std::string original = rb::fuzz::ReadBytes(file);
  rb::fuzz::WriteBytes(file, pick.rest);
  {
    rb::LocalizationCatalog catalog(*log);
    (void)catalog.LoadFolder(folder);
    for (const std::string& language : catalog.AllLanguages()) {
      if (!catalog.HasLanguage(language)) rb::fuzz::Broken("a listed language is not there");
      (void)catalog.SetCurrentLanguage(language);
      (void)catalog.Translate("menu.play");
      (void)catalog.Translate("no.such.key");
    }
  }
  rb::fuzz::WriteBytes(file, original);
  return 0;
}
