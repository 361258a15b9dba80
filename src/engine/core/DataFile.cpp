#include "engine/core/DataFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include <cerrno>
#include <cstring>

namespace rb {

namespace {

std::string Megabytes(std::size_t bytes) {
  return bytes % (1024u * 1024u) == 0 ? fmt::format("{} MB", bytes / (1024u * 1024u)) : fmt::format("{} bytes", bytes);
}

// The offset of the first array or object opened deeper than `maxDepth`, or npos. Exact for valid
// JSON; for anything else the parser reports its own fault, and nlohmann parses without recursion.
std::size_t TooDeepAt(std::string_view text, int maxDepth) {
  int depth = 0;
  bool inString = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (inString) {
      if (c == '\\') {
        ++i;
      } else if (c == '"') {
        inString = false;
      }
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > maxDepth) return i;
    } else if (c == ']' || c == '}') {
      if (depth > 0) --depth;
    }
  }
  return std::string_view::npos;
}

void Locate(std::string_view text, std::size_t byte, JsonParseError& error) {
  error.byte = byte;
  error.line = 1;
  error.column = 1;
  for (std::size_t i = 0; i < byte && i < text.size(); ++i) {
    if (text[i] == '\n') {
      ++error.line;
      error.column = 1;
    } else {
      ++error.column;
    }
  }
}

std::string Shortened(std::string_view text, std::size_t maxChars) {
  if (text.size() <= maxChars) return std::string(text);
  // Cut on a UTF-8 boundary so the message stays valid text.
  std::size_t cut = maxChars;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  return std::string(text.substr(0, cut)) + "…";
}

void Excerpt(const nlohmann::json& value, std::string& out, std::size_t limit, int depth) {
  if (out.size() > limit) return;
  if (value.is_object() || value.is_array()) {
    const bool object = value.is_object();
    out += object ? '{' : '[';
    if (depth >= 4 && !value.empty()) {
      out += "…";
    } else {
      bool first = true;
      for (auto it = value.begin(); it != value.end(); ++it) {
        if (out.size() > limit) break;
        if (!first) out += ',';
        first = false;
        if (object)
          out += nlohmann::json(it.key()).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + ':';
        Excerpt(*it, out, limit, depth + 1);
      }
    }
    out += object ? '}' : ']';
    return;
  }
  if (value.is_string()) {
    out += nlohmann::json(Shortened(value.get_ref<const std::string&>(), limit))
               .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return;
  }
  out += value.dump();
}

}  // namespace

DataFileRead ReadDataFile(const std::filesystem::path& file, std::size_t maxBytes) {
  DataFileRead result;
  int fd = open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    if (errno == ENOENT || errno == ENOTDIR) return result;
    result.status = DataFileRead::Status::Unusable;
    result.problem = std::string("it could not be opened: ") + std::strerror(errno);
    return result;
  }
  result.status = DataFileRead::Status::Unusable;
  struct stat info {};
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    result.problem = S_ISDIR(info.st_mode) ? "it is a folder, not a file" : "it is not a regular file";
    close(fd);
    return result;
  }
  if (static_cast<std::uintmax_t>(info.st_size) > maxBytes) {
    result.problem = "it is larger than " + Megabytes(maxBytes);
    close(fd);
    return result;
  }
  // The size may change while we read (or lie, on odd file systems): the cap is enforced as we go.
  std::string text;
  text.reserve(static_cast<std::size_t>(info.st_size));
  char buffer[65536];
  for (;;) {
    ssize_t got = read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      result.problem = std::string("it could not be read: ") + std::strerror(errno);
      close(fd);
      return result;
    }
    if (got == 0) break;
    if (text.size() + static_cast<std::size_t>(got) > maxBytes) {
      result.problem = "it is larger than " + Megabytes(maxBytes);
      close(fd);
      return result;
    }
    text.append(buffer, static_cast<std::size_t>(got));
  }
  close(fd);
  result.status = DataFileRead::Status::Ok;
  result.text = std::move(text);
  return result;
}

