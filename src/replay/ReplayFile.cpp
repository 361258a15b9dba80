/*
 * Turns a Replay into the bytes of a file and back, and moves those bytes to and from disk. Encode
 * joins a JSON header to the frames packed by EncodeFrames, compresses both and puts a fixed
 * prefix in front; Decode takes these layers off again, checking each before it uses the next.
 * Writer and Reader are the byte codec under both, so a field added on one side needs its mirror
 * at the same place on the other. Read loads a whole file for Decode.
 */
#include "replay/ReplayFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>

namespace rb {

namespace {

constexpr char kMagic[8] = {'R', 'B', 'R', 'E', 'P', 'L', 'A', 'Y'};
// 24 bytes: 8 of magic, then version, raw size, packed size and checksum at 4 each.
constexpr std::size_t kPrefix = 8 + 4 * 4;

// Frame tags: a byte of flags, or a run of frames that bring nothing new.
constexpr std::uint8_t kNewDelta = 1, kEvents = 2, kOverrides = 4, kCommands = 8, kReseed = 16;
// A run tag is exactly this byte, with the frame count after it; it is not combined with the flags
// above.
constexpr std::uint8_t kRun = 0x80;

// Event fields present (most events carry two or three).
constexpr std::uint8_t kFKey = 1, kFButton = 2, kFFinger = 4, kFStick = 8, kFPosition = 16, kFDelta = 32, kFAmount = 64;

// Appends numbers low byte first by shifting, so the layout does not depend on the machine's byte
// order. Floats go out as their raw bits and lose nothing to rounding.
class Writer {
 public:
  std::string bytes;
  void U8(std::uint8_t v) { bytes.push_back(static_cast<char>(v)); }
  void U32(std::uint32_t v) {
    for (int i = 0; i < 4; ++i) U8(static_cast<std::uint8_t>(v >> (8 * i)));
  }
  void U64(std::uint64_t v) {
    for (int i = 0; i < 8; ++i) U8(static_cast<std::uint8_t>(v >> (8 * i)));
  }
  // Seven bits per byte, lowest group first, with the top bit set on each byte but the last. 300
  // becomes AC 02: its low seven bits are 2C, plus 80, and 300 >> 7 leaves 2.
  void Var(std::uint64_t v) {
    while (v >= 0x80) {
      U8(static_cast<std::uint8_t>(v | 0x80));
      v >>= 7;
    }
    U8(static_cast<std::uint8_t>(v));
  }
  // Zigzag moves the sign into the lowest bit: 0, -1, 1, -2 become 0, 1, 2, 3. Without it -1 would
  // have all 64 bits set and take ten bytes.
  void Signed(std::int64_t v) { Var((static_cast<std::uint64_t>(v) << 1) ^ static_cast<std::uint64_t>(v >> 63)); }
  void F32(float f) {
    std::uint32_t u;
    std::memcpy(&u, &f, 4);
    U32(u);
  }
  void F64(double d) {
    std::uint64_t u;
    std::memcpy(&u, &d, 8);
    U64(u);
  }
  void Str(std::string_view s) {
    Var(s.size());
    bytes.append(s);
  }
};

// Reads what Writer wrote, from a buffer it does not own and that must outlive it. Failure is
// sticky: the first read past the end clears ok and moves pos to the end, and later reads give
// zeros or empty text. Callers may thus read several fields and test ok once, before they use the
// values.
class Reader {
 public:
  explicit Reader(std::string_view b) : b(b) {}
  bool ok = true;
  bool AtEnd() const { return pos >= b.size(); }
  std::uint8_t U8() {
    if (pos >= b.size()) return Fail(), 0;
    return static_cast<std::uint8_t>(b[pos++]);
  }
  std::uint32_t U32() {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(U8()) << (8 * i);
    return v;
  }
  std::uint64_t U64() {
    std::uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v |= static_cast<std::uint64_t>(U8()) << (8 * i);
    return v;
  }
  // Takes at most ten bytes, at shifts 0, 7 and so on up to 63; if the tenth still asks for more,
  // the reader fails. AC 02 gives 44, then 2 << 7 = 256, together 300.
  std::uint64_t Var() {
    std::uint64_t v = 0;
    for (int shift = 0; shift < 64 && ok; shift += 7) {
      std::uint8_t c = U8();
      v |= static_cast<std::uint64_t>(c & 0x7F) << shift;
      if (!(c & 0x80)) return v;
    }
    Fail();
    return 0;
  }
  // Undoes the zigzag: 3 gives 1 from the shift and -1 from the low bit, and 1 ^ -1 is -2.
  std::int64_t Signed() {
    std::uint64_t u = Var();
    return static_cast<std::int64_t>(u >> 1) ^ -static_cast<std::int64_t>(u & 1);
  }
  float F32() {
    std::uint32_t u = U32();
    float f;
    std::memcpy(&f, &u, 4);
    return f;
  }
  double F64() {
    std::uint64_t u = U64();
    double d;
    std::memcpy(&d, &u, 8);
    return d;
  }
  std::string Str() {
    std::uint64_t n = Var();
    // Compares with what is left instead of adding n to pos, since a huge n could wrap the sum
    // around and pass.
    if (!ok || n > b.size() - pos) return Fail(), std::string();
    std::string s(b.substr(pos, n));
    pos += n;
    return s;
  }
  std::string_view Take(std::size_t n) {
    if (n > b.size() - pos) return Fail(), std::string_view();
    std::string_view s = b.substr(pos, n);
    pos += n;
    return s;
  }
  void Fail() {
    ok = false;
    pos = b.size();
  }

