// ReplayFile: the replay file format, its reading and its durable writing.
//
// A file is "RBREPLAY", the format version, the payload's raw and compressed sizes and its CRC-32
// (little endian, 4 bytes each), then the zlib-compressed payload: the header as JSON (length first)
// followed by the frames, delta- and run-length-encoded (a frame with nothing new is one byte, and a run
// of such frames one entry). Reading checks every part and says what is wrong; a replay made by another
// build is refused by name, since the same input may play out differently there.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/DurableFile.h"
#include "replay/Replay.h"

namespace rb {

enum class ReplayReadStatus { Ok, Malformed, OtherBuild, Unreadable };

struct ReplayReadResult {
  ReplayReadStatus status = ReplayReadStatus::Ok;
  std::string error;  // one line naming the file and what is wrong
  bool ok() const { return status == ReplayReadStatus::Ok; }
};

class ReplayFile {
 public:
  static constexpr std::uint32_t kFormatVersion = 1;
  static constexpr std::size_t kMaxFileBytes = 64u << 20;      // far above any real match
  static constexpr std::size_t kMaxPayloadBytes = 256u << 20;  // what the payload may inflate to
  static constexpr std::uint64_t kMaxFrames = 2'000'000;       // nine hours at 60 fps
  static constexpr const char* kExtension = ".rbreplay";

  static std::string Encode(const Replay& replay);
  // `build` is the running game's; empty accepts any (tests of the format itself).
  static ReplayReadResult Decode(std::string_view bytes, const std::string& build, Replay& out);

  static ReplayReadResult Read(const std::filesystem::path& path, const std::string& build, Replay& out);
  // Through WriteFileDurably (a unique temp file beside it, synced, renamed over, the folder synced):
  // a crash leaves no torn replay, and two games writing at once never share a temp file.
  static bool Write(const std::filesystem::path& path, const Replay& replay, std::string& error);
  // The same, for a new name: a file already there is kept and AlreadyThere returned.
  static DurableWriteStatus WriteNew(const std::filesystem::path& path, const Replay& replay, std::string& error);
};

// The build that this program is: the version and the commit it was configured from.
const std::string& ReplayBuildId();

}  // namespace rb
