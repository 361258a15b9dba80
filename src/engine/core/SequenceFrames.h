// SequenceFrames: where the coroutine frames of Sequences live. A frame given back is kept on a free
// list of its size class and handed to the next sequence of that size, so that the sequences a match
// starts again and again (a knockdown's get-up, a delayed sound) take nothing from the heap once each
// size has been seen. The lists belong to the thread and are never given back: they hold at most the
// frames that were alive at once. Under AddressSanitizer every frame comes from the heap, so that a
// frame used after its sequence ended is still caught.
#pragma once

#include <cstddef>

namespace rb::SequenceFrames {

void* Allocate(std::size_t size);
void Free(void* frame, std::size_t size) noexcept;

}  // namespace rb::SequenceFrames
