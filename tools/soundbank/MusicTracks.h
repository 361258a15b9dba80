#pragma once

#include "Dsp.h"

namespace rb::soundbank {

// Each track is one seamless loop: its last sample runs straight into its first.
Buffer ComposeArenaDrive();  // A minor, driving drums, bass and a saw lead
Buffer ComposeTavernJig();   // E minor jig in 6/8: whistle, plucked strings, frame drum
Buffer ComposeIronMarch();   // D minor, slow and heavy: brass, timpani, snare cadence

}  // namespace rb::soundbank
