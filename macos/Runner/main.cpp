#include <QtQml/QQmlApplicationEngine>
#include <QtWidgets/QApplication>

#include "app_entry.h"

using namespace Qt::StringLiterals;

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(u"Qel"_s);
    QApplication::setApplicationVersion(QStringLiteral(QEL_VERSION));

    if (const auto exitCode = app::startUp()) {
        return *exitCode;
    }

    QQmlApplicationEngine engine;
    const QUrl root = app::prepareEngine(engine);
    QObject::connect(
        &engine, &QQmlApplicationEngine::objectCreationFailed, &application, [] { QCoreApplication::exit(1); },
        Qt::QueuedConnection);
    engine.load(root);
    return QApplication::exec();
}
