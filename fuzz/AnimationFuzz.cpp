// Fuzzes animation clip and controller files (the first byte picks which): a file is loaded or
// refused with an AnimationLoadError naming it, and a loaded clip samples everywhere without fault.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/anim/AnimJson.h"
#include "engine/anim/AnimationClip.h"
#include "engine/anim/AnimationLibrary.h"
#include "engine/anim/AnimationLoadError.h"
#include "engine/anim/AnimatorController.h"
#include "engine/anim/Pose.h"
#include "fuzz/FuzzSupport.h"

namespace {

void Exercise(const rb::AnimationClip& clip) {
  rb::Pose pose;
  // Times before the start and past the end are included, so sampling has to cope with a time
  // outside the clip as well as inside it.
  for (double t : {-1.0, 0.0, clip.Length() * 0.5, clip.Length(), clip.Length() * 3.5}) {
    clip.SamplePose(t, pose);
    if (!std::isfinite(clip.SampleHeight(t))) rb::fuzz::Broken("a clip samples to a height that is not finite");
  }
  // The span covers 2000 clip lengths and the events found are dropped: the call only has to
  // return.
  std::vector<const rb::ClipEvent*> events;
  (void)clip.CollectEvents(0.0, clip.Length() * 2000.0, true, events);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Loaded on the first call and kept for later inputs. It sits outside the try, so a failure to
  // load the shipped files is not mistaken for a refusal of the input.
  static std::shared_ptr<const rb::AnimationLibrary> shipped = rb::AnimationLibrary::Load(RB_FUZZ_ASSETS "/anim");
  rb::fuzz::Pick pick = rb::fuzz::PickFile(rb::fuzz::Text(data, size), 2);
  // Only AnimationLoadError counts as a refusal; another exception type leaves this function and
  // stops the fuzzer.
  try {
    if (pick.which == 0) {
      nlohmann::json doc = rb::AnimJson("Fuzz.json").Parse(pick.rest);
      Exercise(rb::AnimationClip::FromJson(doc, "Fuzz", "Fuzz.json"));
    } else {
      // Clip names in the controller are looked up in the shipped library, so an input can refer
      // to real clips.
      nlohmann::json doc = rb::AnimJson("fuzz.controller.json").Parse(pick.rest);
      (void)rb::AnimatorController::FromJson(doc, "fuzz", "fuzz.controller.json",
                                             [](std::string_view name) { return shipped->Clip(name); });
    }
  } catch (const rb::AnimationLoadError& error) {
    // The two names differ in case as well as ending, so a message naming one cannot pass for the
    // other. They must match the names given to the parsers above.
    if (std::string_view(error.what()).find(pick.which == 0 ? "Fuzz.json" : "fuzz.controller.json") ==
        std::string_view::npos)
      rb::fuzz::Broken("a refusal does not name the file");
  }
  return 0;
}
