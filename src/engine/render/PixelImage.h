// PixelImage: an RGBA8 picture in memory, top row first (screenshots, test read-backs).
#pragma once

#include <glm/glm.hpp>

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace rb {

class PixelImage {
 public:
  PixelImage() = default;
  PixelImage(int width, int height);

  int Width() const { return width; }
  int Height() const { return height; }
  bool Empty() const { return width == 0 || height == 0; }
  std::vector<std::uint8_t>& Bytes() { return rgba; }
  const std::vector<std::uint8_t>& Bytes() const { return rgba; }
  glm::u8vec4 At(int x, int y) const;  // (0, 0) is the top-left
  // The mean colour of a block, 0 to 255 per channel.
  glm::vec4 Average(int x, int y, int w, int h) const;
  void FlipRows();  // GL reads bottom row first
  // The next level of a mipmap chain: half the size (at least 1), each pixel the mean of the 2x2
  // block it covers (an odd last row or column takes part in the last block alone).
  PixelImage HalfSize() const;

  // Writes a PNG, creating the folder when missing; `error` names the file.
  bool SavePng(const std::filesystem::path& file, std::string& error) const;
  // The PNG file's bytes (RGB when every pixel is opaque, else RGBA), the rows compressed in
  // `bands` parts at once (0: one per core, up to 4). False when the image is empty or zlib fails.
  bool EncodePng(std::vector<unsigned char>& png, int bands = 0) const;

 private:
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;
};

// Reads an environment variable (getenv in the game, a table in tests).
using EnvReader = std::function<std::optional<std::string>(const char* name)>;

// Where F12 puts screenshots: $XDG_PICTURES_DIR, else the user-dirs.dirs entry, else ~/Pictures.
std::filesystem::path PicturesFolder(const EnvReader& env);
// "ragbrawl-20240131-142501.png", with "-2", "-3"... when that name is taken in `folder`.
std::filesystem::path ScreenshotPath(const std::filesystem::path& folder, std::time_t when);

}  // namespace rb
