// Fuzzes the replay reader (a replay may come from anyone who shares one): any bytes are refused with
// a reason or decoded, and a decoded replay writes out and reads back to the same bytes. After the
// first byte, an input is the file as it is (odd byte) or its payload (even byte), which is wrapped
// here in a valid header and checksum so that mutations reach the frame decoder instead of stopping
// at the checksum.
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/FuzzSupport.h"
#include "replay/ReplayFile.h"

namespace {

std::string Wrapped(std::string_view payload) {
  uLongf packedSize = compressBound(static_cast<uLong>(payload.size()));
  std::string packed(packedSize, '\0');
  if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize, reinterpret_cast<const Bytef*>(payload.data()),
                static_cast<uLong>(payload.size()), 1) != Z_OK)
    rb::fuzz::Broken("cannot compress a payload");
  packed.resize(packedSize);
  std::string file = "RBREPLAY";
  auto u32 = [&file](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) file.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  };
  u32(rb::ReplayFile::kFormatVersion);
  u32(static_cast<std::uint32_t>(payload.size()));
  u32(static_cast<std::uint32_t>(packed.size()));
  u32(static_cast<std::uint32_t>(
      crc32(0L, reinterpret_cast<const Bytef*>(packed.data()), static_cast<uInt>(packed.size()))));
  return file + packed;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  rb::fuzz::Pick pick = rb::fuzz::PickFile(rb::fuzz::Text(data, size), 2);
  std::string file = pick.which == 0 ? Wrapped(pick.rest) : std::string(pick.rest);
  rb::Replay replay;
  rb::ReplayReadResult read = rb::ReplayFile::Decode(file, "", replay);
  if (!read.ok()) {
    if (read.error.empty()) rb::fuzz::Broken("a refused replay gives no reason");
    if (read.error.find('\n') != std::string::npos) rb::fuzz::Broken("a refusal takes more than one line");
    return 0;
  }
  std::string written = rb::ReplayFile::Encode(replay);
  rb::Replay again;
  if (!rb::ReplayFile::Decode(written, "", again).ok()) rb::fuzz::Broken("a decoded replay does not read back");
  if (rb::ReplayFile::Encode(again) != written) rb::fuzz::Broken("a decoded replay reads back differently");
  return 0;
}
