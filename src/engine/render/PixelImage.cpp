#include "engine/render/PixelImage.h"

#include <algorithm>
#include <ctime>
#include <fstream>
#include <system_error>

#ifdef RB_HAVE_ZLIB
#include <zlib.h>

#include <cstdlib>

namespace {
// zlib's deflate at a low level in place of stb's own: a 720p screenshot in about a tenth of the time,
// a few per cent larger.
unsigned char* DeflateFast(unsigned char* data, int length, int* outLength, int /*quality*/) {
  uLongf size = compressBound(static_cast<uLong>(length));
  auto* out = static_cast<unsigned char*>(std::malloc(size));
  if (!out || compress2(out, &size, data, static_cast<uLong>(length), 2) != Z_OK) {
    std::free(out);
    return nullptr;
  }
  *outLength = static_cast<int>(size);
  return out;
}
}  // namespace
#define STBIW_ZLIB_COMPRESS DeflateFast
#endif

#define STBIW_WINDOWS_UTF8
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

namespace rb {

PixelImage::PixelImage(int w, int h)
    : width(std::max(w, 0)),
      height(std::max(h, 0)),
      rgba(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, 0) {}

glm::u8vec4 PixelImage::At(int x, int y) const {
  if (x < 0 || y < 0 || x >= width || y >= height) return glm::u8vec4(0);
  const std::uint8_t* p =
      &rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4];
  return {p[0], p[1], p[2], p[3]};
}

glm::vec4 PixelImage::Average(int x, int y, int w, int h) const {
  glm::dvec4 sum(0.0);
  int n = 0;
  for (int j = std::max(y, 0); j < std::min(y + h, height); ++j)
    for (int i = std::max(x, 0); i < std::min(x + w, width); ++i) {
      sum += glm::dvec4(At(i, j));
      ++n;
    }
  return n ? glm::vec4(sum / static_cast<double>(n)) : glm::vec4(0.0f);
}

PixelImage PixelImage::HalfSize() const {
  PixelImage half(std::max(1, width / 2), std::max(1, height / 2));
  for (int y = 0; y < half.height; ++y)
    for (int x = 0; x < half.width; ++x) {
      // The last block also takes an odd row or column left over (3 wide halves to 1: all three).
      int x0 = x * 2, y0 = y * 2;
      int x1 = x == half.width - 1 ? width : std::min(x0 + 2, width);
      int y1 = y == half.height - 1 ? height : std::min(y0 + 2, height);
      unsigned sum[4] = {0, 0, 0, 0};
      unsigned n = 0;
      for (int j = y0; j < y1; ++j)
        for (int i = x0; i < x1; ++i) {
          const std::uint8_t* p =
              &rgba[(static_cast<std::size_t>(j) * static_cast<std::size_t>(width) + static_cast<std::size_t>(i)) * 4];
          for (int c = 0; c < 4; ++c) sum[c] += p[c];
          ++n;
        }
      std::uint8_t* out = &half.rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(half.width) +
                                      static_cast<std::size_t>(x)) *
                                     4];
      for (int c = 0; c < 4; ++c) out[c] = static_cast<std::uint8_t>((sum[c] + n / 2) / n);
    }
  return half;
}

void PixelImage::FlipRows() {
  std::size_t row = static_cast<std::size_t>(width) * 4;
  for (int y = 0; y < height / 2; ++y)
    std::swap_ranges(rgba.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(y) * row),
                     rgba.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(y + 1) * row),
                     rgba.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(height - 1 - y) * row));
}

bool PixelImage::SavePng(const std::filesystem::path& file, std::string& error) const {
  if (Empty()) {
    error = "nothing to write to " + file.string() + " (the image is empty)";
    return false;
  }
  std::error_code ec;
  if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
  if (ec) {
    error = "cannot create the folder " + file.parent_path().string() + ": " + ec.message();
    return false;
  }
  // One filter for every row ("up": each row against the one above) rather than trying all five per
  // row, which took more time than the compression; and a quick compression level.
  stbi_write_force_png_filter = 2;
  stbi_write_png_compression_level = 2;
  if (!stbi_write_png(file.string().c_str(), width, height, 4, rgba.data(), width * 4)) {
    error = "cannot write " + file.string();
    return false;
  }
  return true;
}

namespace {
// The XDG_PICTURES_DIR line of ~/.config/user-dirs.dirs, with $HOME expanded.
std::optional<std::filesystem::path> FromUserDirs(const std::filesystem::path& config, const std::string& home) {
  std::ifstream in(config / "user-dirs.dirs");
  std::string line;
  while (std::getline(in, line)) {
    const std::string key = "XDG_PICTURES_DIR=";
    if (line.rfind(key, 0) != 0) continue;
    std::string v = line.substr(key.size());
    if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
    if (v.rfind("$HOME", 0) == 0) v = home + v.substr(5);
    if (!v.empty() && v.front() == '/') return std::filesystem::path(v);
  }
  return std::nullopt;
}
}  // namespace

std::filesystem::path PicturesFolder(const EnvReader& env) {
  if (auto v = env("XDG_PICTURES_DIR"); v && !v->empty()) return *v;
  std::string home = env("HOME").value_or("");
  std::filesystem::path config;
  if (auto c = env("XDG_CONFIG_HOME"); c && !c->empty())
    config = *c;
  else if (!home.empty())
    config = std::filesystem::path(home) / ".config";
  if (!config.empty())
    if (auto p = FromUserDirs(config, home)) return *p;
  if (home.empty()) return std::filesystem::current_path() / "Pictures";
  return std::filesystem::path(home) / "Pictures";
}

std::filesystem::path ScreenshotPath(const std::filesystem::path& folder, std::time_t when) {
  std::tm local{};
  localtime_r(&when, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  std::string base = std::string("ragbrawl-") + stamp;
  std::filesystem::path p = folder / (base + ".png");
  for (int n = 2; std::filesystem::exists(p); ++n) p = folder / (base + "-" + std::to_string(n) + ".png");
  return p;
}

}  // namespace rb
