/*
 * Exercises the sound toggle and the link handling of a menu component. The stored "sound" flag
 * decides the state: loading the scene or toggling reads it, then the component sets the icon and
 * moves the mixer's "MasterVolume" between 0 and -80 dB, leaving the audio service's own volume
 * alone. Links pass through a recording opener, which shows what was handed on and what was held
 * back.
 */
#include <gtest/gtest.h>

#include "MenuFixture.h"
#include "engine/audio/AudioDevice.h"
#include "engine/ui/Image.h"
#include "menus/AudioControl.h"
#include "menus/UrlOpener.h"

namespace rb::test {
namespace {

// Records what it was asked to open instead of starting a browser.
class RecordingOpener : public UrlOpener {
 public:
  bool Open(const std::string& url, std::string&) override {
    opened.push_back(url);
    return true;
  }
  std::vector<std::string> opened;
};

struct AudioControlTest : MenuFixture {
  AudioControl* control = nullptr;
  Image* icon = nullptr;
  std::shared_ptr<RecordingOpener> opener = std::make_shared<RecordingOpener>();

  void SetUp() override {
    MenuFixture::SetUp();
    engine.GetServices().Provide<UrlOpener>(opener);
    Register("Menu", [this](Scene& s) {
      icon = &s.CreateObject("SoundButton").AddComponent<Image>();
      control = &s.CreateObject("AudioControl").AddComponent<AudioControl>();
      control->audioOn = "on";
      control->audioOff = "off";
      control->audioButton = icon;
      control->mixer = &AudioDevice::Of(engine).Mixer();
    });
  }
  float MixerDb() {
    // Starts at 1, a level no test expects, so a read that leaves db untouched can't pass for 0 or
    // -80.
    float db = 1.0f;
    EXPECT_TRUE(AudioDevice::Of(engine).Mixer().GetFloat("MasterVolume", db));
    return db;
  }
};

TEST_F(AudioControlTest, AFirstStartTurnsSoundOnAndStoresIt) {
  // Moves the mixer off 0 first, so the 0 dB below must come from the component.
  AudioDevice::Of(engine).Mixer().SetFloat("MasterVolume", -30.0f);
  Load("Menu");
  EXPECT_EQ(icon->Sprite(), "on");
  EXPECT_EQ(MixerDb(), 0.0f);
  EXPECT_EQ(events, std::vector<std::string>{"set sound=true"});
  EXPECT_EQ(engine.GetTime().FrameRateTarget(), 60);
}

TEST_F(AudioControlTest, AStoredOffSilencesTheMixerOnly) {
  prefs->SetBool("sound", false, true);
  engine.Service<AudioService>()->SetVolume(0.7f);
  Load("Menu");
  EXPECT_EQ(icon->Sprite(), "off");
  EXPECT_EQ(MixerDb(), -80.0f);
  EXPECT_EQ(engine.Service<AudioService>()->GetVolume(), 0.7f);
}

TEST_F(AudioControlTest, TogglingTwiceReturnsAndEachToggleWritesOnce) {
  Load("Menu");
  // Drops the write made by the first start, leaving only the toggles in the list.
  events.clear();
  control->ToggleSound();
  EXPECT_EQ(icon->Sprite(), "off");
  EXPECT_EQ(MixerDb(), -80.0f);
  control->ToggleSound();
  EXPECT_EQ(icon->Sprite(), "on");
  EXPECT_EQ(MixerDb(), 0.0f);
  // Each toggle stores a new value once; the "same" entry is a second set with an equal value.
  EXPECT_EQ(events,
            (std::vector<std::string>{"set sound=false", "same sound=false", "set sound=true", "same sound=true"}));
}

TEST_F(AudioControlTest, ToggleReadsTheStoreNotItsOwnState) {
  Load("Menu");
  prefs->SetBool("sound", false, true);  // another AudioControl turned it off meanwhile
  // The component still shows on. Going by its own state it would switch to off; the stored false
  // makes it switch to on.
  control->ToggleSound();
  EXPECT_EQ(icon->Sprite(), "on");
}

TEST_F(AudioControlTest, OpenUrlHandsAWebAddressToTheBrowser) {
  Load("Menu");
  control->OpenURL("https://example.org/ragbrawl?from=menu");
  EXPECT_EQ(opener->opened, std::vector<std::string>{"https://example.org/ragbrawl?from=menu"});
}

class AudioControlRefusedUrls : public AudioControlTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(AudioControlRefusedUrls, AreWarnedAboutAndNeverOpened) {
  Load("Menu");
  control->OpenURL(GetParam());
  EXPECT_TRUE(opener->opened.empty());
  EXPECT_TRUE(log.Contains("[AudioControl] Адрес не открыт"));
}

// The rows include a missing scheme, schemes other than http and https, an option-like word,
// addresses with no host, a blank, a line break and a host outside ASCII.
INSTANTIATE_TEST_SUITE_P(Addresses, AudioControlRefusedUrls,
                         ::testing::Values("", "example.org", "file:///etc/passwd", "javascript:alert(1)",
                                           "ftp://example.org", "--help", "http://", "https://:80/x",
                                           "https://exa mple.org", "https://example.org/\nrm", "https://пример.рф"));

}  // namespace
}  // namespace rb::test
