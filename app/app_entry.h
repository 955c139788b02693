#pragma once

#include <optional>

#include <QtCore/QUrl>

class QQmlEngine;

namespace app {

// The first start-up steps, before any window exists: the process-wide
// services installed in dependency order, the boot-log line, the
// single-instance lock, the system settings a run that did not end cleanly
// left behind, the socket the core will connect to and the downloaded-file
// cache in the per-user cache location. Gives the exit
// code when the process must end (a second instance, a lock that could not be
// taken, or a socket that cannot be bound).
[[nodiscard]] std::optional<int> startUp();

// Removes the process-wide services start-up installed, in reverse order. The
// host program calls this once its engine is gone.
void shutDown();

// Prepares a QML engine to load the application's views and returns the
// address of the root view. The host program calls this once at start.
[[nodiscard]] QUrl prepareEngine(QQmlEngine &engine);

} // namespace app
