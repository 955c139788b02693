#include "host.h"

#include <QtQml/QQmlApplicationEngine>
#include <QtWidgets/QApplication>

#include "app_entry.h"

using namespace Qt::StringLiterals;

namespace runner {

int runHost(int &argc, char **argv, const std::function<void(QQmlApplicationEngine &)> &afterLoad)
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(u"Qel"_s);
    QApplication::setApplicationVersion(QStringLiteral(QEL_VERSION));

    if (const auto exitCode = app::startUp(QCoreApplication::arguments())) {
        return *exitCode;
    }

    QQmlApplicationEngine engine;
    if (!app::loadRoot(engine)) {
        return 1;
    }
    if (afterLoad) {
        afterLoad(engine);
    }
    return QApplication::exec();
}

} // namespace runner
