// The application's host with one thing a person would do or see, for the
// process tests:
//   qel_probe close-window [arguments...]
//       closes the window once it is shown, as its close button does;
//   qel_probe navigation [arguments...]
//       once the core is set up, prints "navigation: " and the pages the
//       navigation offers, comma separated, each time they change.
#include <chrono>
#include <cstdio>
#include <vector>

#include <QtCore/QString>
#include <QtQml/QQmlApplicationEngine>
#include <QtQuick/QQuickWindow>

#include "common/scheduler.h"
#include "enum/enum_info.h"
#include "host.h"
#include "providers/container.h"
#include "providers/derived_providers.h"
#include "providers/runtime_providers.h"

using namespace Qt::StringLiterals;

namespace {

QQuickWindow *rootWindow(QQmlApplicationEngine &engine)
{
    for (QObject *object : engine.rootObjects()) {
        if (auto *window = qobject_cast<QQuickWindow *>(object)) {
            return window;
        }
    }
    return nullptr;
}

// The pages the navigation offers, once the core is set up.
void printNavigation()
{
    if (!providers::read(providers::initProvider)) {
        return;
    }
    QStringList pages;
    const models::NavigationItemsState items = providers::read(providers::navigationItemsStateProvider);
    for (const models::NavigationItem &item : items.value()) {
        if (!item.modes().empty()) {
            pages.append(enumName(item.label()));
        }
    }
    std::printf("navigation: %s\n", pages.join(u',').toUtf8().constData());
    std::fflush(stdout);
}

std::vector<providers::Subscription> navigation;

} // namespace

int main(int argc, char *argv[])
{
    const QString mode = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    return runner::runHost(argc, argv, [mode](QQmlApplicationEngine &engine) {
        if (mode == u"close-window"_s) {
            // Shown for a moment first, as a person would see it.
            common::scheduler().singleShot(std::chrono::milliseconds(500), [&engine] {
                if (QQuickWindow *window = rootWindow(engine)) {
                    window->close();
                }
            });
        } else if (mode == u"navigation"_s) {
            navigation.push_back(providers::container().listen(providers::navigationItemsStateProvider,
                                                               [](const auto &, const auto &) { printNavigation(); }));
            navigation.push_back(providers::container().listen(providers::initProvider,
                                                               [](const auto &, const auto &) { printNavigation(); }));
            QObject::connect(&engine, &QObject::destroyed, [] { navigation.clear(); });
        }
    });
}
