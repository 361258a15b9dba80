/*
 * Checks where FindInterfaceFont takes the interface font from: the path in search.env, fontconfig
 * or the data folder, and what its error says when it finds none. The fixture gives each test a
 * fresh temporary folder, which can serve as the data folder. DataWithBundledFont fills that
 * folder from the installed DejaVu Sans, so the tests that expect a font need it on the machine.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <system_error>

#include "engine/render/FontLookup.h"
#include "engine/render/GlyphAtlas.h"

namespace rb {
namespace {

namespace fs = std::filesystem;

struct FontLookupTest : ::testing::Test {
  fs::path dir;
  void SetUp() override {
    // mkdtemp writes the unique name over the six X's in place, so the pattern has to be a
    // writable string.
    std::string pattern = ::testing::TempDir() + "rb-fonts-XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir = pattern;
  }
  void TearDown() override {
    // The error_code overload keeps a failed clean-up from throwing out of TearDown.
    std::error_code ignored;
    fs::remove_all(dir, ignored);
  }
  // A data folder holding a copy of the system's DejaVu Sans as the game ships it.
  fs::path DataWithBundledFont() {
    auto system = MatchFontconfig("DejaVu Sans");
    // fontconfig answers with a near match when a family is absent, so the family is compared too.
    // The empty path tells the caller to stop.
    if (!system || system->family != "DejaVu Sans") return {};
    fs::create_directories(dir / "fonts");
    fs::copy_file(system->file, dir / "fonts" / "DejaVuSans.ttf");
    return dir;
  }
};

TEST_F(FontLookupTest, FontconfigFindsDejaVuSansOnThisMachine) {
  FontSearch search;
  std::string error;
  auto font = FindInterfaceFont(search, error);
  ASSERT_TRUE(font) << error;
  EXPECT_EQ(font->source, "fontconfig");
  EXPECT_EQ(font->path.filename(), "DejaVuSans.ttf");
  GlyphAtlas atlas(256);
  ASSERT_TRUE(atlas.LoadFile(font->path.string(), error)) << error;
  EXPECT_TRUE(atlas.HasGlyph(U'Ж'));  // Cyrillic
  EXPECT_TRUE(atlas.HasGlyph(U'ğ'));  // Turkish
}

TEST_F(FontLookupTest, WithoutFontconfigTheCopyInTheDataFolderIsUsed) {
  fs::path data = DataWithBundledFont();
  ASSERT_FALSE(data.empty()) << "DejaVu Sans is not installed here";
  FontSearch search;
  search.useFontconfig = false;
  search.dataDir = data;
  std::string error;
  auto font = FindInterfaceFont(search, error);
  ASSERT_TRUE(font) << error;
  EXPECT_EQ(font->source, "data folder");
  EXPECT_EQ(font->path, data / "fonts" / "DejaVuSans.ttf");
}

TEST_F(FontLookupTest, NoFontAnywhereNamesWhatWasTriedAndTheFix) {
  FontSearch search;
  search.useFontconfig = false;
  search.dataDir = dir;
  std::string error;
  EXPECT_FALSE(FindInterfaceFont(search, error));
  EXPECT_NE(error.find((dir / "fonts" / "DejaVuSans.ttf").string()), std::string::npos) << error;
  EXPECT_NE(error.find("fonts-dejavu-core"), std::string::npos) << error;
}

TEST_F(FontLookupTest, TheVariableWinsAndAMissingFileIsAnError) {
  fs::path data = DataWithBundledFont();
  ASSERT_FALSE(data.empty());
  FontSearch search;
  search.env = (data / "fonts" / "DejaVuSans.ttf").string();
  std::string error;
  auto font = FindInterfaceFont(search, error);
  ASSERT_TRUE(font) << error;
  EXPECT_EQ(font->source, "RAGBRAWL_FONT");
  // DejaVu Sans is still there for fontconfig, yet a set path that leads nowhere must fail instead
  // of falling back.
  search.env = (dir / "missing.ttf").string();
  EXPECT_FALSE(FindInterfaceFont(search, error));
  EXPECT_NE(error.find("RAGBRAWL_FONT="), std::string::npos) << error;
}

}  // namespace
}  // namespace rb
