#pragma once

#include <QtCore/QUrl>

class QQmlEngine;

namespace app {

// Prepares a QML engine to load the application's views and returns the
// address of the root view. The host program calls this once at start.
[[nodiscard]] QUrl prepareEngine(QQmlEngine &engine);

} // namespace app
