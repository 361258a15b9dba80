#include "platform/AdService.h"

namespace rb {

AdService::~AdService() = default;

}  // namespace rb
