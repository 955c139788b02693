#pragma once

// Selection records: the few values one screen, manager or decision watches
// together. Their equality is what keeps a watcher from acting on a change
// that does not concern it.

#include "models/clash_config.h"
#include "models/common.h"
#include "models/generated/selector.h"
#include "models/vm.h"
