// FrameLoop: calls a frame function once per displayed frame with the real time since the last one, until
// it returns false. On a desktop a plain loop; in the browser the page's animation frames drive it.
#pragma once

#include <functional>

namespace rb {

// A long stall (a dragged window, a hidden tab) counts as a quarter of a second at most.
inline constexpr double kLongestFrame = 0.25;

// Returns true once `frame` returned false. In the browser it returns false at once instead: the page
// goes on calling `frame` after the caller has returned, so whatever `frame` uses must outlive the
// caller (keep it on the heap, not on the stack). Once `frame` returns false the page stops calling it.
bool RunFrameLoop(std::function<bool(double realDelta)> frame);

// True while the browser's page is driving a frame loop.
bool FrameLoopRunning();

}  // namespace rb
