// Moved to engine/core; game code still reaches it here.
#pragma once

#include "engine/core/Engine.h"
