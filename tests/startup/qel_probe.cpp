// The application's host with one thing a person would do or see, for the
// process tests:
//   qel_probe close-window [arguments...]
//       closes the window once it is shown, as its close button does;
//   qel_probe navigation [arguments...]
//       once the core is set up, prints "navigation: " and the pages the
//       navigation offers, comma separated, each time they change;
//   qel_probe payment-page PORT [arguments...]
//       once the window is shown, opens the gateway's payment page on
//       http://127.0.0.1:PORT/, prints "payment page: loaded" when it has finished loading,
//       goes back from it, then closes the window;
//   qel_probe payment-page-open PORT [arguments...]
//       the same, but closes the window while the page shows;
//   qel_probe add-profile ADDRESS [arguments...]
//       once the core is set up, prints "ready"; a line on the standard
//       input then adds the profile at ADDRESS as a confirmed link does;
//       prints "added: 1" (or 0) when the add has ended and "loaded: " and
//       the count of proxy groups once the core runs it;
//   qel_probe shown [arguments...]
//       once the core is set up, prints "profiles: " and the ids of the
//       listed profiles, comma separated, and then "shown: " and every
//       visible text of the window as it first appears.
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include <QtCore/QPointer>
#include <QtCore/QSet>
#include <QtCore/QSocketNotifier>
#include <QtCore/QString>
#include <QtCore/QUrl>
#include <QtQml/QQmlApplicationEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>

#include <unistd.h>

#include "common/scheduler.h"
#include "controller.h"
#include "enum/enum_info.h"
#include "host.h"
#include "pannel/http_service.h"
#include "pannel/payment_seams.h"
#include "providers/container.h"
#include "providers/derived_providers.h"
#include "providers/runtime_providers.h"
#include "providers/settings_providers.h"
#include "quick_items.h"
#include "quick_navigator.h"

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

// The visible texts under `item` that were not printed yet.
void printNewTexts(QQuickItem *item, QSet<QString> &printed)
{
    if (!item->isVisible()) {
        return;
    }
    const QVariant text = item->property("text");
    if (text.typeId() == QMetaType::QString && !text.toString().isEmpty() && !printed.contains(text.toString())) {
        printed.insert(text.toString());
        std::printf("shown: %s\n", text.toString().toUtf8().constData());
        std::fflush(stdout);
    }
    for (QQuickItem *child : item->childItems()) {
        printNewTexts(child, printed);
    }
}

common::Timer shownWatch;

void watchShown(QQmlApplicationEngine &engine)
{
    auto printed = std::make_shared<QSet<QString>>();
    auto listed = std::make_shared<bool>(false);
    shownWatch = common::scheduler().periodic(std::chrono::milliseconds(200), [&engine, printed, listed] {
        if (!providers::read(providers::initProvider)) {
            return;
        }
        if (!*listed) {
            *listed = true;
            QStringList ids;
            for (const models::Profile &profile : providers::read(providers::profilesProvider)) {
                ids.append(profile.id());
            }
            std::printf("profiles: %s\n", ids.join(u',').toUtf8().constData());
            std::fflush(stdout);
        }
        if (QQuickWindow *window = rootWindow(engine)) {
            printNewTexts(window->contentItem(), *printed);
        }
    });
    QObject::connect(&engine, &QObject::destroyed, [] { shownWatch.reset(); });
}

// Opens the payment page on the address; once its first load has finished
// (its spinner gone), goes back from it as its back button does when
// `goBack`, then closes the window.
common::Timer paymentPageWatch;

void closeSoon(QQuickWindow *window)
{
    paymentPageWatch.reset();
    common::scheduler().singleShot(std::chrono::milliseconds(300), [window] { window->close(); });
}

