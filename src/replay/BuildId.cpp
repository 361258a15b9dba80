/*
 * Returns the compile-time build string, or "unknown" where none is defined.
 */
#include "replay/ReplayFile.h"

#ifndef RB_BUILD_ID
#define RB_BUILD_ID "unknown"
#endif

namespace rb {

const std::string& ReplayBuildId() {
  static const std::string id = RB_BUILD_ID;
  return id;
}

}  // namespace rb
