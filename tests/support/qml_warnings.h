#pragma once

// Qt Quick tests fail on any QML warning: install this as the message
// handler once the application object exists.

#include <cstdio>

#include <QtCore/QtGlobal>

namespace testing_support {

inline void failOnWarnings(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    std::fprintf(stderr, "%s\n", qPrintable(message));
    if (type == QtWarningMsg || type == QtCriticalMsg || type == QtFatalMsg) {
        qt_assert("no QML warnings", __FILE__, __LINE__);
    }
}

} // namespace testing_support
