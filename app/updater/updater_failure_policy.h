#pragma once

#include <QtCore/QString>

namespace updater {

// Whether an installer result stops automatic retries of its build: only an
// installation that never reported itself healthy and was rolled back.
[[nodiscard]] bool stopsAutoRetry(const QString &status);

} // namespace updater
