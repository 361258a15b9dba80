/*
 * Keeps linked GL programs in one file per key, laid out as the raw Header, then the driver
 * string, then the binary itself. Store and Load are two halves of that format, so a change to one
 * needs the same change in the other. Load does the cheap comparisons first and hands bytes to GL
 * only once the checksum fits; each failure just returns false, which tells the caller to compile.
 * Both do nothing unless the constructor found a folder and driver support.
 */
#include "engine/render/ShaderBinaryCache.h"

#include "engine/core/DataFile.h"
#include "engine/render/Gl.h"

#include <unistd.h>

#include <fmt/format.h>
#include <array>
#include <cstring>
#include <fstream>
#include <system_error>
#include <vector>

namespace rb {

namespace {

constexpr std::array<char, 8> kMagic = {'R', 'B', 'G', 'L', 'B', 'I', 'N', '1'};
constexpr std::uint64_t kMaxBinary = 64u << 20;  // far above any program of ours: a bigger length is damage
constexpr std::uint32_t kMaxDriver = 4096;

// Each byte is xored in and the result multiplied, wrapping at 64 bits, so the order of bytes
// counts. File names and checksums both come from here: changing it orphans every saved file.
std::uint64_t Fnv(const void* data, std::size_t size, std::uint64_t h = 1469598103934665603ull) {
  const auto* p = static_cast<const unsigned char*>(data);
  for (std::size_t i = 0; i < size; ++i) {
    h ^= p[i];
    h *= 1099511628211ull;
  }
  return h;
}

// Written and read as plain memory, so field order, sizes and the machine's byte order are the
// file format. The two 32-bit fields fill one 8-byte slot, which leaves no padding in the 40
// bytes.
struct Header {
  std::array<char, 8> magic;
  std::uint32_t format;
  std::uint32_t driverLength;
  std::uint64_t key;
  std::uint64_t binaryLength;
  std::uint64_t checksum;
};

std::string GlString(GLenum name) {
  const auto* s = reinterpret_cast<const char*>(glGetString(name));
  return s ? s : "";
}

}  // namespace

// `supported` tests the member, as `f` has been moved from by then; it works because `folder` is
// declared first. With a folder given, a GL context must be current here.
ShaderBinaryCache::ShaderBinaryCache(std::filesystem::path f, std::string d)
    : folder(std::move(f)), driver(std::move(d)), supported(!folder.empty() && Supported()) {}

std::string ShaderBinaryCache::DriverId() {
  return GlString(GL_VENDOR) + " | " + GlString(GL_RENDERER) + " | " + GlString(GL_VERSION);
}

bool ShaderBinaryCache::Supported() {
#ifdef RB_GLES
  return false;  // WebGL 2 hands out no program binaries
#else
  // epoxy gives the version as ten times major plus minor, so 41 is GL 4.1.
  if (epoxy_gl_version() < (epoxy_is_desktop_gl() ? 41 : 30) && !epoxy_has_gl_extension("GL_ARB_get_program_binary"))
    return false;
  // A driver may offer the calls and yet list no formats.
  GLint formats = 0;
  glGetIntegerv(GL_NUM_PROGRAM_BINARY_FORMATS, &formats);
  return formats > 0;
#endif
}

std::uint64_t ShaderBinaryCache::Key(std::string_view text) { return Fnv(text.data(), text.size()); }

std::filesystem::path ShaderBinaryCache::FileFor(std::uint64_t key) const {
  return folder / fmt::format("{:016x}.glbin", key);
}

bool ShaderBinaryCache::Load(unsigned int program, std::uint64_t key) {
  if (!supported) return false;
  std::ifstream in(FileFor(key), std::ios::binary);
  if (!in) return false;
  auto reject = [&] {
    ++rejected;
    return false;
  };
  Header h{};
  // Both lengths are checked before they size a buffer, so a damaged header cannot ask for
  // gigabytes.
  if (!in.read(reinterpret_cast<char*>(&h), sizeof h) || h.magic != kMagic || h.key != key ||
      h.driverLength != driver.size() || h.driverLength > kMaxDriver || h.binaryLength == 0 ||
      h.binaryLength > kMaxBinary)
    return reject();
  std::string writer(h.driverLength, '\0');
  if (!in.read(writer.data(), static_cast<std::streamsize>(writer.size())) || writer != driver) return reject();
  std::vector<char> binary(static_cast<std::size_t>(h.binaryLength));
  // The peek also turns away a file with bytes left over after the binary.
  if (!in.read(binary.data(), static_cast<std::streamsize>(binary.size())) ||
      in.peek() != std::char_traits<char>::eof())
    return reject();
  if (Fnv(binary.data(), binary.size()) != h.checksum) return reject();
#ifndef RB_GLES
  glProgramBinary(program, h.format, binary.data(), static_cast<GLsizei>(binary.size()));
#endif
  GLint ok = GL_FALSE;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  if (ok != GL_TRUE) return reject();
  ++hits;
  return true;
}

void ShaderBinaryCache::Store(unsigned int program, std::uint64_t key) {
  if (!supported) return;
  GLint length = 0;
  glGetProgramiv(program, GL_PROGRAM_BINARY_LENGTH, &length);
  if (length <= 0 || static_cast<std::uint64_t>(length) > kMaxBinary) return;
  std::vector<char> binary(static_cast<std::size_t>(length));
  GLenum format = 0;
  GLsizei written = 0;
#ifndef RB_GLES
  glGetProgramBinary(program, length, &written, &format, binary.data());
#endif
  // The driver may write less than it announced; the buffer is cut to fit because Load expects
  // exactly binaryLength bytes.
  if (written <= 0) return;
  binary.resize(static_cast<std::size_t>(written));
  Header h{kMagic, format,        static_cast<std::uint32_t>(driver.size()),
           key,    binary.size(), Fnv(binary.data(), binary.size())};
  std::error_code error;
  MakePrivateDirectories(folder, error);
  // Written beside and renamed over: a reader never sees half a file, and two games at once do not mix.
  std::filesystem::path file = FileFor(key);
  std::filesystem::path temp = file;
  // Process 4711 writes "<key>.glbin.4711.tmp" in the same folder, which keeps the rename within
  // one filesystem.
  temp += fmt::format(".{}.tmp", static_cast<long>(getpid()));
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out) return;
    out.write(reinterpret_cast<const char*>(&h), sizeof h);
    out.write(driver.data(), static_cast<std::streamsize>(driver.size()));
    out.write(binary.data(), static_cast<std::streamsize>(binary.size()));
    if (!out.flush()) {
      out.close();
      std::filesystem::remove(temp, error);
      return;
    }
  }
  std::filesystem::rename(temp, file, error);
  if (error) std::filesystem::remove(temp, error);
}

}  // namespace rb
