// The host program that saves an image of its window and ends: the window is
// grabbed in-process, so a virtual display is all it needs.
//   qel_screenshot <out.png> [milliseconds before the grab, default 3000]
#include <QtCore/QCoreApplication>
#include <QtCore/QString>
#include <QtCore/QTextStream>
#include <QtQml/QQmlApplicationEngine>
#include <QtQuick/QQuickWindow>

#include "common/scheduler.h"
#include "host.h"

using namespace Qt::StringLiterals;

namespace {

constexpr int defaultPauseMs = 3000;

// The first window among the engine's root objects, or none.
QQuickWindow *rootWindow(QQmlApplicationEngine &engine)
{
    for (QObject *object : engine.rootObjects()) {
        if (auto *window = qobject_cast<QQuickWindow *>(object)) {
            return window;
        }
    }
    return nullptr;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc < 2) {
        QTextStream(stderr) << "usage: qel_screenshot <out.png> [milliseconds]\n";
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    bool ok = false;
    int pauseMs = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt(&ok) : defaultPauseMs;
    if (!ok || pauseMs < 0) {
        pauseMs = defaultPauseMs;
    }
    return runner::runHost(argc, argv, [out, pauseMs](QQmlApplicationEngine &engine) {
        common::scheduler().singleShot(common::Duration(pauseMs), [&engine, out] {
            QQuickWindow *window = rootWindow(engine);
            const bool saved = window && window->grabWindow().save(out);
            if (!saved) {
                QTextStream(stderr) << "qel_screenshot: no image saved to " << out << '\n';
            }
            QCoreApplication::exit(saved ? 0 : 1);
        });
    });
}