 private:
  std::string_view b;
  std::size_t pos = 0;
};

// The mask says which fields follow, in a fixed order that ReadEvent repeats. A field equal to
// zero is left out, and the reader then keeps what a fresh InputEvent holds, so those defaults
// have to match the zeros tested here.
void WriteEvent(Writer& w, const InputEvent& e) {
  std::uint8_t mask = 0;
  if (e.key != Key::None) mask |= kFKey;
  if (e.button != 0) mask |= kFButton;
  if (e.finger != 0) mask |= kFFinger;
  if (e.stick != 0) mask |= kFStick;
  if (e.position != glm::vec2(0.0f)) mask |= kFPosition;
  if (e.delta != glm::vec2(0.0f)) mask |= kFDelta;
  if (e.amount != 0.0f) mask |= kFAmount;
  w.U8(static_cast<std::uint8_t>(e.type));
  w.U8(mask);
  if (mask & kFKey) w.Var(static_cast<std::uint64_t>(e.key));
  if (mask & kFButton) w.Signed(e.button);
  if (mask & kFFinger) w.Signed(e.finger);
  if (mask & kFStick) w.Signed(e.stick);
  if (mask & kFPosition) w.F32(e.position.x), w.F32(e.position.y);
  if (mask & kFDelta) w.F32(e.delta.x), w.F32(e.delta.y);
  if (mask & kFAmount) w.F32(e.amount);
}

// Expects a freshly constructed e, because fields missing from the mask are not touched. On false,
// e may be half filled and must not be used.
bool ReadEvent(Reader& r, InputEvent& e) {
  std::uint8_t type = r.U8();
  std::uint8_t mask = r.U8();
  // FocusLost serves as the highest type, so a type added after it needs this bound moved. Mask
  // bit 7 belongs to no field.
  if (type > static_cast<std::uint8_t>(InputEvent::Type::FocusLost) || (mask & 0x80)) return false;
  e.type = static_cast<InputEvent::Type>(type);
  if (mask & kFKey) {
    std::uint64_t k = r.Var();
    if (k >= static_cast<std::uint64_t>(kKeyCount)) return false;
    e.key = static_cast<Key>(k);
  }
  // The stored number can have 64 bits, so its range is tested before narrowing; otherwise
  // 4294967297 would come out as 1.
  auto small = [&r](int& out) {
    std::int64_t v = r.Signed();
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) return false;
    out = static_cast<int>(v);
    return true;
  };
  if ((mask & kFButton) && !small(e.button)) return false;
  if ((mask & kFFinger) && !small(e.finger)) return false;
  if ((mask & kFStick) && !small(e.stick)) return false;
  if (mask & kFPosition) e.position.x = r.F32(), e.position.y = r.F32();
  if (mask & kFDelta) e.delta.x = r.F32(), e.delta.y = r.F32();
  if (mask & kFAmount) e.amount = r.F32();
  return r.ok;
}

// Writes a frame time only when it changes, and folds empty frames with an unchanged time into one
// run. Three frames of equal time, the last with an event, become tag 1 and eight bytes of time,
// 80 01 for the run, then tag 2 with the event.
std::string EncodeFrames(const std::vector<ReplayFrame>& frames) {
  Writer w;
  // Outside the range the decoder accepts, so a valid first frame differs from it and writes its
  // time, which the decoder demands.
  double lastDelta = -1.0;
  std::uint64_t run = 0;
  // A pending run has to go out before the next full frame and again after the loop, or frames
  // would be reordered or lost at the end.
  auto flush = [&] {
    if (run == 0) return;
    w.U8(kRun);
    w.Var(run);
    run = 0;
  };
  for (const ReplayFrame& f : frames) {
    // 0.0 and -0.0 compare equal, so the sign is compared too and a change between them is still
    // written.
    bool sameDelta = f.realDelta == lastDelta && std::signbit(f.realDelta) == std::signbit(lastDelta);
    if (sameDelta && f.Empty()) {
      ++run;
      continue;
    }
    flush();
    std::uint8_t flags = 0;
    if (!sameDelta) flags |= kNewDelta;
    if (!f.events.empty()) flags |= kEvents;
    if (!f.overrides.empty()) flags |= kOverrides;
    if (!f.commands.empty()) flags |= kCommands;
    if (f.reseed) flags |= kReseed;
    w.U8(flags);
    if (flags & kNewDelta) w.F64(f.realDelta);
    if (flags & kReseed) w.U64(f.reseed->seed), w.U64(f.reseed->s0), w.U64(f.reseed->s1);
    if (flags & kEvents) {
      w.Var(f.events.size());
      for (const InputEvent& e : f.events) WriteEvent(w, e);
    }
    if (flags & kOverrides) {
      w.Var(f.overrides.size());
      for (const auto& [name, value] : f.overrides) w.Str(name), w.F32(value);
    }
    if (flags & kCommands) {
      w.Var(f.commands.size());
      for (const ReplayCommand& c : f.commands) {
        w.U8(static_cast<std::uint8_t>((c.beforeFrame ? 1 : 0) | (c.replayed ? 2 : 0) | (c.randomBefore ? 4 : 0)));
        w.Str(c.line);
        if (c.randomBefore) w.U64(c.randomBefore->seed), w.U64(c.randomBefore->s0), w.U64(c.randomBefore->s1);
      }
    }
    lastDelta = f.realDelta;
  }
  flush();
  return std::move(w.bytes);
}

// Rebuilds the list and insists on exactly the expected number of frames. On false, why holds the
// reason and frames a partial list for the caller to discard.
bool DecodeFrames(std::string_view bytes, std::uint64_t expected, std::vector<ReplayFrame>& frames, std::string& why) {
  Reader r(bytes);
  double lastDelta = 0.0;
  bool haveDelta = false;
  // Counts come from the file: each is checked against what is left, so a bad one cannot ask for
  // gigabytes.
  frames.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(expected, 1u << 22)));
  while (!r.AtEnd() && r.ok) {
    std::uint8_t tag = r.U8();
    if (tag == kRun) {
      std::uint64_t n = r.Var();
      // The subtraction is clamped so that it cannot wrap below zero. With 10 frames expected and
      // 7 decoded, a run of 3 passes, while a run of 4 is refused before anything is inserted.
      if (!haveDelta || n == 0 || n > expected - std::min<std::uint64_t>(expected, frames.size())) {
        why = "a run of frames is out of range";
        return false;
      }
      ReplayFrame empty;
      empty.realDelta = lastDelta;
      frames.insert(frames.end(), static_cast<std::size_t>(n), empty);
      continue;
    }
    if (tag & 0xE0) {
      why = "unknown frame tag";
      return false;
    }
    ReplayFrame f;
    if (tag & kNewDelta) {
      lastDelta = r.F64();
      haveDelta = true;
    } else if (!haveDelta) {
      why = "the first frame has no frame time";
      return false;
    }
    f.realDelta = lastDelta;
    // Also refuses NaN and infinity. Runs need no check of their own, since the time they repeat
    // has passed here first.
    if (!std::isfinite(f.realDelta) || f.realDelta < 0.0 || f.realDelta > 3600.0) {
      why = "a frame time is out of range";
      return false;
    }
    // Braces make the three reads happen from left to right, the order in which EncodeFrames wrote
    // them.
    if (tag & kReseed) f.reseed = Random::State{r.U64(), r.U64(), r.U64()};
    if (tag & kEvents) {
      std::uint64_t n = r.Var();
      // An event takes at least two bytes, so a count above the number of frame bytes cannot be
      // true; it is refused before resize allocates.
      if (n > bytes.size()) return why = "an event count is out of range", false;
      f.events.resize(static_cast<std::size_t>(n));
      for (InputEvent& e : f.events)
        if (!ReadEvent(r, e)) return why = "a malformed input event", false;
    }
    if (tag & kOverrides) {
      std::uint64_t n = r.Var();
      if (n > bytes.size()) return why = "an override count is out of range", false;
      // Stops at the first failed read; otherwise a large count would go on appending empty
      // entries.
      for (std::uint64_t i = 0; i < n && r.ok; ++i) {
        std::string name = r.Str();
        float value = r.F32();
        f.overrides.emplace_back(std::move(name), value);
      }
    }
    if (tag & kCommands) {
      std::uint64_t n = r.Var();
      if (n > bytes.size()) return why = "a command count is out of range", false;
      for (std::uint64_t i = 0; i < n && r.ok; ++i) {
        std::uint8_t flags = r.U8();
        ReplayCommand c;
        c.beforeFrame = flags & 1;
        c.replayed = flags & 2;
        c.line = r.Str();
        if (flags & 4) c.randomBefore = Random::State{r.U64(), r.U64(), r.U64()};
        f.commands.push_back(std::move(c));
      }
    }
    if (!r.ok) break;
    frames.push_back(std::move(f));
    if (frames.size() > expected) return why = "more frames than the header says", false;
  }
  if (!r.ok) return why = "the frames end in the middle of one", false;
  if (frames.size() != expected) return why = "fewer frames than the header says", false;
  return true;
}

