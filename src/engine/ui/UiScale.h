// UiScale: the player's size for the whole UI, a service every root Canvas multiplies its scale by.
// Without one the UI has its reference size.
#pragma once

namespace rb {

struct UiScale {
  float factor = 1.0f;
};

}  // namespace rb
