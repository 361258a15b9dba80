// AnimationLoadError: a clip or controller file that cannot be used; the message names the file, the
// bone, key, state or transition, and what is wrong with it.
#pragma once

#include <stdexcept>
#include <string>

namespace rb {

class AnimationLoadError : public std::runtime_error {
 public:
  explicit AnimationLoadError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace rb