// The keys are spelled again in TimeFromJson. A clock value that is not finite is dumped as null,
// which that function refuses.
nlohmann::json TimeJson(const Time::State& t) {
  return {{"gameTime", t.gameTime},           {"deltaTime", t.deltaTime}, {"realTime", t.realTime},
          {"realDeltaTime", t.realDeltaTime}, {"fixedTime", t.fixedTime}, {"accumulator", t.accumulator},
          {"timeScale", t.timeScale},         {"hold", t.hold},           {"frameCount", t.frameCount}};
}

// Presence and type are checked for all fields before the first get, which throws on a wrong type,
// so t stays unchanged on failure.
bool TimeFromJson(const nlohmann::json& j, Time::State& t) {
  if (!j.is_object()) return false;
  for (const char* f : {"gameTime", "deltaTime", "realTime", "realDeltaTime", "fixedTime", "accumulator", "timeScale"})
    if (!j.contains(f) || !j[f].is_number()) return false;
  if (!j.contains("hold") || !j["hold"].is_boolean() || !j.contains("frameCount") ||
      !j["frameCount"].is_number_integer())
    return false;
  t.gameTime = j["gameTime"].get<double>();
  t.deltaTime = j["deltaTime"].get<double>();
  t.realTime = j["realTime"].get<double>();
  t.realDeltaTime = j["realDeltaTime"].get<double>();
  t.fixedTime = j["fixedTime"].get<double>();
  t.accumulator = j["accumulator"].get<double>();
  t.timeScale = j["timeScale"].get<float>();
  t.hold = j["hold"].get<bool>();
  t.frameCount = j["frameCount"].get<std::int64_t>();
  return true;
}

