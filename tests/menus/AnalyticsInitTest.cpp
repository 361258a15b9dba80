/*
 * Loads a scene holding the analytics component and reads what the service queued on disk. The
 * queue lives in a temporary directory, and session and clock are fixed, so the records don't
 * depend on the time of the run. Each load creates a new component, which reports its event again.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "MenuFixture.h"
#include "menus/AnalyticsInit.h"
#include "platform/AnalyticsService.h"

namespace rb::test {
namespace {

namespace fs = std::filesystem;

struct AnalyticsInitTest : MenuFixture {
  // The process id keeps test processes running side by side out of each other's queue.
  fs::path dir = fs::temp_directory_path() / ("rb-analytics-" + std::to_string(::getpid()));
  std::shared_ptr<AnalyticsService> analytics;

  void SetUp() override {
    MenuFixture::SetUp();
    analytics = std::make_shared<AnalyticsService>(engine.GetLog(), AnalyticsSettings{"proj", "", "key"}, dir,
                                                   "session", [] { return std::string("2024-05-01T12:00:00.000Z"); });
    engine.GetServices().Provide<AnalyticsService>(analytics);
    Register("Menu", [](Scene& s) { s.CreateObject("AnalyticsInit").AddComponent<AnalyticsInit>(); });
  }
  void TearDown() override { fs::remove_all(dir); }
};

TEST_F(AnalyticsInitTest, TheFirstFrameStartsTheServiceAndReportsTheStartEvent) {
  Load("Menu");
  EXPECT_TRUE(analytics->Initialized());
  EXPECT_EQ(analytics->QueuedCount(), 1);
  std::ifstream in(analytics->QueuePath());
  std::string line;
  // The queue holds one JSON object per line, so the first line is a whole record.
  std::getline(in, line);
  EXPECT_EQ(nlohmann::json::parse(line)["event"], "test_event");
}

TEST_F(AnalyticsInitTest, EveryLoadOfTheSceneReportsAgain) {
  Load("Menu");
  Load("Menu");
  EXPECT_EQ(analytics->QueuedCount(), 2);
}

}  // namespace
}  // namespace rb::test