bool ParseJson(std::string_view text, nlohmann::json& out, JsonParseError& error, int maxDepth) {
  if (std::size_t at = TooDeepAt(text, maxDepth); at != std::string_view::npos) {
    Locate(text, at, error);
    error.message = fmt::format("nested deeper than {} levels of arrays and objects", maxDepth);
    return false;
  }
  try {
    out = nlohmann::json::parse(text.begin(), text.end());
    return true;
  } catch (const nlohmann::json::parse_error& e) {
    Locate(text, e.byte == 0 ? 0 : e.byte - 1, error);
    // "[json.exception.parse_error.101] parse error at line 1, column 2: syntax error ..."; keep the
    // end, whose "last read" part can quote a whole long token.
    std::string_view message = e.what();
    if (auto colon = message.find(": "); colon != std::string_view::npos) message.remove_prefix(colon + 2);
    error.message = Shortened(message, 160);
    return false;
  } catch (const std::exception& e) {
    error.message = Shortened(e.what(), 160);
    return false;
  }
}

bool ReadJsonFile(const std::filesystem::path& file, nlohmann::json& out, std::string& problem, std::size_t maxBytes) {
  DataFileRead read = ReadDataFile(file, maxBytes);
  if (!read.Ok()) {
    problem = "cannot be read (" +
              (read.status == DataFileRead::Status::Missing ? std::string("it does not exist") : read.problem) + ")";
    return false;
  }
  JsonParseError error;
  if (!ParseJson(read.text, out, error)) {
    problem = fmt::format("not valid JSON at line {}, column {}: {}", error.line, error.column, error.message);
    return false;
  }
  return true;
}

bool IsInsideFolder(const std::filesystem::path& relative) {
  if (relative.empty() || relative.is_absolute() || relative.has_root_name()) return false;
  for (const auto& part : relative)
    if (part == "..") return false;
  return true;
}

std::string ShownText(std::string_view text, std::size_t maxChars) {
  std::string out;
  std::size_t i = 0;
  for (; i < text.size() && i < maxChars; ++i) {
    auto c = static_cast<unsigned char>(text[i]);
    if (c == '\n')
      out += "\\n";
    else if (c == '\t')
      out += "\\t";
    else if (c < 0x20 || c == 0x7f)
      out += fmt::format("\\x{:02x}", c);
    else
      out += static_cast<char>(c);
  }
  if (i == text.size()) return out;
  // Cut on a UTF-8 boundary so the message stays valid text.
  while (!out.empty() && (static_cast<unsigned char>(out.back()) & 0xC0) == 0x80) out.pop_back();
  if (!out.empty() && (static_cast<unsigned char>(out.back()) & 0xC0) == 0xC0) out.pop_back();
  return out + "…";
}

std::string JsonExcerpt(const nlohmann::json& value, std::size_t maxChars) {
  std::string out;
  Excerpt(value, out, maxChars, 0);
  return Shortened(out, maxChars);
}

bool MakePrivateDirectories(const std::filesystem::path& dir, std::error_code& error) {
  error.clear();
  if (std::filesystem::is_directory(dir, error)) return true;
  std::filesystem::path parent = dir.parent_path();
  if (!parent.empty() && parent != dir && !MakePrivateDirectories(parent, error)) return false;
  if (mkdir(dir.c_str(), 0700) != 0) {
    const int reason = errno;
    if (reason == EEXIST && std::filesystem::is_directory(dir, error)) return true;  // made meanwhile
    // A file in the way reads better as "Not a directory" than as "File exists".
    error = std::error_code(reason == EEXIST ? ENOTDIR : reason, std::generic_category());
    return false;
  }
  // The umask may have taken bits away (even the owner's); the XDG rules ask for exactly 0700.
  if (chmod(dir.c_str(), 0700) != 0) {
    error = std::error_code(errno, std::generic_category());
    return false;
  }
  // Sync the parent so that the new folder (and so the first save in it) survives a power cut.
  int fd = open(parent.empty() ? "." : parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    fsync(fd);
    close(fd);
  }
  return true;
}

}  // namespace rb
