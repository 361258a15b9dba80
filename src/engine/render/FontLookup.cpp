/*
 * Finds a font file for the interface by trying sources in a fixed order: the environment's
 * choice, an exact fontconfig match, the bundled file, then whatever substitute fontconfig
 * offered. DefaultFontSearch gathers the inputs and FindInterfaceFont walks them, returning the
 * path with a label for its source. When nothing fits, the error text lists what was tried.
 */
#include "engine/render/FontLookup.h"

#include <cstdlib>
#include <system_error>

#ifdef RB_HAVE_FONTCONFIG
#include <fontconfig/fontconfig.h>
#endif

namespace rb {

namespace fs = std::filesystem;

namespace {
constexpr const char* kFamily = "DejaVu Sans";
constexpr const char* kBundled = "fonts/DejaVuSans.ttf";

bool IsFile(const fs::path& p) {
  // The error_code overload makes an unreadable path count as no file instead of throwing.
  std::error_code ec;
  return fs::is_regular_file(p, ec);
}
}  // namespace

std::optional<FontconfigMatch> MatchFontconfig(const std::string& family) {
#ifdef RB_HAVE_FONTCONFIG
  // A private configuration: the process-wide one would outlive every Engine and show up as a leak.
  FcConfig* config = FcInitLoadConfigAndFonts();
  if (!config) return std::nullopt;
  std::optional<FontconfigMatch> found;
  FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(family.c_str()));
  if (pattern) {
    FcPatternAddString(pattern, FC_STYLE, reinterpret_cast<const FcChar8*>("Book"));
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    if (FcPattern* match = FcFontMatch(config, pattern, &result)) {
      FcChar8* file = nullptr;
      FcChar8* name = nullptr;
      if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file) {
        // The strings fontconfig hands out belong to the matched pattern, so they are copied
        // before it is destroyed.
        FontconfigMatch m;
        m.file = reinterpret_cast<const char*>(file);
        if (FcPatternGetString(match, FC_FAMILY, 0, &name) == FcResultMatch && name)
          m.family = reinterpret_cast<const char*>(name);
        found = m;
      }
      FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
  }
  FcConfigDestroy(config);
  return found;
#else
  (void)family;
  return std::nullopt;
#endif
}

FontSearch DefaultFontSearch(const fs::path& dataDir) {
  FontSearch s;
  if (const char* env = std::getenv("RAGBRAWL_FONT")) s.env = env;
  s.dataDir = dataDir;
  return s;
}

std::optional<FontChoice> FindInterfaceFont(const FontSearch& s, std::string& error) {
  // A variable that is set but empty counts as unset, and the search goes on.
  if (s.env && !s.env->empty()) {
    if (IsFile(*s.env)) return FontChoice{*s.env, "RAGBRAWL_FONT"};
    // A font named on purpose that is missing is a mistake to report, not to paper over.
    error = "RAGBRAWL_FONT=" + *s.env + ": no such file";
    return std::nullopt;
  }
  std::string tried;
  std::optional<FontconfigMatch> match;
  if (s.useFontconfig) {
    match = MatchFontconfig(kFamily);
    // Fontconfig answers with its closest font even when the family is not installed, so the name
    // is compared; a different family is held back until the bundled file has been tried.
    if (match && match->family == kFamily && IsFile(match->file)) return FontChoice{match->file, "fontconfig"};
    tried += std::string(" fontconfig (\"") + kFamily + "\")";
  }
  // An empty data folder is skipped, otherwise the bundled path would resolve against the working
  // directory.
  if (!s.dataDir.empty()) {
    fs::path bundled = s.dataDir / kBundled;
    if (IsFile(bundled)) return FontChoice{bundled, "data folder"};
    tried += " " + bundled.string();
  }
  if (match && IsFile(match->file)) return FontChoice{match->file, "fontconfig substitute"};
  error = "no interface font found; tried" + tried + "; install fonts-dejavu-core or set RAGBRAWL_FONT";
  return std::nullopt;
}

}  // namespace rb