// The parser stores whole numbers without a minus sign as unsigned, so negative and fractional
// values fail here.
bool IsU64(const nlohmann::json& j, const char* f) { return j.contains(f) && j[f].is_number_unsigned(); }

std::string Errno() { return std::strerror(errno); }

}  // namespace

double Replay::Seconds() const {
  double s = 0.0;
  for (const ReplayFrame& f : frames) s += f.realDelta;
  return s;
}

// Builds the payload first, because the prefix needs both its sizes and the checksum of the packed
// bytes. Null prefs, input and platform become empty objects, as Decode accepts only objects
// there.
std::string ReplayFile::Encode(const Replay& replay) {
  nlohmann::json hashes = nlohmann::json::array();
  for (const ReplayHash& h : replay.hashes) hashes.push_back({h.second, h.hash});
  nlohmann::json header = {{"build", replay.build},
                           {"scene", replay.scene},
                           {"recordedAt", replay.recordedAt},
                           {"seed", replay.random.seed},
                           {"random", {replay.random.s0, replay.random.s1}},
                           {"time", TimeJson(replay.time)},
                           {"prefs", replay.prefs.is_null() ? nlohmann::json::object() : replay.prefs},
                           {"input", replay.input.is_null() ? nlohmann::json::object() : replay.input},
                           {"platform", replay.platform.is_null() ? nlohmann::json::object() : replay.platform},
                           {"frames", replay.frames.size()},
                           {"hashes", hashes},
                           {"finalHash", replay.finalHash},
                           {"result", replay.result}};
  // Text that is not valid UTF-8 gets replacement characters; by default dump would throw on it.
  std::string headerText = header.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  Writer payload;
  // Tells Decode where the JSON ends: the frames start at 4 plus this length.
  payload.U32(static_cast<std::uint32_t>(headerText.size()));
  payload.bytes += headerText;
  payload.bytes += EncodeFrames(replay.frames);

  // Room for the worst case; compress2 then sets packedSize to the bytes it used, and the string
  // is cut to that.
  uLongf packedSize = compressBound(static_cast<uLong>(payload.bytes.size()));
  std::string packed(packedSize, '\0');
  compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize, reinterpret_cast<const Bytef*>(payload.bytes.data()),
            static_cast<uLong>(payload.bytes.size()), 6);
  packed.resize(packedSize);

  Writer file;
  file.bytes.append(kMagic, 8);
  file.U32(kFormatVersion);
  file.U32(static_cast<std::uint32_t>(payload.bytes.size()));
  file.U32(static_cast<std::uint32_t>(packed.size()));
  file.U32(static_cast<std::uint32_t>(
      crc32(0L, reinterpret_cast<const Bytef*>(packed.data()), static_cast<uInt>(packed.size()))));
  file.bytes += packed;
  return std::move(file.bytes);
}

