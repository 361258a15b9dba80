// ShaderBinaryCache: linked GL programs kept on disk between runs, so that a start-up loads the driver's
// own binaries instead of compiling GLSL again (a good part of the time to the first picture on a CPU
// rasteriser). A file is used only when everything in it checks out: our header, the driver that wrote
// it (vendor, renderer and version strings), the hash of the sources and a checksum of the binary; the
// driver must then also accept it. Anything else is compiled afresh and the file rewritten, so a
// corrupt, truncated or foreign cache costs one compile and nothing more.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace rb {

class ShaderBinaryCache {
 public:
  // `driver` names the GL implementation that reads and writes the files (DriverId() with a context).
  ShaderBinaryCache(std::filesystem::path folder, std::string driver);

  // The current context's vendor, renderer and version, one line; needs a current GL context.
  static std::string DriverId();
  // Whether the current context can save and load program binaries at all.
  static bool Supported();

  // A hash of everything that goes into a program; the file name.
  static std::uint64_t Key(std::string_view text);

  // Links `program` (a fresh, empty program object) from the file for `key`: true when the driver took it.
  bool Load(unsigned int program, std::uint64_t key);
  // Writes the binary of a linked `program` (built with the retrievable hint) under `key`.
  void Store(unsigned int program, std::uint64_t key);

  const std::filesystem::path& Folder() const { return folder; }
  std::filesystem::path FileFor(std::uint64_t key) const;
  int Hits() const { return hits; }
  int Rejected() const { return rejected; }  // files that were there but not used

 private:
  std::filesystem::path folder;
  std::string driver;
  bool supported;
  int hits = 0;
  int rejected = 0;
};

}  // namespace rb
