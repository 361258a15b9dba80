// UiEvent: a multicast event of the UI (a click, a value change): the engine's Signal under the name
// the widgets use.
#pragma once

#include "engine/core/Signal.h"

namespace rb {

template <typename... Args>
using UiEvent = Signal<Args...>;

}  // namespace rb
