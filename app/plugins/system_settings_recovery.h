#pragma once

#include <qcoro/qcorotask.h>

namespace plugins {

// The first step of start-up: a system settings journal left behind means
// the previous run did not end cleanly (a crash, a kill), so the proxy and
// DNS settings it changed are written back before anything else runs, and
// the journal is removed once everything went back. Nothing happens when no
// journal is there. Never raises; true when nothing is left to restore.
QCoro::Task<bool> restoreAfterUncleanExit();

} // namespace plugins
