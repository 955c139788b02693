#pragma once

// The runtime state of the running process.

#include "models/common.h"
#include "models/core.h"
#include "models/generated/state.h"
