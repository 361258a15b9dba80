/*
 * Checks an in-memory RGBA image and its way to disk: halving, flipping, averaging, PNG encoding,
 * and the choice of folder and name for a screenshot. Pixels go in through Bytes(), four bytes
 * each, row by row from the top, and are read back with At(). Encoded pictures are examined by
 * other code than the encoder: CheckedImageData walks the chunks with zlib, and stb_image decodes
 * the pixels. Files are written inside a TempDir, and Env stands in for the process environment.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <vector>

#include "engine/render/PixelImage.h"

#include <stb_image.h>
#include <zlib.h>

namespace rb::test {
namespace {

namespace fs = std::filesystem;

// Owns a fresh folder for one test and deletes it with its contents on leaving scope, also when an
// ASSERT returns early.
struct TempDir {
  fs::path path;
  TempDir() {
    char tmpl[] = "/tmp/rb-render-XXXXXX";
    path = mkdtemp(tmpl);
  }
  ~TempDir() { fs::remove_all(path); }
};

// The returned reader holds its own copy of the map, so it may outlive the argument. A missing
// name gives nullopt while a name set to "" gives an empty string, a difference the folder test
// relies on.
EnvReader Env(std::map<std::string, std::string> vars) {
  return [vars](const char* name) -> std::optional<std::string> {
    auto it = vars.find(name);
    return it == vars.end() ? std::nullopt : std::optional<std::string>(it->second);
  };
}

// The mipmap levels made on the CPU: the GL chain's sizes, each pixel the rounded mean of its block.
TEST(PixelImage, HalfSizeGivesTheNextMipmapLevel) {
  // Writes the same value into all four channels, so the alpha check below can reuse the expected
  // colour values.
  auto grey = [](int w, int h, auto value) {
    PixelImage image(w, h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        for (int c = 0; c < 4; ++c)
          image.Bytes()[(static_cast<std::size_t>(y * w + x)) * 4 + static_cast<std::size_t>(c)] =
              static_cast<std::uint8_t>(value(x, y));
    return image;
  };
  struct Case {
    const char* what;
    PixelImage from;
    int width, height;
    std::vector<int> values;  // the first channel of each pixel, row by row
  };
  // In the first case the left block holds 0, 10, 100 and 110, mean 55, and the right one 20, 30,
  // 120 and 130, mean 75. In the single row, 255 and 0 average 127.5 and round up to 128. The tall
  // one splits its five rows into 0, 1 (0.5, rounded to 1) and 2, 3, 4 (mean 3).
  const Case cases[] = {
      {"even: 2x2 blocks", grey(4, 2, [](int x, int y) { return x * 10 + y * 100; }), 2, 1, {55, 75}},
      {"odd width: the last column joins the last block", grey(3, 2, [](int x, int) { return x * 30; }), 1, 1, {30}},
      {"a single row stays one row", grey(4, 1, [](int x, int) { return x == 0 ? 255 : 0; }), 2, 1, {128, 0}},
      {"one pixel stays one pixel", grey(1, 1, [](int, int) { return 7; }), 1, 1, {7}},
      {"a tall one", grey(1, 5, [](int, int y) { return y; }), 1, 2, {1, 3}},
  };
  for (const Case& c : cases) {
    PixelImage half = c.from.HalfSize();
    // The sizes are asserted first because the loop below uses them to address both the pixels and
    // the value list.
    ASSERT_EQ(half.Width(), c.width) << c.what;
    ASSERT_EQ(half.Height(), c.height) << c.what;
    for (int i = 0; i < c.width * c.height; ++i) {
      EXPECT_EQ(half.At(i % c.width, i / c.width).r, c.values[static_cast<std::size_t>(i)]) << c.what << " pixel " << i;
      EXPECT_EQ(half.At(i % c.width, i / c.width).a, c.values[static_cast<std::size_t>(i)]) << c.what << " alpha";
    }
  }
}

TEST(PicturesFolder, ComesFromTheVariableThenTheUserDirsFileThenHome) {
  TempDir t;
  fs::create_directories(t.path / "cfg");
  std::ofstream(t.path / "cfg" / "user-dirs.dirs")
      << "# written by xdg-user-dirs-update\nXDG_PICTURES_DIR=\"$HOME/Bilder\"\n";
  std::string home = (t.path / "home").string();
  EXPECT_EQ(PicturesFolder(Env({{"XDG_PICTURES_DIR", "/shots"}, {"HOME", home}})), fs::path("/shots"));
  // $HOME inside the file is replaced by the HOME of the same reader, and the comment line above
  // the entry is passed over.
  EXPECT_EQ(PicturesFolder(Env({{"XDG_CONFIG_HOME", (t.path / "cfg").string()}, {"HOME", home}})),
            fs::path(home) / "Bilder");
  EXPECT_EQ(PicturesFolder(Env({{"XDG_CONFIG_HOME", (t.path / "none").string()}, {"HOME", home}})),
            fs::path(home) / "Pictures");
  // A variable that is set but empty counts as not set; taken literally it would give an empty
  // path.
  EXPECT_EQ(PicturesFolder(Env({{"XDG_PICTURES_DIR", ""}, {"HOME", home}})), fs::path(home) / "Pictures");
}

TEST(Screenshots, GetATimeStampedNameThatNeverOverwritesAndTheFolderIsMade) {
  TempDir t;
  std::time_t when = 1700000000;
  fs::path first = ScreenshotPath(t.path, when);
  EXPECT_EQ(first.parent_path(), t.path);
  // This moment is 14 November 2023, 22:13 UTC, which is already the 15th further east. The prefix
  // stops before the last digit of the day so that the time zone does not matter.
  EXPECT_EQ(first.filename().string().rfind("ragbrawl-2023111", 0), 0u) << first;
  // The file has to exist before the second call, since the same second would otherwise give the
  // same free name again.
  std::ofstream(first) << "taken";
  fs::path second = ScreenshotPath(t.path, when);
  EXPECT_EQ(second.stem().string(), first.stem().string() + "-2");

  PixelImage image(4, 2);
  image.Bytes()[0] = 255;
  std::string error;
  // Neither "a" nor "b" exists yet, so SavePng has to create both.
  fs::path nested = t.path / "a" / "b" / "shot.png";
  ASSERT_TRUE(image.SavePng(nested, error)) << error;
  std::ifstream in(nested, std::ios::binary);
  char sig[8] = {};
  in.read(sig, 8);
  // Byte 0 of a PNG signature is a non-ASCII marker; the letters follow at 1 to 3.
  EXPECT_EQ(std::string(sig + 1, 3), "PNG");
}

// Walks a PNG's chunks: each one's CRC must hold; gives the inflated image data (zlib checks its
// Adler sum), empty when anything is wrong.
std::vector<unsigned char> CheckedImageData(const std::vector<unsigned char>& png) {
  // PNG stores its numbers with the highest byte first.
  auto u32 = [&](std::size_t at) {
    return static_cast<std::uint32_t>(png[at]) << 24 | static_cast<std::uint32_t>(png[at + 1]) << 16 |
           static_cast<std::uint32_t>(png[at + 2]) << 8 | png[at + 3];
  };
  std::vector<unsigned char> idat;
  // The chunks start after the 8-byte signature. Each has 12 bytes around its data: length, type
  // and CRC, four bytes apiece.
  std::size_t at = 8;
  bool ended = false;
  while (at + 12 <= png.size() && !ended) {
    std::uint32_t size = u32(at);
    if (at + 12 + size > png.size()) return {};
    std::string type(png.begin() + static_cast<std::ptrdiff_t>(at + 4),
                     png.begin() + static_cast<std::ptrdiff_t>(at + 8));
    // The CRC covers the type and the data but not the length, hence 4 + size from the type
    // onwards.
    uLong crc = crc32(0, &png[at + 4], 4 + size);
    if (crc != u32(at + 8 + size)) {
      ADD_FAILURE() << "bad CRC on " << type;
      return {};
    }
    // The IDAT chunks are pieces of a single zlib stream, so they must be joined in file order
    // before inflating.
    if (type == "IDAT") idat.insert(idat.end(), &png[at + 8], &png[at + 8] + size);
    ended = type == "IEND";
    at += 12 + size;
  }
  // A file without IEND, or with bytes after it, is refused.
  if (!ended || at != png.size()) return {};
  // 4 MiB is ample: the largest case here, 640x70 with alpha, inflates to 70 * 2561 = 179270
  // bytes. A larger result would make uncompress fail and return empty.
  std::vector<unsigned char> raw(1 << 22);
  uLongf rawSize = raw.size();
  if (uncompress(raw.data(), &rawSize, idat.data(), idat.size()) != Z_OK) return {};
  raw.resize(rawSize);
  return raw;
}

// The PNG read back by another decoder gives every pixel as it was, whatever the size, the alpha
// and the number of bands the rows were compressed in; an opaque picture is stored as RGB.
TEST(Screenshots, APngDecodesToTheSamePixelsWhateverItsBands) {
  struct Case {
    const char* name;
    int width, height;
    bool translucent;
    std::vector<int> bands;
  };
  const Case cases[] = {
      {"one pixel", 1, 1, false, {0, 1, 4}},
      {"odd size with alpha", 37, 5, true, {0, 1, 2, 5, 9}},
      {"one row", 300, 1, false, {0, 3}},
      {"tall, noisy", 129, 301, false, {0, 1, 3, 4, 7}},
      {"wide with alpha", 640, 70, true, {0, 1, 2}},
  };
  for (const Case& c : cases) {
    PixelImage image(c.width, c.height);
    // A fixed seed gives the same noise on each run, so a failure can be repeated.
    std::uint32_t seed = 12345;
    for (std::size_t i = 0; i < image.Bytes().size(); ++i) {
      seed = seed * 1664525u + 1013904223u;
      // Runs of one colour (a UI) broken by noise (a scene).
      std::uint8_t v =
          (i / 4) % 97 < 60 ? static_cast<std::uint8_t>((i / 400) * 7) : static_cast<std::uint8_t>(seed >> 24);
      image.Bytes()[i] = i % 4 == 3 ? 255 : v;
    }
    // Rounds the middle byte down to the start of its pixel and steps to its alpha: for 37x5, 740
    // / 2 = 370 becomes 368, then 371. One such pixel is enough to require RGBA.
    if (c.translucent) image.Bytes()[image.Bytes().size() / 2 / 4 * 4 + 3] = 17;
    for (int bands : c.bands) {
      SCOPED_TRACE(std::string(c.name) + ", bands " + std::to_string(bands));
      std::vector<unsigned char> png;
      ASSERT_TRUE(image.EncodePng(png, bands));
      // Each PNG row begins with one filter byte, so 37 pixels with alpha take 1 + 148 = 149
      // bytes.
      std::size_t rowBytes = 1 + static_cast<std::size_t>(c.width) * (c.translucent ? 4 : 3);
      EXPECT_EQ(CheckedImageData(png).size(), rowBytes * static_cast<std::size_t>(c.height));
      int w = 0, h = 0, stored = 0;
      // The last argument asks for four channels whatever the file holds, to match Bytes(); the
      // file's own channel count arrives in stored.
      stbi_uc* pixels = stbi_load_from_memory(png.data(), static_cast<int>(png.size()), &w, &h, &stored, 4);
      ASSERT_NE(pixels, nullptr) << stbi_failure_reason();
      std::vector<std::uint8_t> decoded(pixels, pixels + static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
      stbi_image_free(pixels);
      EXPECT_EQ(w, c.width);
      EXPECT_EQ(h, c.height);
      EXPECT_EQ(stored, c.translucent ? 4 : 3);
      EXPECT_TRUE(decoded == image.Bytes());
    }
  }
  std::vector<unsigned char> png;
  EXPECT_FALSE(PixelImage().EncodePng(png));
}

TEST(Screenshots, AFileThatCannotBeWrittenIsReportedByName) {
  TempDir t;
  std::ofstream(t.path / "blocker") << "a file where a folder should be";
  PixelImage image(2, 2);
  std::string error;
  // "blocker" is a plain file, so no folder can be made in its place.
  EXPECT_FALSE(image.SavePng(t.path / "blocker" / "shot.png", error));
  EXPECT_NE(error.find("blocker"), std::string::npos) << error;
  // The folder is writable this time; it is the empty image that is refused.
  EXPECT_FALSE(PixelImage().SavePng(t.path / "empty.png", error));
  EXPECT_NE(error.find("empty.png"), std::string::npos) << error;
}

TEST(PixelImages, FlipRowsAndAverageBlocks) {
  PixelImage image(2, 3);
  auto& b = image.Bytes();
  for (int x = 0; x < 2; ++x) b[static_cast<std::size_t>(x * 4)] = 200;  // the top row is red
  image.FlipRows();
  EXPECT_EQ(image.At(0, 2).r, 200);
  EXPECT_EQ(image.At(0, 0).r, 0);
  // Red is 200 in one row of three, and flipping does not change the mean.
  EXPECT_FLOAT_EQ(image.Average(0, 0, 2, 3).r, 200.0f / 3.0f);
  // Reading outside the image gives a zero pixel instead of touching memory beyond it.
  EXPECT_EQ(image.At(5, 5), glm::u8vec4(0));
}

}  // namespace
}  // namespace rb::test
