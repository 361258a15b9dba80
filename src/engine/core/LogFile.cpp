/*
 * Copies log lines into a rotating file through a spdlog logger of its own. Open does the steps
 * that can fail with an error first, and only then builds the object, whose constructor attaches
 * the sink that feeds Write. Write problems end in Fail, which silences the file for the rest of
 * the object's life.
 */
#include "engine/core/LogFile.h"

#include <spdlog/sinks/rotating_file_sink.h>
#include <spdlog/spdlog.h>

#include <cstdio>
#include <system_error>

#include "engine/core/DataFile.h"

namespace rb {

namespace {
spdlog::level::level_enum SpdLevel(LogLevel level) {
  switch (level) {
    case LogLevel::Info:
      return spdlog::level::info;
    case LogLevel::Warning:
      return spdlog::level::warn;
    case LogLevel::Error:
      return spdlog::level::err;
  }
  return spdlog::level::info;
}
}  // namespace

std::unique_ptr<LogFile> LogFile::Open(Log& log, const std::filesystem::path& dir, LogLevel minimum,
                                       const std::vector<CapturingSink::Line>& earlier, std::string& error) {
  std::error_code ec;
  if (!MakePrivateDirectories(dir, ec)) {
    error = "cannot make the log folder " + dir.string() + ": " + ec.message();
    return nullptr;
  }
  std::filesystem::path path = dir / kFileName;
  std::shared_ptr<spdlog::logger> logger;
  try {
    // The count passed here covers only the rotated files: 3 kept files are the current one plus 2
    // older.
    auto sink = std::make_shared<spdlog::sinks::rotating_file_sink_mt>(path.string(), kMaxBytes, kKeptFiles - 1,
                                                                       /*rotate_on_open=*/true);
    // Not registered with spdlog: each Engine's file is its own.
    logger = std::make_shared<spdlog::logger>("ragbrawl-file", std::move(sink));
    logger->set_pattern("[%Y-%m-%d %H:%M:%S.%e] [%l] %v");
    // Lets everything through, since Write has already applied `minimum`.
    logger->set_level(spdlog::level::trace);
    // Every line reaches the disk at once, so a crash keeps the lines that led to it.
    logger->flush_on(spdlog::level::trace);
  } catch (const std::exception& e) {
    error = "cannot open the log file " + path.string() + ": " + e.what();
    return nullptr;
  }
  std::unique_ptr<LogFile> file(new LogFile(log, path, std::move(logger), minimum));
  LogFile* self = file.get();
  // spdlog hands errors met while logging to this handler instead of throwing them to the caller,
  // so Write's catch alone would miss a failed write.
  self->logger->set_error_handler([self](const std::string& problem) { self->Fail(problem); });
  // Going through Write applies `minimum` to these lines too, and keeps them from reaching the
  // log's other sinks again.
  for (const auto& line : earlier) file->Write(line.level, line.text);
  return file;
}

LogFile::LogFile(Log& l, std::filesystem::path p, std::shared_ptr<spdlog::logger> lg, LogLevel m)
    : log(l), path(std::move(p)), logger(std::move(lg)), minimum(m) {
  sink = log.AddSink([this](LogLevel level, std::string_view text) { Write(level, text); });
}

LogFile::~LogFile() {
  // The sink captures `this`, so it must be gone before the members are.
  log.RemoveSink(sink);
  try {
    logger->flush();
  } catch (const std::exception&) {
  }
}

void LogFile::Write(LogLevel level, std::string_view text) {
  if (failed || static_cast<int>(level) < static_cast<int>(minimum)) return;
  try {
    // The text is an argument, not the format string, so braces in a line are written as they are.
    logger->log(SpdLevel(level), "{}", text);
  } catch (const std::exception& e) {
    Fail(e.what());
  }
}

void LogFile::Fail(const std::string& problem) {
  if (failed) return;
  failed = true;
  // Not through the log: that would come straight back here.
  std::fprintf(stderr, "[error] the log file %s stopped: %s\n", path.string().c_str(), problem.c_str());
}

}  // namespace rb
