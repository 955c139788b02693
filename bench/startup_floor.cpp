// The floor of the start-up benchmark: the least a program of the same Qt
// libraries does before its first frame. One window with one rectangle, made
// by a QML engine under a QApplication; prints the wall-clock time of its
// first frame in milliseconds since the Unix epoch, then idles until it is
// ended, so that its memory can be read beside the program's.
#include <cstdio>

#include <QtCore/QDateTime>
#include <QtQml/QQmlApplicationEngine>
#include <QtQuick/QQuickWindow>
#include <QtWidgets/QApplication>

using namespace Qt::StringLiterals;

int main(int argc, char *argv[])
{
    const QApplication application(argc, argv);
    QQmlApplicationEngine engine;
    engine.loadData(R"(
import QtQuick
import QtQuick.Controls.Material

ApplicationWindow {
    width: 680
    height: 580
    visible: true
    Rectangle {
        anchors.fill: parent
        color: "#6750a4"
    }
}
)"_ba);
    auto *window =
        engine.rootObjects().isEmpty() ? nullptr : qobject_cast<QQuickWindow *>(engine.rootObjects().first());
    if (!window) {
        return 1;
    }
    QObject::connect(
        window, &QQuickWindow::frameSwapped, window,
        [] {
        std::printf("first frame %lld\n", static_cast<long long>(QDateTime::currentMSecsSinceEpoch()));
        std::fflush(stdout);
        },
        Qt::SingleShotConnection);
    return QApplication::exec();
}
