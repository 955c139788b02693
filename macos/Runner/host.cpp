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

    if (const auto exitCode = app::startUp()) {
        return *exitCode;
    }

    int exitCode = 0;
    {
        QQmlApplicationEngine engine;
        const QUrl root = app::prepareEngine(engine);
        QObject::connect(
            &engine, &QQmlApplicationEngine::objectCreationFailed, &application, [] { QCoreApplication::exit(1); },
            Qt::QueuedConnection);
        engine.load(root);
        if (afterLoad) {
            afterLoad(engine);
        }
        exitCode = QApplication::exec();
    }
    app::shutDown();
    return exitCode;
}

} // namespace runner
