#pragma once

#include <optional>

#include <QtCore/QUrl>

class QQmlEngine;

namespace app {

// The first start-up steps, before any window exists: the boot-log line and
// the single-instance lock. Gives the exit code when the process must end
// (a second instance, or a lock that could not be taken).
[[nodiscard]] std::optional<int> startUp();

// Prepares a QML engine to load the application's views and returns the
// address of the root view. The host program calls this once at start.
[[nodiscard]] QUrl prepareEngine(QQmlEngine &engine);

} // namespace app
