#include "web_engine_setup.h"

#include <QtCore/QByteArray>
#include <QtCore/QtGlobal>
#include <QtWebEngineQuick/qtwebenginequickglobal.h>

#include <unistd.h>

namespace runner {

void prepareWebEngine()
{
    if (::geteuid() == 0) {
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", QByteArrayLiteral("1"));
    }
    QtWebEngineQuick::initialize();
}

} // namespace runner
