/*
 * Lets MusicManager play short generated tones through an AudioEmitter and watches what the
 * emitter does. A test sets tracks, loop and startActive before Load(), because the scene's lambda
 * reads them while building. The emitter and music pointers are null until then.
 */
#include <gtest/gtest.h>

#include <set>

#include "MenuFixture.h"
#include "engine/audio/AudioDevice.h"
#include "engine/audio/AudioEmitter.h"
#include "menus/MusicManager.h"

namespace rb::test {
namespace {

struct MusicManagerTest : MenuFixture {
  std::vector<ClipRef> tracks;
  bool loop = false;
  bool startActive = true;
  MusicManager* music = nullptr;
  AudioEmitter* emitter = nullptr;

  void SetUp() override {
    MenuFixture::SetUp();
    Register("Game", [this](Scene& s) {
      SceneObject& object = s.CreateObject("Music");
      emitter = &object.AddComponent<AudioEmitter>();
      emitter->SetLoop(loop);
      music = &object.AddComponent<MusicManager>();
      music->audioSource = emitter;
      music->musicTracks = tracks;
      object.SetActive(startActive);
    });
  }
};

TEST_F(MusicManagerTest, AnEmptyPlaylistPlaysNothing) {
  Load("Game");
  engine.RunFrames(30);
  EXPECT_FALSE(emitter->IsPlaying());
  EXPECT_EQ(AudioDevice::Of(engine).VoiceCount(), 0);
}

TEST_F(MusicManagerTest, ATrackOfOneIsPlayedAgainAsSoonAsItEnds) {
  tracks = {AudioClip::Tone("only", 0.5)};
  Load("Game");
  ASSERT_TRUE(emitter->IsPlaying());
  EXPECT_EQ(emitter->Clip()->Name(), "only");
  RunRealSeconds(0.45);
  // Taken about 0.45 s into a 0.5 s tone. Another 0.1 s passes its end, so a restarted track
  // stands near 0.05 s, below this value.
  double early = emitter->PlaybackTime();
  RunRealSeconds(0.1);
  EXPECT_TRUE(emitter->IsPlaying());
  EXPECT_LT(emitter->PlaybackTime(), early);  // restarted
}

TEST_F(MusicManagerTest, TheNextTrackIsDrawnFromTheWholeList) {
  tracks = {AudioClip::Tone("a", 0.1), AudioClip::Tone("b", 0.1), AudioClip::Tone("c", 0.1)};
  Load("Game");
  std::set<std::string> heard;
  // RunRealSeconds(0.12) rounds to 7 frames, about 0.117 s, which outlasts a 0.1 s tone, so each
  // round leaves time for another draw.
  for (int i = 0; i < 60; ++i) {
    heard.insert(emitter->Clip()->Name());
    RunRealSeconds(0.12);
  }
  EXPECT_EQ(heard.size(), 3u);
}

TEST_F(MusicManagerTest, ALoopingEmitterNeverChangesTrack) {
  loop = true;
  tracks = {AudioClip::Tone("a", 0.1), AudioClip::Tone("b", 0.1)};
  Load("Game");
  std::string first = emitter->Clip()->Name();
  // Twenty lengths of a 0.1 s tone, ample time for a wrong change to show.
  RunRealSeconds(2.0);
  EXPECT_EQ(emitter->Clip()->Name(), first);
}

TEST_F(MusicManagerTest, NothingPlaysUntilTheObjectIsSwitchedOn) {
  startActive = false;
  tracks = {AudioClip::Tone("a", 0.1)};
  Load("Game");
  engine.RunFrames(10);
  EXPECT_FALSE(emitter->IsPlaying());
  music->Object().SetActive(true);
  engine.RunFrame(kFrame);
  EXPECT_TRUE(emitter->IsPlaying());
}

}  // namespace
}  // namespace rb::test