// Settles the prefix, sizes and checksum before it inflates or parses anything. The result is
// gathered in a local Replay and moved to out at the very end, so a failed call leaves out as it
// was.
ReplayReadResult ReplayFile::Decode(std::string_view bytes, const std::string& build, Replay& out) {
  auto malformed = [](std::string why) {
    return ReplayReadResult{ReplayReadStatus::Malformed, "not a valid replay: " + why};
  };
  if (bytes.size() < kPrefix || std::memcmp(bytes.data(), kMagic, 8) != 0)
    return malformed("it does not start as a replay file does");
  Reader prefix(bytes.substr(8, kPrefix - 8));
  std::uint32_t version = prefix.U32();
  std::uint32_t rawSize = prefix.U32();
  std::uint32_t packedSize = prefix.U32();
  std::uint32_t crc = prefix.U32();
  if (version != kFormatVersion)
    return {ReplayReadStatus::OtherBuild, "the replay has format version " + std::to_string(version) +
                                              ", this build reads version " + std::to_string(kFormatVersion)};
  if (packedSize != bytes.size() - kPrefix)
    return malformed("its length does not match its header (cut short or padded)");
  if (rawSize > kMaxPayloadBytes) return malformed("its payload claims " + std::to_string(rawSize) + " bytes");
  std::string_view packed = bytes.substr(kPrefix);
  if (crc32(0L, reinterpret_cast<const Bytef*>(packed.data()), static_cast<uInt>(packed.size())) != crc)
    return malformed("its checksum does not match (the file is damaged)");
  std::string raw(rawSize, '\0');
  uLongf got = rawSize;
  // got goes in as the room in raw and comes back as the bytes produced; a payload shorter than
  // claimed is caught by comparing the two.
  if (uncompress(reinterpret_cast<Bytef*>(raw.data()), &got, reinterpret_cast<const Bytef*>(packed.data()),
                 static_cast<uLong>(packed.size())) != Z_OK ||
      got != rawSize)
    return malformed("its compressed payload does not inflate");

  Reader r(raw);
  std::uint32_t headerSize = r.U32();
  std::string_view headerText = r.Take(headerSize);
  if (!r.ok) return malformed("its header is cut short");
  nlohmann::json h = nlohmann::json::parse(headerText, nullptr, false);
  if (h.is_discarded() || !h.is_object()) return malformed("its header is not JSON");
  auto field = [](const char* name) {
    return "its header's field '" + std::string(name) + "' is missing or of the wrong type";
  };
  for (const char* f : {"build", "scene", "recordedAt", "result"})
    if (!h.contains(f) || !h[f].is_string()) return malformed(field(f));
  // Comes before the remaining fields are checked, so a replay from another build is reported as
  // that even if its other fields differ.
  if (!build.empty() && h["build"].get<std::string>() != build)
    return {ReplayReadStatus::OtherBuild, "the replay was recorded by build " + h["build"].get<std::string>() +
                                              " and this is build " + build +
                                              "; it only plays in the build that made it"};
  for (const char* f : {"seed", "frames", "finalHash"})
    if (!IsU64(h, f)) return malformed(field(f));
  if (!h.contains("random") || !h["random"].is_array() || h["random"].size() != 2 ||
      !h["random"][0].is_number_unsigned() || !h["random"][1].is_number_unsigned())
    return malformed(field("random"));
  Replay replay;
  if (!h.contains("time") || !TimeFromJson(h["time"], replay.time)) return malformed(field("time"));
  for (const char* f : {"prefs", "input", "platform"})
    if (!h.contains(f) || !h[f].is_object()) return malformed(field(f));
  if (!h.contains("hashes") || !h["hashes"].is_array()) return malformed(field("hashes"));
  for (const auto& e : h["hashes"]) {
    if (!e.is_array() || e.size() != 2 || !e[0].is_number_integer() || !e[1].is_number_unsigned())
      return malformed(field("hashes"));
    replay.hashes.push_back({e[0].get<int>(), e[1].get<std::uint64_t>()});
  }
  replay.build = h["build"].get<std::string>();
  replay.scene = h["scene"].get<std::string>();
  replay.recordedAt = h["recordedAt"].get<std::string>();
  replay.result = h["result"].get<std::string>();
  replay.random = {h["seed"].get<std::uint64_t>(), h["random"][0].get<std::uint64_t>(),
                   h["random"][1].get<std::uint64_t>()};
  replay.prefs = h["prefs"];
  replay.input = h["input"];
  replay.platform = h["platform"];
  replay.finalHash = h["finalHash"].get<std::uint64_t>();
  // A run of a few bytes can stand for a huge number of frames, so the payload limit alone does
  // not bound the list; this one does.
  if (h["frames"].get<std::uint64_t>() > kMaxFrames)
    return malformed("its header claims " + std::to_string(h["frames"].get<std::uint64_t>()) +
                     " frames, more than any match");
  std::string why;
  if (!DecodeFrames(std::string_view(raw).substr(4 + headerSize), h["frames"].get<std::uint64_t>(), replay.frames, why))
    return malformed(why);
  out = std::move(replay);
  return {};
}

