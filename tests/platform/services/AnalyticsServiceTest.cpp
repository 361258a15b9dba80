/*
 * Runs the analytics service against a real temporary folder: events go in through DesignEvent and
 * come back as lines of JSON read from the queue file, while a sink on the shared Log counts the
 * messages. The fixture builds each service with the same folder and constant arguments, so cases
 * differ in their settings or in what already lies on disk. Between them the cases check
 * incomplete settings, the content of a queued event, rotation by size, and queues that cannot be
 * written.
 */
#include "platform/AnalyticsService.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "../TempDir.h"
#include "engine/core/Log.h"

namespace rb {
namespace {

using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

// Each line is parsed on its own, so a blank or half-written line throws and fails the test.
std::vector<nlohmann::json> Lines(const std::filesystem::path& file) {
  std::vector<nlohmann::json> out;
  std::istringstream in(ReadFile(file));
  for (std::string line; std::getline(in, line);) out.push_back(nlohmann::json::parse(line));
  return out;
}

struct AnalyticsFixture : ::testing::Test {
  Log log;
  // Declared after log because it is built from it; members are destroyed in reverse order, so the
  // sink also goes first.
  CapturingSink lines{log};
  TempDir dir;
  AnalyticsFixture() { log.SetStderrEnabled(false); }

  AnalyticsService Make(AnalyticsSettings settings = {}) {
    return AnalyticsService(log, std::move(settings), dir / "state", "s1", [] { return std::string("T"); });
  }
};

// The environment in the middle stays empty: only the project and the key decide whether the
// service is configured.
const AnalyticsSettings kConfigured{"proj-1", "", "key"};

TEST_F(AnalyticsFixture, UnconfiguredSaysSoOnceAndWritesNothing) {
  // Half a configuration is none: both the project and the key are needed.
  for (const AnalyticsSettings& settings :
       {AnalyticsSettings{}, AnalyticsSettings{"proj-1", "env", ""}, AnalyticsSettings{"", "env", "key"}}) {
    // The sink outlives each pass, so without this the second settings would also count the
    // messages of the first.
    lines.Clear();
    AnalyticsService analytics = Make(settings);
    analytics.Initialize();
    analytics.Initialize();  // the scene with the start-up behaviour loaded again
    EXPECT_FALSE(analytics.Configured());
    EXPECT_EQ(lines.Count("Analytics is not configured"), 1);
    EXPECT_EQ(lines.Count("analytics is off"), 1);
    analytics.DesignEvent("test_event");
    EXPECT_EQ(analytics.QueuedCount(), 0);
    EXPECT_FALSE(std::filesystem::exists(dir / "state")) << "not even the folder is made";
  }
}

TEST_F(AnalyticsFixture, ConfiguredEventsCarryTheProjectButNeverTheKey) {
  AnalyticsService analytics = Make({"proj-1", "env-2", "secret"});
  analytics.Initialize();
  EXPECT_TRUE(analytics.Configured());
  EXPECT_TRUE(lines.Lines().empty());
  analytics.DesignEvent("test_event");
  analytics.DesignEvent("second");
  auto queued = Lines(analytics.QueuePath());
  ASSERT_EQ(queued.size(), 2u);
  EXPECT_EQ(queued[1]["event"], "second");
  EXPECT_EQ(queued[0]["project"], "proj-1");
  EXPECT_EQ(queued[0]["environment"], "env-2");
  // Searches the raw text rather than a named field, so the key would be found under any name or
  // nesting.
  EXPECT_EQ(ReadFile(analytics.QueuePath()).find("secret"), std::string::npos);
  EXPECT_EQ(analytics.QueuedCount(), 2);
}

TEST_F(AnalyticsFixture, TheQueueRotatesAtOneMegabyte) {
  AnalyticsService analytics = Make(kConfigured);
  std::filesystem::create_directories(dir / "state");
  // With the newline this makes kRotateBytes - 9 bytes: still under the limit, but with less room
  // than one event's JSON line, so the next event has to rotate. The x's are not JSON either, so
  // Lines would throw if they stayed in the queue.
  std::string full(AnalyticsService::kRotateBytes - 10, 'x');
  full += "\n";
  WriteFile(analytics.QueuePath(), full);
  analytics.DesignEvent("after");
  EXPECT_EQ(ReadFile(dir / "state" / AnalyticsService::kRotatedFile), full);
  ASSERT_EQ(Lines(analytics.QueuePath()).size(), 1u);

  // A second rotation replaces the older file.
  WriteFile(analytics.QueuePath(), full);
  analytics.DesignEvent("again");
  EXPECT_EQ(ReadFile(dir / "state" / AnalyticsService::kRotatedFile), full);
  EXPECT_EQ(Lines(analytics.QueuePath())[0]["event"], "again");
  EXPECT_LE(std::filesystem::file_size(analytics.QueuePath()), AnalyticsService::kRotateBytes);
}

TEST_F(AnalyticsFixture, AFailingQueueIsReportedOnceNamingThePath) {
  // A plain file holds the folder's name, so the folder cannot be made, whatever rights the test
  // runs with.
  WriteFile(dir / "state", "a file where the folder should be");
  AnalyticsService analytics = Make(kConfigured);
  analytics.DesignEvent("a");
  analytics.DesignEvent("b");
  EXPECT_EQ(lines.Count("Analytics queue"), 1);
  EXPECT_EQ(lines.Count((dir / "state").string()), 1);
  EXPECT_EQ(analytics.QueuedCount(), 0);

  // An empty path is a different failure with its own wording, which keeps its count apart from
  // the messages already in the sink.
  AnalyticsService nowhere(log, kConfigured, {}, "s", {});
  nowhere.DesignEvent("a");
  nowhere.DesignEvent("b");
  EXPECT_EQ(lines.Count("no folder for its queue"), 1);
}

TEST(AnalyticsClockTest, UtcNowIsIso8601WithMilliseconds) {
  std::string now = AnalyticsService::UtcNow();
  // Date 10, 'T' 1, time 8, '.' 1, milliseconds 3 and 'Z' 1 make 24. Stopping here on another size
  // also keeps the indexes below in range.
  ASSERT_EQ(now.size(), 24u) << now;
  EXPECT_EQ(now[4], '-');
  EXPECT_EQ(now[10], 'T');
  EXPECT_EQ(now[19], '.');
  EXPECT_EQ(now.back(), 'Z');
}

TEST_F(AnalyticsFixture, TheQueueNeverFollowsALinkOrGrowsSomethingElse) {
  std::filesystem::create_directories(dir / "state");
  WriteFile(dir / "victim", "someone else's file\n");
  std::filesystem::create_symlink(dir / "victim", dir / "state" / AnalyticsService::kQueueFile);
  AnalyticsService analytics = Make(kConfigured);
  analytics.DesignEvent("a");
  EXPECT_EQ(ReadFile(dir / "victim"), "someone else's file\n");
  EXPECT_EQ(analytics.QueuedCount(), 0);
  EXPECT_EQ(lines.Count("symbolic link"), 1);
}

}  // namespace
}  // namespace rb
