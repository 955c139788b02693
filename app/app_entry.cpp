#include "app_entry.h"

#include <QtQml/QQmlEngine>

using namespace Qt::StringLiterals;

namespace app {

QUrl prepareEngine(QQmlEngine &engine)
{
    engine.addImportPath(u"qrc:/"_s);
    return QUrl(u"qrc:/Qel/Main.qml"_s);
}

} // namespace app
