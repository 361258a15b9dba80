#pragma once

#include "Dsp.h"

namespace rb::soundbank {

// End-of-match stingers, each between 2 and 3 seconds.
Buffer ComposeWinFanfare();
Buffer ComposeLoseCadence();

}  // namespace rb::soundbank
