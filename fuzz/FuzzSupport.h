// Small helpers shared by the fuzz targets: a scratch folder for the loaders that read folders, and a
// way to stop with a message when a target finds a broken promise (libFuzzer then saves the input).
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace rb::fuzz {

[[noreturn]] inline void Broken(std::string_view what) {
  std::fprintf(stderr, "fuzz: %.*s\n", static_cast<int>(what.size()), what.data());
  std::fflush(stderr);
  __builtin_trap();
}

inline std::string_view Text(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// One private folder per fuzzing process, under $TMPDIR, removed when the process ends normally.
// (Kept on the heap so that it outlives the exit handler that removes it.)
inline const std::filesystem::path& ScratchFolder() {
  static const std::filesystem::path* folder = [] {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/ragbrawl-fuzz.XXXXXX";
    if (!mkdtemp(pattern.data())) Broken("cannot make a scratch folder");
    auto* made = new std::filesystem::path(pattern);
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(ScratchFolder(), ignored);
    });
    return made;
  }();
  return *folder;
}

inline void WriteBytes(const std::filesystem::path& file, std::string_view bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) Broken("cannot write a scratch file");
}

inline std::string ReadBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The first byte picks which of `count` files an input stands for; the rest is the file.
struct Pick {
  std::size_t which;
  std::string_view rest;
};
inline Pick PickFile(std::string_view input, std::size_t count) {
  if (input.empty()) return {0, input};
  return {static_cast<unsigned char>(input[0]) % count, input.substr(1)};
}

}  // namespace rb::fuzz
