/*
 * Drives one emitter through a small loaded scene, frame by frame, and compares three views of it:
 * the emitter's own state, the device's list of voices and the sound records in the engine's
 * trace. The three suite names are aliases of one fixture, so each test gets the same fresh
 * engine, scene and clips. Time moves only through RunFrame and RunFrames, which makes the end of
 * a clip exact to the frame. Voice gains are read without running a frame, so they have to follow
 * positions and settings as they stand at that moment.
 */
#include <gtest/gtest.h>

#include "AudioTestScene.h"

namespace rb::test {
namespace {

using EmitterTiming = AudioScene;

TEST_F(EmitterTiming, AClipPlaysForItsLengthOfRealTimeWhateverTheGameClockDoes) {
  struct Case {
    const char* name;
    float timeScale;
    bool hold;
  };
  // The cases share one emitter. Each ends with its clip finished and no voices left, so the next
  // starts from silence.
  for (Case c : {Case{"normal", 1.0f, false}, Case{"paused", 0.0f, false}, Case{"advert hold", 1.0f, true}}) {
    SCOPED_TRACE(c.name);
    engine.GetTime().SetTimeScale(c.timeScale);
    engine.GetTime().SetHold(c.hold);
    device().SetMuted(c.hold);
    emitter().SetClip(half);
    emitter().Play();
    // 29 frames are 0.4833 s, one frame short of the end, so a clip that stopped early or ran at
    // the game's time scale would show here.
    engine.RunFrames(29);
    EXPECT_TRUE(emitter().IsPlaying());
    EXPECT_NEAR(emitter().PlaybackTime(), 29.0 / 60, 1e-6);
    engine.RunFrames(1);  // 30 frames of 1/60 s: exactly the clip's 0.5 s
    EXPECT_FALSE(emitter().IsPlaying());
    EXPECT_EQ(emitter().PlaybackTime(), 0.0);
    EXPECT_EQ(device().VoiceCount(), 0);
  }
}

TEST_F(EmitterTiming, ALoopingClipNeverEndsUntilLoopIsSwitchedOffThenFinishesItsPass) {
  emitter().SetClip(half);
  emitter().SetLoop(true);
  emitter().Play();
  engine.RunFrames(120);  // four passes
  EXPECT_TRUE(emitter().IsPlaying());
  // The playback time counts within the current pass: 126 frames are 2.1 s in all, which reads as
  // 0.1.
  engine.RunFrames(6);
  EXPECT_NEAR(emitter().PlaybackTime(), 0.1, 1e-6);
  // Switching loop off must not cut the pass short. 6 + 23 frames leave it one frame from its end,
  // and the next one finishes it.
  emitter().SetLoop(false);
  engine.RunFrames(23);  // 0.4833 s into the pass
  EXPECT_TRUE(emitter().IsPlaying());
  engine.RunFrames(1);
  EXPECT_FALSE(emitter().IsPlaying());
}

TEST_F(EmitterTiming, PlayRestartsTheEmittersClipAndCutsOffTheOneStillSounding) {
  emitter().SetClip(second);
  emitter().Play();
  engine.RunFrames(30);
  emitter().SetClip(half);  // a new clip waits for the next Play
  // An ASSERT, because the next line indexes the first voice.
  ASSERT_EQ(device().Voices().size(), 1u);
  EXPECT_EQ(device().Voices()[0].clip, "second");
  emitter().Play();
  auto voices = device().Voices();
  ASSERT_EQ(voices.size(), 1u);  // the old one is gone, not overlapping
  EXPECT_EQ(voices[0].clip, "half");
  EXPECT_EQ(emitter().PlaybackTime(), 0.0);
  engine.RunFrames(29);
  EXPECT_TRUE(emitter().IsPlaying());
  engine.RunFrames(1);  // 0.5 s after the restart, although "second" would still have 0.5 s to go
  EXPECT_FALSE(emitter().IsPlaying());
}

TEST_F(EmitterTiming, OneShotsOverlapEachOtherAndTheClipAndOnlyStopEndsThemAll) {
  emitter().SetClip(second);
  emitter().Play();
  emitter().PlayOneShot(half);
  emitter().PlayOneShot(half, 0.5f);
  EXPECT_EQ(device().VoiceCount(), 3);
  // The device lists voices in starting order: clip, one-shot at 1.0, one-shot at 0.5. Play drops
  // the clip's voice and adds a new one at the end, giving one-shot 1.0, one-shot 0.5, clip.
  emitter().Play();  // restarts only the clip
  auto voices = device().Voices();
  ASSERT_EQ(voices.size(), 3u);
  EXPECT_EQ(std::count_if(voices.begin(), voices.end(), [](auto& v) { return v.oneShot; }), 2);
  EXPECT_FLOAT_EQ(voices[1].audibleGain, 0.5f);  // voices[0] is the first one-shot now
  // The emitter's loop flag is on before this one-shot starts, so the newest voice would loop if
  // it copied the flag.
  emitter().SetLoop(true);
  emitter().PlayOneShot(half);
  EXPECT_FALSE(device().Voices().back().loop);  // one-shots never loop

  emitter().Stop();
  EXPECT_FALSE(emitter().IsPlaying());
  EXPECT_EQ(device().VoiceCount(), 0);

  // A lone one-shot counts as the emitter playing, and ends by its own length.
  emitter().PlayOneShot(half);
  engine.RunFrames(29);
  EXPECT_TRUE(emitter().IsPlaying());
  EXPECT_EQ(emitter().PlaybackTime(), 0.0);  // the clip itself is not playing
  engine.RunFrames(1);
  EXPECT_FALSE(emitter().IsPlaying());
}

TEST_F(EmitterTiming, NothingPlaysWithoutAClipAndAnEmptyClipIsOverAtOnce) {
  emitter().Play();
  emitter().PlayOneShot(nullptr);
  EXPECT_FALSE(emitter().IsPlaying());
  // Covers the two plays without a clip; the empty clip is played after this check.
  EXPECT_TRUE(Sounds().empty());
  emitter().SetClip(AudioClip::FromSamples("empty", 1, 22050, {}));
  // With loop on, a clip of zero length has no pass to repeat, so it must count as finished
  // instead of looping for ever.
  emitter().SetLoop(true);
  emitter().Play();
  EXPECT_FALSE(emitter().IsPlaying());
}

using EmitterLife = AudioScene;

TEST_F(EmitterLife, AnInactiveEmitterFallsSilentIgnoresPlaysAndPlayOnCreateStartsItAgain) {
  emitter().SetClip(second);
  emitter().PlayOneShot(half);
  emitter().Play();
  SceneObject& fighter = *scene().Find("Fighter");
  // Voice is a child of Fighter and is not switched off itself.
  fighter.SetActive(false);  // the parent: active in hierarchy is what counts
  EXPECT_FALSE(emitter().IsPlaying());
  EXPECT_EQ(device().VoiceCount(), 0);
  emitter().Play();
  emitter().PlayOneShot(half);
  EXPECT_FALSE(emitter().IsPlaying());
  EXPECT_EQ(Sounds().size(), 2u);  // only the two plays made while active

  // Set while still inactive. Becoming active is what starts the clip, from its beginning.
  emitter().SetPlayOnCreate(true);
  fighter.SetActive(true);
  EXPECT_TRUE(emitter().IsPlaying());
  EXPECT_EQ(emitter().PlaybackTime(), 0.0);

  // Here only the component is disabled, while its object stays active.
  emitter().SetEnabled(false);
  EXPECT_FALSE(emitter().IsPlaying());
}

TEST_F(EmitterLife, AnEmittersSoundsEndWithItsObject) {
  emitter().SetClip(second);
  emitter().SetLoop(true);
  emitter().Play();
  emitter().PlayOneShot(half);
  // Neither sound could end by itself within the next frame: the clip loops and the one-shot lasts
  // 0.5 s. From here on emitter() must not be called, as it dereferences the Voice object that
  // goes with its parent.
  scene().Destroy(*scene().Find("Fighter"));
  engine.RunFrame(1.0 / 60);
  EXPECT_EQ(device().VoiceCount(), 0);
  engine.RunFrame(1.0 / 60);  // the device's next update finds nothing dangling
}

TEST_F(EmitterLife, TheTraceRecordsEveryClipPlayedWithTheEmittersObject) {
  emitter().SetClip(half);
  emitter().Play();
  // Playing the same clip again adds a second record, although it replaces the first voice.
  emitter().Play();
  emitter().PlayOneShot(second);
  auto sounds = Sounds();
  ASSERT_EQ(sounds.size(), 3u);
  EXPECT_EQ(sounds[0]["clip"], "half");
  EXPECT_EQ(sounds[1]["clip"], "half");
  EXPECT_EQ(sounds[2]["clip"], "second");
  for (auto& s : sounds) EXPECT_EQ(s["object"], "Fighter/Voice");
  nlohmann::json described;
  emitter().Describe(described);
  // The description names the emitter's own clip, not the one-shot played last.
  EXPECT_EQ(described["clip"], "half");
  EXPECT_EQ(described["isPlaying"], true);
}

TEST_F(EmitterLife, BeyondTheVoiceLimitTheOldestOneShotGivesWay) {
  // Replaces the device before anything plays. With three voices allowed, "second", "a" and "b"
  // fill it, and "c" pushes out "a". The clip is older than "a" but stays, since it is not a
  // one-shot.
  AudioDevice::Install(engine, Backend(AudioBackendKind::Null, "", 3));
  emitter().SetClip(second);
  emitter().Play();
  emitter().PlayOneShot(AudioClip::Tone("a", 1.0));
  emitter().PlayOneShot(AudioClip::Tone("b", 1.0));
  emitter().PlayOneShot(AudioClip::Tone("c", 1.0));
  std::vector<std::string> clips;
  for (auto& v : device().Voices()) clips.push_back(v.clip);
  EXPECT_EQ(clips, (std::vector<std::string>{"second", "b", "c"}));
}

using DistanceFade = AudioScene;

TEST_F(DistanceFade, FullInsideMinSilentBeyondMaxAndLinearBetween) {
  struct Case {
    float distance, fade;
  };
  // The fade is (max - distance) / (max - min) between the ends: at 11.25 that is 18.75 / 25 =
  // 0.75, and at 29 it is 1 / 25 = 0.04.
  for (Case c :
       {Case{0, 1}, Case{5, 1}, Case{11.25f, 0.75f}, Case{17.5f, 0.5f}, Case{29, 0.04f}, Case{30, 0}, Case{45, 0}}) {
    SCOPED_TRACE(c.distance);
    EXPECT_NEAR(AudioDevice::DistanceFade(c.distance, 5, 30), c.fade, 1e-6);
  }
  // A range with nothing between its ends is a step.
  EXPECT_EQ(AudioDevice::DistanceFade(4, 5, 5), 1.0f);
  // With max below min the plain formula would give (2 - 6) / (2 - 5) = 1.33, louder than full.
  EXPECT_EQ(AudioDevice::DistanceFade(6, 5, 2), 0.0f);
}

TEST_F(DistanceFade, A3DEmitterFadesWithItsWorldDistanceFromTheListenerA2DOneDoesNot) {
  SceneObject& fighter = *scene().Find("Fighter");
  fighter.GetTransform().SetPosition({10, 0, 0});
  scene().Find("Voice")->GetTransform().SetLocalPosition({0, 0, 7.5f});  // world (10, 0, 7.5)
  SceneObject& camera = *scene().Find("Camera");
  camera.GetTransform().SetPosition({10, 0, -10});  // 17.5 m away: midway
  emitter().SetSpatialBlend(SpatialBlend::ThreeD);
  emitter().SetMinDistance(5);
  emitter().SetMaxDistance(30);
  emitter().SetVolume(0.8f);
  emitter().SetClip(second);
  emitter().Play();
  EXPECT_NEAR(device().Voices()[0].audibleGain, 0.8f * 0.5f, 1e-5);
  // The camera is now 2.5 m away. No frame runs between the move and the reading.
  camera.GetTransform().SetPosition({10, 0, 5});  // inside min
  EXPECT_NEAR(device().Voices()[0].audibleGain, 0.8f, 1e-5);
  // Moving the parent carries Voice to z = 47.5, which is 42.5 m from the camera.
  fighter.GetTransform().SetPosition({10, 0, 40});  // the emitter moves away, past max
  EXPECT_EQ(device().Voices()[0].audibleGain, 0.0f);
  emitter().SetSpatialBlend(SpatialBlend::TwoD);
  EXPECT_NEAR(device().Voices()[0].audibleGain, 0.8f, 1e-5);
}

TEST_F(DistanceFade, TheMostRecentlyEnabledListenerHearsAndWithoutOneTheEarsAreAtTheOrigin) {
  CapturingSink capture(engine.GetLog());
  emitter().SetSpatialBlend(SpatialBlend::ThreeD);
  // With a range of 0 to 10 the fade is 1 - distance / 10, so each expected gain tells which point
  // is listening.
  emitter().SetMinDistance(0);
  emitter().SetMaxDistance(10);
  scene().Find("Voice")->GetTransform().SetPosition({0, 0, 5});
  emitter().SetClip(second);
  emitter().Play();
  EXPECT_NEAR(device().Voices()[0].audibleGain, 0.5f, 1e-5);  // the camera listener at the origin
  auto& other = scene().CreateObject("Other camera");
  other.GetTransform().SetPosition({0, 0, 7.5f});
  other.AddComponent<AudioListener>();
  EXPECT_EQ(device().ActiveListener(), other.GetComponent<AudioListener>());
  EXPECT_NEAR(device().Voices()[0].audibleGain, 0.75f, 1e-5);
  EXPECT_EQ(capture.Count("audio listeners are active"), 1);
  other.SetActive(false);
  // At z = 8 the camera is 3 m away and gives 0.7. Left at the origin it would give 0.5, the same
  // as having no listener.
  scene().Find("Camera")->GetTransform().SetPosition({0, 0, 8});
  EXPECT_NEAR(device().Voices()[0].audibleGain, 0.7f, 1e-5);
  scene().Find("Camera")->SetActive(false);
  EXPECT_EQ(device().ActiveListener(), nullptr);
  EXPECT_NEAR(device().Voices()[0].audibleGain, 0.5f, 1e-5);
}

}  // namespace
}  // namespace rb::test
