#include "platform/DeviceInfo.h"

namespace rb {

DeviceInfo::~DeviceInfo() = default;

}  // namespace rb