void showPaymentPage(QQmlApplicationEngine &engine, const QString &address, bool goBack)
{
    QQuickWindow *window = rootWindow(engine);
    auto *navigatorItem = window ? testing_support::findItem(window->contentItem(), u"appNavigator"_s) : nullptr;
    if (!navigatorItem) {
        std::printf("payment page: no navigator\n");
        std::fflush(stdout);
        return;
    }
    // The loopback gateway is plain http: the web view goes there only beside
    // a panel that is plain http too, as this run's then is (kept to the end
    // of the process).
    pannel::PanelOrigin::setInstance(new pannel::PanelOrigin(
        {.primaryOrigin = QUrl(address).adjusted(QUrl::RemovePath | QUrl::StripTrailingSlash).toString()}));
    app::QuickNavigator(navigatorItem).push(pannel::routes::paymentWebView, {{u"address"_s, address}});
    QPointer<QObject> page = navigatorItem->property("currentItem").value<QObject *>();
    if (!page || app::QuickNavigator::routeNameOf(page) != pannel::routes::paymentWebView) {
        std::printf("payment page: not opened\n");
        std::fflush(stdout);
        return;
    }
    if (goBack) {
        QObject::connect(page, &QObject::destroyed, window, [window] { closeSoon(window); });
    }
    paymentPageWatch = common::scheduler().periodic(std::chrono::milliseconds(50), [=] {
        auto *spinner = page ? page->findChild<QQuickItem *>(u"webLoading"_s) : nullptr;
        if (spinner && !spinner->isVisible()) {
            paymentPageWatch->cancel();
            std::printf("payment page: loaded\n");
            std::fflush(stdout);
            if (goBack) {
                app::QuickNavigator(navigatorItem).pop();
            } else {
                closeSoon(window);
            }
        }
    });
}

// Once the core is set up prints "ready", and adds the profile at
// `address` when a line comes on the standard input, as the user's
// confirmation of a link does; reports the add's end and then the groups of
// the loaded profile.
common::Timer addWatch;

void addProfileWhenAsked(QQmlApplicationEngine &engine, const QString &address)
{
    auto added = std::make_shared<bool>(false);
    auto *input = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, &engine);
    input->setEnabled(false);
    QObject::connect(input, &QSocketNotifier::activated, input, [input, address, added] {
        char line[64];
        (void)::read(STDIN_FILENO, line, sizeof line);
        input->setEnabled(false);
        common::detach([](QString url, std::shared_ptr<bool> done) -> QCoro::Task<void> {
            auto add = app::appController().addProfileFormURL(url, {.replace = ReplaceScope::all});
            const bool ok = co_await std::move(add);
            std::printf("added: %d\n", ok ? 1 : 0);
            std::fflush(stdout);
            *done = true;
        }(address, added));
    });
    auto ready = std::make_shared<bool>(false);
    addWatch = common::scheduler().periodic(std::chrono::milliseconds(100), [input, ready, added] {
        if (!providers::read(providers::initProvider)) {
            return;
        }
        if (!*ready) {
            *ready = true;
            std::printf("ready\n");
            std::fflush(stdout);
            input->setEnabled(true);
            return;
        }
        const auto groups = providers::read(providers::groupsProvider);
        if (*added && !groups.empty() && !providers::read(providers::loadingProvider)) {
            addWatch->cancel();
            std::printf("loaded: %d\n", static_cast<int>(groups.size()));
            std::fflush(stdout);
        }
    });
    QObject::connect(&engine, &QObject::destroyed, [] { addWatch.reset(); });
}

} // namespace

int main(int argc, char *argv[])
{
    const QString mode = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    // A port, not an address: an argument with a scheme is a link to open.
    const QString address = argc > 2 ? u"http://127.0.0.1:"_s + QString::fromLocal8Bit(argv[2]) + u'/' : QString();
    const QString profileAddress = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    return runner::runHost(argc, argv, [mode, address, profileAddress](QQmlApplicationEngine &engine) {
        if (mode == u"close-window"_s) {
            // Shown for a moment first, as a person would see it.
            common::scheduler().singleShot(std::chrono::milliseconds(500), [&engine] {
                if (QQuickWindow *window = rootWindow(engine)) {
                    window->close();
                }
            });
        } else if (mode == u"payment-page"_s || mode == u"payment-page-open"_s) {
            const bool goBack = mode == u"payment-page"_s;
            common::scheduler().singleShot(std::chrono::milliseconds(500),
                                           [&engine, address, goBack] { showPaymentPage(engine, address, goBack); });
        } else if (mode == u"shown"_s) {
            watchShown(engine);
        } else if (mode == u"add-profile"_s) {
            addProfileWhenAsked(engine, profileAddress);
        } else if (mode == u"navigation"_s) {
            navigation.push_back(providers::container().listen(providers::navigationItemsStateProvider,
                                                               [](const auto &, const auto &) { printNavigation(); }));
            navigation.push_back(providers::container().listen(providers::initProvider,
                                                               [](const auto &, const auto &) { printNavigation(); }));
            QObject::connect(&engine, &QObject::destroyed, [] { navigation.clear(); });
        }
    });
}
