#include "app_entry.h"

#include <QtCore/QCoreApplication>
#include <QtQml/QQmlEngine>

#include <qcoro/qcorotask.h>

#include "common/app_path.h"
#include "common/single_instance_lock.h"

using namespace Qt::StringLiterals;

namespace app {

std::optional<int> startUp()
{
    common::bootLog(u"=== boot pid="_s + QString::number(QCoreApplication::applicationPid()) + u" ==="_s);
    return QCoro::waitFor(common::acquireSingleInstanceOrExitCode());
}

QUrl prepareEngine(QQmlEngine &engine)
{
    engine.addImportPath(u"qrc:/"_s);
    return QUrl(u"qrc:/Qel/Main.qml"_s);
}

} // namespace app
