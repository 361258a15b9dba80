// FontLookup: finds the interface font. The text needs Latin, Cyrillic and Turkish glyphs, which
// DejaVu Sans has: $RAGBRAWL_FONT when set, then DejaVu Sans as fontconfig knows it, then the copy in
// the game's data folder (fonts/DejaVuSans.ttf), then whatever sans font fontconfig offers instead.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace rb {

struct FontSearch {
  std::optional<std::string> env;  // $RAGBRAWL_FONT
  std::filesystem::path dataDir;   // the installed data folder; may be empty
  bool useFontconfig = true;       // tests switch the system's fonts off
};

struct FontChoice {
  std::filesystem::path path;
  std::string source;  // "RAGBRAWL_FONT", "fontconfig", "data folder", "fontconfig substitute"
};

// Nullopt when nothing fits; `error` then lists what was tried.
std::optional<FontChoice> FindInterfaceFont(const FontSearch& search, std::string& error);
// The process's $RAGBRAWL_FONT with fontconfig on and `dataDir`.
FontSearch DefaultFontSearch(const std::filesystem::path& dataDir);

// What fontconfig matches for `family`: the file and the family it really is (it always offers
// something, so a caller compares the family). Nullopt without fontconfig or without any font.
struct FontconfigMatch {
  std::filesystem::path file;
  std::string family;
};
std::optional<FontconfigMatch> MatchFontconfig(const std::string& family);

}  // namespace rb
