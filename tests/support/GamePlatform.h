// The platform's services as the game's tests need them, on a quiet test engine: an in-memory store,
// advertisements the test answers, the device and input. Each context provides the parts it wants, so
// a test of the fighters runs without advertisements or a time scale service where it needs none.
#pragma once

#include <memory>

#include "engine/input/Input.h"
#include "platform/AdService.h"
#include "platform/AudioService.h"
#include "platform/DeviceInfo.h"
#include "platform/PrefsStore.h"
#include "platform/TimeScaleService.h"
#include "support/PlatformFakes.h"
#include "support/TestEngine.h"

namespace rb::test {

// Which platform services GamePlatform::Provide registers.
enum PlatformPart : unsigned {
  kPrefs = 1u << 0,
  kAds = 1u << 1,
  kDevice = 1u << 2,
  kInput = 1u << 3,      // as an engine module, so it reads its backend each frame
  kTimeScale = 1u << 4,  // the time scale service over the engine's clock
  kAudio = 1u << 5,      // the master volume service
};

struct GamePlatform : TestEngine {
  std::shared_ptr<PrefsStore> prefs = std::make_shared<PrefsStore>(engine.GetLog());
  std::shared_ptr<ScriptedAds> ads = std::make_shared<ScriptedAds>();
  std::shared_ptr<DeviceInfo> device = std::make_shared<DeviceInfo>();
  std::shared_ptr<Input> input = std::make_shared<Input>();

  void Provide(unsigned parts) {
    Services& s = engine.GetServices();
    if (parts & kPrefs) s.Provide<PrefsStore>(prefs);
    if (parts & kAds) s.Provide<AdService>(ads);
    if (parts & kDevice) s.Provide<DeviceInfo>(device);
    if (parts & kTimeScale)
      s.Provide<TimeScaleService>(std::make_shared<TimeScaleService>(engine.GetTime(), engine.GetLog()));
    if (parts & kAudio) s.Provide<AudioService>(std::make_shared<AudioService>(engine));
    if (parts & kInput) engine.AddModule<Input>(input);
  }
};

}  // namespace rb::test
