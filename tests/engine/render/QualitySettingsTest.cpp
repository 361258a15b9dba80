/*
 * Checks the table of quality levels, how the starting level is picked and how it is switched
 * later. The constructor takes a configured index, AdaptToRenderer may then choose a lower start
 * for a software rasteriser, and SetQualityLevel or the console command changes it afterwards.
 * AdaptToRenderer also rewrites values in the table, so what a level contains depends on whether
 * it has run. Warnings are read back through a CapturingSink on a Log that keeps quiet on stderr.
 */
#include <gtest/gtest.h>

#include "engine/core/Console.h"
#include "engine/core/Log.h"
#include "engine/render/QualitySettings.h"

namespace rb::test {
namespace {

TEST(QualityLevels, AreLowMediumHighUltraAndEachStepShowsMore) {
  QualitySettings q;
  // Fatal on purpose: the checks below address levels by position and need these four in this
  // order.
  ASSERT_EQ(q.Names(), (std::vector<std::string>{"Low", "Medium", "High", "Ultra"}));
  const auto& l = q.Levels();
  EXPECT_EQ(l[0].shadowMapSize, 0);  // Low draws no shadows at all
  EXPECT_LT(l[0].renderScale, 1.0f);
  for (std::size_t i = 1; i < l.size(); ++i) {
    SCOPED_TRACE(l[i].name);
    const QualityLevel &a = l[i - 1], &b = l[i];
    // The costly settings may stay equal from one level to the next, while particles and fog
    // distance must strictly grow.
    EXPECT_GE(b.shadowMapSize, a.shadowMapSize);
    EXPECT_GE(b.msaaSamples, a.msaaSamples);
    EXPECT_GE(b.renderScale, a.renderScale);
    EXPECT_GT(b.particleMultiplier, a.particleMultiplier);
    EXPECT_GT(b.fogDistanceScale, a.fogDistanceScale);
    // Something a player can see changes between neighbours.
    EXPECT_TRUE(b.shadowMapSize != a.shadowMapSize || b.msaaSamples != a.msaaSamples || b.renderScale != a.renderScale);
  }
  EXPECT_EQ(l[1].msaaSamples, 0);  // Medium and below must stay cheap on a software rasteriser
}

TEST(QualityLevels, TheDefaultIsHighUnlessTheSettingsNameAnotherLevel) {
  Log log;
  log.SetStderrEnabled(false);
  CapturingSink capture(log);
  struct Case {
    int configured;
    int expected;
    bool warns;
  };
  // -1 stands for nothing configured and gives High without a warning. 4 and -7 lie outside 0 to
  // 3, so they give High too, but with a warning.
  for (Case c : {Case{-1, 2, false}, Case{0, 0, false}, Case{3, 3, false}, Case{4, 2, true}, Case{-7, 2, true}}) {
    SCOPED_TRACE(c.configured);
    // Clears what the previous case logged; an old warning could otherwise satisfy this one.
    capture.Clear();
    QualitySettings q(c.configured, &log);
    EXPECT_EQ(q.GetQualityLevel(), c.expected);
    EXPECT_EQ(capture.Contains("quality level " + std::to_string(c.configured) + " does not exist"), c.warns);
  }
}

TEST(QualityLevels, ASoftwareRasteriserStartsAtMediumUnlessALevelWasConfigured) {
  Log log;
  log.SetStderrEnabled(false);
  CapturingSink capture(log);
  struct Case {
    const char* renderer;
    int configured;
    int expected;
  };
  // A configured 2 equals the default, so the index alone cannot tell a choice from no choice:
  // with llvmpipe, 2 stays 2 while -1 becomes 1. The 9 is dropped by the constructor and then
  // treated like -1.
  const Case cases[] = {
      {"llvmpipe (LLVM 15.0.6, 256 bits)", -1, 1},
      {"Software Rasterizer", -1, 1},
      {"softpipe", -1, 1},
      {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", -1, 2},
      {"AMD Radeon RX 6600 (radeonsi, navi23, LLVM 15.0.6)", -1, 2},  // "LLVM" alone is not llvmpipe
      {"llvmpipe (LLVM 15.0.6, 256 bits)", 3, 3},
      {"llvmpipe (LLVM 15.0.6, 256 bits)", 2, 2},  // High asked for by name stays High
      {"llvmpipe (LLVM 15.0.6, 256 bits)", 9, 1},  // a level that does not exist is no choice
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.renderer) + " / " + std::to_string(c.configured));
    capture.Clear();
    QualitySettings q(c.configured, &log);
    q.AdaptToRenderer(c.renderer, log);
    EXPECT_EQ(q.GetQualityLevel(), c.expected);
    // The message belongs to the automatic step down, so it must be absent when a configured level
    // is kept.
    EXPECT_EQ(capture.Contains("starting at \"Medium\" quality"), c.expected == 1);
  }
  // A display opened late (a scenario's first picture) keeps a level the player switched to before.
  QualitySettings switched;
  // The switch has to come before AdaptToRenderer: it is what marks the level as chosen, although
  // nothing was configured.
  switched.SetQualityLevel(3);
  switched.AdaptToRenderer("llvmpipe (LLVM 15.0.6, 256 bits)", log);
  EXPECT_EQ(switched.GetQualityLevel(), 3);
}

TEST(QualityLevels, ASoftwareRasteriserSmoothsEdgesInPlaceOfMultisamplingAndCapsShadowMaps) {
  Log log;
  log.SetStderrEnabled(false);
  // Both start at Ultra by configuration, so the renderer changes what the levels contain and not
  // which one is current.
  QualitySettings gpu(3), cpu(3);
  gpu.AdaptToRenderer("AMD Radeon RX 6600 (radeonsi, navi23, LLVM 15.0.6)", log);
  cpu.AdaptToRenderer("llvmpipe (LLVM 15.0.6, 256 bits)", log);
  EXPECT_EQ(gpu.Levels()[3].msaaSamples, 8);
  EXPECT_EQ(gpu.Levels()[3].shadowMapSize, 4096);
  EXPECT_EQ(gpu.Levels()[3].edgeSmoothing, 0);
  const auto& l = cpu.Levels();
  for (const QualityLevel& level : l) {
    SCOPED_TRACE(level.name);
    EXPECT_EQ(level.msaaSamples, 0);
    // The cap lowers large maps and leaves smaller ones alone, so Low keeps its 0 and High its
    // 2048.
    EXPECT_LE(level.shadowMapSize, QualitySettings::kSoftwareShadowMap);
  }
  // Each level still looks like itself: no smoothing below High, finer at Ultra, shadows as before up to High.
  EXPECT_EQ(std::vector<int>({l[0].edgeSmoothing, l[1].edgeSmoothing, l[2].edgeSmoothing, l[3].edgeSmoothing}),
            std::vector<int>({0, 0, 1, 2}));
  EXPECT_EQ(l[1].shadowMapSize, 1024);
  EXPECT_EQ(l[2].shadowMapSize, 2048);
  EXPECT_EQ(l[3].shadowFilterTaps, 9);
}

TEST(QualityLevels, SwitchingByIndexAppliesAtOnceAndIgnoresIndicesOutOfRange) {
  QualitySettings q;
  std::vector<int> heard;
  int id = q.AddListener([&](int i) { heard.push_back(i); });
  EXPECT_TRUE(q.SetQualityLevel(0));
  EXPECT_EQ(q.GetQualityLevel(), 0);
  EXPECT_EQ(q.Current().name, "Low");
  EXPECT_TRUE(q.SetQualityLevel(0));  // already there: nobody is told
  EXPECT_FALSE(q.SetQualityLevel(4));
  EXPECT_FALSE(q.SetQualityLevel(-1));
  EXPECT_EQ(q.GetQualityLevel(), 0);
  q.RemoveListener(id);
  q.SetQualityLevel(3);
  // One entry from five calls: the repeated 0 changes nothing, 4 and -1 are refused, and the
  // switch to 3 comes after the listener was removed.
  EXPECT_EQ(heard, std::vector<int>{0});
}

TEST(QualityLevels, TheConsoleListsAndSwitchesLevels) {
  Console console;
  auto q = std::make_shared<QualitySettings>();
  RegisterQualityCommand(console, q);
  ConsoleResult list = console.Execute("quality");
  EXPECT_TRUE(list.ok);
  // The asterisk marks the current level, here the default at index 2.
  EXPECT_NE(list.text.find("* 2 High"), std::string::npos) << list.text;
  EXPECT_TRUE(console.Execute("quality 1").ok);
  EXPECT_EQ(q->GetQualityLevel(), 1);
  ConsoleResult bad = console.Execute("quality 9");
  EXPECT_FALSE(bad.ok);
  EXPECT_NE(bad.text.find("between 0 and 3"), std::string::npos);
  // The refused command leaves the level set by "quality 1" in place.
  EXPECT_EQ(q->GetQualityLevel(), 1);
}

}  // namespace
}  // namespace rb::test
