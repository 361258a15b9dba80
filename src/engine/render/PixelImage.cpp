/*
 * Keeps a picture as tightly packed RGBA bytes, samples and shrinks it, and writes it out as a
 * PNG. SavePng creates the folder, then either has EncodePng build the whole file in memory with
 * zlib or lets stb_image_write do the work, depending on RB_HAVE_ZLIB. In the zlib build EncodePng
 * splits the rows into bands, DeflateBand compresses each one, and the pieces and their checksums
 * are joined in row order inside one IDAT chunk. PicturesFolder and ScreenshotPath choose where a
 * screenshot goes and write nothing themselves.
 */
#include "engine/render/PixelImage.h"

#include <algorithm>
#include <ctime>
#include <fstream>
#include <system_error>

#ifdef RB_HAVE_ZLIB
#include <zlib.h>

#include <cstdio>
#include <memory>
#ifndef __EMSCRIPTEN__
#include <thread>
#endif
#else
#define STBIW_WINDOWS_UTF8
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>
#endif

namespace rb {

// The byte count reads the members after clamping, which relies on width and height being declared
// before rgba. A negative size gives an empty picture.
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

// The block is clipped to the picture and the mean covers only the pixels inside: a 4x4 block at
// (-2, 0) averages 2 columns. A block wholly outside gives zero.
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
      // In a 5 wide picture half.width is 2: pixel 0 takes columns 0 and 1, pixel 1 takes 2, 3 and
      // 4. A 1 wide picture stays 1 wide and reads its single column.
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
      // Adding n / 2 rounds to nearest: a sum of 6 over 4 pixels gives 2, where plain division
      // would give 1.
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

#ifdef RB_HAVE_ZLIB
namespace {

// A screenshot is written with zlib directly: no filter (flat UI colours compress as well without
// one, and filtering was a third of the time), a quick level, and the rows deflated in bands on
// several threads, joined into one stream (each band but the last ends on a full flush, so the next
// starts on a byte boundary with no back references: a valid single deflate stream).
constexpr int kPngLevel = 2;

struct Band {
  std::vector<unsigned char> out;
  // Adler-32 starts at 1, and adler32_combine expects each part to have been started that way.
  uLong adler = 1;
  std::size_t rawBytes = 0;
  bool ok = false;
};

// Runs on several threads at once: it only reads rgba and writes to its own band. The band's ok
// stays false when setup or a deflate call fails, and EncodePng checks it after the joins.
void DeflateBand(const std::vector<std::uint8_t>& rgba, int width, int firstRow, int endRow, int channels, bool last,
                 Band& band) {
  z_stream z{};
  // Negative window bits give raw deflate with no header or trailer, which lets EncodePng join the
  // bands under one header and checksum of its own.
  if (deflateInit2(&z, kPngLevel, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return;
  // Each PNG row starts with a filter byte, so 100 RGB pixels take 301 bytes.
  const std::size_t rowBytes = 1 + static_cast<std::size_t>(width) * static_cast<std::size_t>(channels);
  std::vector<unsigned char> row(rowBytes);
  band.out.resize(deflateBound(&z, static_cast<uLong>(rowBytes * static_cast<std::size_t>(endRow - firstRow))) + 64);
  z.next_out = band.out.data();
  z.avail_out = static_cast<uInt>(band.out.size());
  bool ok = true;
  for (int y = firstRow; y < endRow && ok; ++y) {
    const std::uint8_t* src = &rgba[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) * 4];
    row[0] = 0;  // filter: none
    if (channels == 4) {
      std::copy(src, src + static_cast<std::size_t>(width) * 4, row.begin() + 1);
    } else {
      unsigned char* d = row.data() + 1;
      for (int x = 0; x < width; ++x, src += 4, d += 3) {
        d[0] = src[0];
        d[1] = src[1];
        d[2] = src[2];
      }
    }
    band.adler = adler32(band.adler, row.data(), static_cast<uInt>(rowBytes));
    band.rawBytes += rowBytes;
    z.next_in = row.data();
    z.avail_in = static_cast<uInt>(rowBytes);
    bool end = y + 1 == endRow;
    int flush = end ? (last ? Z_FINISH : Z_FULL_FLUSH) : Z_NO_FLUSH;
    int r = deflate(&z, flush);
    // Input left over means the output buffer was full. The row buffer is reused for the next row,
    // so nothing may remain unread.
    ok = (r == Z_OK || r == Z_STREAM_END) && z.avail_in == 0;
    if (end && last) ok = ok && r == Z_STREAM_END;
  }
  band.out.resize(band.out.size() - z.avail_out);
  deflateEnd(&z);
  band.ok = ok;
}

// PNG and the zlib trailer store numbers with the high byte first: 800 becomes 00 00 03 20.
void PutU32(std::vector<unsigned char>& v, std::uint32_t x) {
  for (int shift = 24; shift >= 0; shift -= 8) v.push_back(static_cast<unsigned char>(x >> shift));
}

// The length counts the data alone, while the CRC covers the type and the data.
void PutChunk(std::vector<unsigned char>& png, const char type[4], const unsigned char* data, std::size_t size) {
  PutU32(png, static_cast<std::uint32_t>(size));
  std::size_t typeAt = png.size();
  png.insert(png.end(), type, type + 4);
  png.insert(png.end(), data, data + size);
  uLong crc = crc32(0, &png[typeAt], 4);
  if (size > 0) crc = crc32(crc, data, static_cast<uInt>(size));  // a null buffer would reset the sum
  PutU32(png, static_cast<std::uint32_t>(crc));
}

}  // namespace
#endif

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
#ifdef RB_HAVE_ZLIB
  std::vector<unsigned char> png;
  if (!EncodePng(png)) {
    error = "cannot compress the picture for " + file.string();
    return false;
  }
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> out(std::fopen(file.string().c_str(), "wb"), std::fclose);
  bool written = out && std::fwrite(png.data(), 1, png.size(), out.get()) == png.size();
  // fclose flushes buffered bytes and can fail on its own, so its result counts too; release()
  // stops the smart pointer from closing the file again.
  if (out && std::fclose(out.release()) != 0) written = false;
  if (!written) {
    error = "cannot write " + file.string();
    std::filesystem::remove(file, ec);  // no half picture left behind
    return false;
  }
#else
  // One filter for every row ("up": each row against the one above) rather than trying all five per
  // row, which took more time than the compression; and a quick compression level.
  stbi_write_force_png_filter = 2;
  stbi_write_png_compression_level = 2;
  if (!stbi_write_png(file.string().c_str(), width, height, 4, rgba.data(), width * 4)) {
    error = "cannot write " + file.string();
    return false;
  }
#endif
  return true;
}

#ifdef RB_HAVE_ZLIB
bool PixelImage::EncodePng(std::vector<unsigned char>& png, int bands) const {
  if (Empty()) return false;
  // An opaque picture (every screenshot) goes out as RGB: a quarter less to compress and to store.
  bool opaque = true;
  for (std::size_t i = 3; i < rgba.size() && opaque; i += 4) opaque = rgba[i] == 255;
  const int channels = opaque ? 3 : 4;
  if (bands <= 0) {
#ifdef __EMSCRIPTEN__
    bands = 1;
#else
    // Bands of at least 64 rows: below that a thread costs more than it saves.
    bands = static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 4u));
#endif
    // 720 rows allow 11 bands, so the core count decides; 130 rows allow 2 and anything under 128
    // gets 1.
    bands = std::min(bands, std::max(1, height / 64));
  }
  // A caller's own count is limited to one band per row, so no band is empty and the last one has
  // a final row to finish the stream on.
  bands = std::clamp(bands, 1, height);
  // Sized before any thread starts: the workers hold references into it, so it must not grow.
  std::vector<Band> parts(static_cast<std::size_t>(bands));
  // A band ends where the next begins, so there are no gaps or overlaps: 10 rows in 4 bands start
  // at 0, 2, 5 and 7.
  auto rowOf = [&](int b) { return static_cast<int>(static_cast<long long>(height) * b / bands); };
  {
#ifndef __EMSCRIPTEN__
    std::vector<std::thread> workers;
    for (int b = 1; b < bands; ++b) {
      Band& part = parts[static_cast<std::size_t>(b)];
      try {
        workers.emplace_back(DeflateBand, std::cref(rgba), width, rowOf(b), rowOf(b + 1), channels, b + 1 == bands,
                             std::ref(part));
      } catch (const std::system_error&) {
        DeflateBand(rgba, width, rowOf(b), rowOf(b + 1), channels, b + 1 == bands, part);  // no thread to be had
      }
    }
#endif
    DeflateBand(rgba, width, 0, rowOf(1), channels, bands == 1, parts[0]);
#ifndef __EMSCRIPTEN__
    for (std::thread& w : workers) w.join();
#endif
  }
  std::size_t total = 0;
  for (const Band& b : parts) {
    if (!b.ok) return false;
    total += b.out.size();
  }
  uLong adler = parts[0].adler;
  // Combining needs the uncompressed length of the right-hand part, and the parts must be taken in
  // row order.
  for (std::size_t b = 1; b < parts.size(); ++b)
    adler = adler32_combine(adler, parts[b].adler, static_cast<z_off_t>(parts[b].rawBytes));

  std::vector<unsigned char> idat;
  idat.reserve(total + 6);
  idat.push_back(0x78);  // deflate, 32 KB window
  idat.push_back(0x5E);  // a quick level; the check bits make 0x785E a multiple of 31
  for (const Band& b : parts) idat.insert(idat.end(), b.out.begin(), b.out.end());
  PutU32(idat, static_cast<std::uint32_t>(adler));

  png.clear();
  // The rest of the file is 57 bytes: 8 of signature, 25 for IHDR, 12 around IDAT and 12 for IEND.
  png.reserve(idat.size() + 64);
  const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  png.insert(png.end(), signature, signature + 8);
  std::vector<unsigned char> header;
  PutU32(header, static_cast<std::uint32_t>(width));
  PutU32(header, static_cast<std::uint32_t>(height));
  header.insert(header.end(), {8, static_cast<unsigned char>(opaque ? 2 : 6), 0, 0, 0});  // 8 bits, RGB or RGBA
  PutChunk(png, "IHDR", header.data(), header.size());
  PutChunk(png, "IDAT", idat.data(), idat.size());
  PutChunk(png, "IEND", nullptr, 0);
  return true;
}
#else
// stb_image_write hands over the file through the callback, and each call appends its bytes to
// png.
bool PixelImage::EncodePng(std::vector<unsigned char>& png, int) const {
  if (Empty()) return false;
  png.clear();
  stbi_write_force_png_filter = 2;
  stbi_write_png_compression_level = 2;
  auto append = [](void* context, void* data, int size) {
    auto* out = static_cast<std::vector<unsigned char>*>(context);
    out->insert(out->end(), static_cast<unsigned char*>(data), static_cast<unsigned char*>(data) + size);
  };
  return stbi_write_png_to_func(append, &png, width, height, 4, rgba.data(), width * 4) != 0;
}
#endif

namespace {
// The XDG_PICTURES_DIR line of ~/.config/user-dirs.dirs, with $HOME expanded.
std::optional<std::filesystem::path> FromUserDirs(const std::filesystem::path& config, const std::string& home) {
  std::ifstream in(config / "user-dirs.dirs");
  std::string line;
  while (std::getline(in, line)) {
    const std::string key = "XDG_PICTURES_DIR=";
    // Only a line that starts with the key counts, so commented-out entries are passed over.
    if (line.rfind(key, 0) != 0) continue;
    std::string v = line.substr(key.size());
    if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
    // With a home of /home/user, "$HOME/Images" becomes "/home/user/Images".
    if (v.rfind("$HOME", 0) == 0) v = home + v.substr(5);
    if (!v.empty() && v.front() == '/') return std::filesystem::path(v);
  }
  return std::nullopt;
}
}  // namespace

// The first source that yields a path wins. The config folder is XDG_CONFIG_HOME or else
// ~/.config; with neither known, user-dirs.dirs is not looked for. Without HOME the last resort is
// a Pictures folder under the working directory.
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

// Uses local time to the second. A name counts as taken only once the file exists, so save one
// picture before asking for the next path.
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