ReplayReadResult ReplayFile::Read(const std::filesystem::path& path, const std::string& build, Replay& out) {
  auto bad = [&path](ReplayReadStatus s, const std::string& why) {
    return ReplayReadResult{s, "'" + path.string() + "': " + why};
  };
  // O_NONBLOCK keeps open from waiting on a named pipe that has no writer; the check below then
  // turns the pipe away. fstat asks about the open descriptor, so the file checked is the file
  // read.
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return bad(ReplayReadStatus::Unreadable, "cannot open it: " + Errno());
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return bad(ReplayReadStatus::Unreadable, "not a regular file");
  }
  if (static_cast<std::uint64_t>(st.st_size) > kMaxFileBytes) {
    close(fd);
    return bad(ReplayReadStatus::Malformed,
               "not a valid replay: it is " + std::to_string(st.st_size) + " bytes, more than any replay");
  }
  std::string bytes(static_cast<std::size_t>(st.st_size), '\0');
  std::size_t have = 0;
  // read may return less than asked, or be interrupted by a signal, so it repeats. If the file
  // ends early, the string is cut to what came and Decode's length check refuses it.
  while (have < bytes.size()) {
    ssize_t got = read(fd, bytes.data() + have, bytes.size() - have);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    have += static_cast<std::size_t>(got);
  }
  close(fd);
  bytes.resize(have);
  ReplayReadResult result = Decode(bytes, build, out);
  if (!result.ok()) result.error = "'" + path.string() + "': " + result.error;
  return result;
}

bool ReplayFile::Write(const std::filesystem::path& path, const Replay& replay, std::string& error) {
  return WriteFileDurably(path, Encode(replay), DurableWriteOptions{}, error) == DurableWriteStatus::Written;
}

DurableWriteStatus ReplayFile::WriteNew(const std::filesystem::path& path, const Replay& replay, std::string& error) {
  return WriteFileDurably(path, Encode(replay), DurableWriteOptions{.replace = false}, error);
}

}  // namespace rb
