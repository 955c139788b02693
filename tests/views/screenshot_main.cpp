// Not a test: shows the home page on the harness (stand-in core, fresh
// state) in a window of the given size and scheme, waits for it to settle
// and grabs it into a PNG, for people to look at.
//
//   views_screenshots --width 1100 --height 760 [--dark] [--start] [--proxies tab|list|sheet] [--page QML]
//                     [--locale TAG] [--switch light|dark] [--panel] --out FILE
//
// --page shows that item (QML text such as "ToolsView {}") on the navigator
// instead of the home page. --switch turns the theme mode and the live
// scheme to light or dark once the page is shown, as a user's switch does.
#include <algorithm>
// --panel signs in to the loopback account panel before the page is made.
#include <memory>

#include <QtCore/QBuffer>
#include <QtCore/QCommandLineParser>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtQml/QQmlApplicationEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>

#include "common/file_cache.h"
#include "controller.h"
#include "controller_facade.h"
#include "core/global_state.h"
#include "fake_http_server.h"
#include "models/config.h"
#include "providers/providers.h"
#include "providers/runtime_providers.h"
#include "providers/settings_providers.h"
#include "quick_items.h"
#include "view_harness.h"
#include "views/tools/language_choice.h"
#include "widgets/kit_services.h"

using namespace Qt::StringLiterals;

using testing_support::findItem;

namespace {

// A round group icon as PNG bytes.
QByteArray iconPng(const QColor &color)
{
    QImage image(64, 64, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawEllipse(4, 4, 56, 56);
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication application(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption widthOption(u"width"_s, u"Window width."_s, u"px"_s, u"1100"_s);
    const QCommandLineOption heightOption(u"height"_s, u"Window height."_s, u"px"_s, u"760"_s);
    const QCommandLineOption darkOption(u"dark"_s, u"Dark scheme."_s);
    const QCommandLineOption startOption(u"start"_s, u"Signed in, ready, and the proxy started."_s);
    const QCommandLineOption outOption(u"out"_s, u"PNG file."_s, u"file"_s);
    const QCommandLineOption proxiesOption(u"proxies"_s, u"The proxies page: tab, list or sheet."_s, u"view"_s);
    const QCommandLineOption pageOption(u"page"_s, u"The page to show, as QML."_s, u"qml"_s, u"HomePage {}"_s);
    const QCommandLineOption localeOption(u"locale"_s, u"The language: en, ja, ru or zh_CN."_s, u"tag"_s);
    const QCommandLineOption switchOption(u"switch"_s, u"Switch to light or dark once shown."_s, u"mode"_s);
    const QCommandLineOption clickOption(u"click"_s, u"Click the item of this object name once shown."_s, u"name"_s);
    const QCommandLineOption panelOption(u"panel"_s, u"Signed in to the account panel from the start."_s);
    parser.addOptions({widthOption, heightOption, darkOption, startOption, proxiesOption, outOption, pageOption,
                       localeOption, switchOption, clickOption, panelOption});
    parser.process(application);

    // Text drawn as the application draws it.
    widgets::useGreyTextAntialiasing();
    widgets::installFonts();
    // The harness holds the services the views read, so it outlives the
    // engine.
    views_testing::ViewHarness harness(parser.isSet(darkOption));
    // Pages move as in the application (the harness stills them for tests;
    // a page pushed without motion can stay transparent).
    widgets::KitServices::instance().motionFactor = 1.0;
    // Where the proxies page's group icons come from.
    testing_support::FakeHttpServer iconServer;
    QTemporaryDir iconDirectory;
    std::optional<common::FileCache> iconCache;
    std::optional<common::ScopedInstance<common::FileCache>> iconCacheInstance;
    auto engine = std::make_unique<QQmlApplicationEngine>();
    engine->addImportPath(u"qrc:/"_s);
    qmlRegisterSingletonInstance("Qel.TestSupport", 1, 0, "Harness", &harness);
    if (parser.isSet(localeOption)) {
        app::LanguageChoice().choose(parser.value(localeOption));
    }
    // The root's colours (its dialogs) follow the scheme asked for, as the
    // application's follow its theme mode.
    providers::notifier(providers::themeSettingProvider)->updateState([&](const models::ThemeProps &props) {
        return props.copyWith({.themeMode = parser.isSet(darkOption) ? ThemeMode::dark : ThemeMode::light});
    });
    if (parser.isSet(panelOption)) {
        harness.signInToPanel();
    }
    if (parser.isSet(startOption)) {
        harness.setFirstConnect(2, 0, QString(), false, 0);
        harness.setLocalIp(u"192.168.1.20"_s);
        harness.setDetection(false, u"203.0.113.7"_s, u"jp"_s);
    }
    // The kit under a name of its own, so a page given as QML names the
    // application's types plainly.
    const QString scene = uR"(
import QtQuick
import QtQuick.Controls.Material
import Qel
import Qel.TestSupport
import Qel.Widgets as W

Window {
    visible: true
    color: W.Theme.surface
    // As the application's window: the controls take the root's scheme.
    Material.theme: Root.isDark ? Material.Dark : Material.Light
    Material.accent: Root.theme.primary
    Material.primary: Root.theme.primary
    onWidthChanged: Controller.updateViewSize(width, height)
    onHeightChanged: Controller.updateViewSize(width, height)
    Component.onCompleted: Controller.updateViewSize(width, height)
    W.Navigator {
        anchors.fill: parent
        initialItem: %1
    }
}
)"_s.arg(parser.value(pageOption));
    engine->loadData(scene.toUtf8());
    if (engine->rootObjects().isEmpty()) {
        return 1;
    }
    auto *window = qobject_cast<QQuickWindow *>(engine->rootObjects().first());
    window->resize(parser.value(widthOption).toInt(), parser.value(heightOption).toInt());
    // Started: the proxy runs and a few seconds of traffic come in.
    QTimer traffic;
    if (parser.isSet(startOption)) {
        QTimer::singleShot(500, [] { app::ControllerFacade::setRunning(true); });
        int tick = 0;
        QObject::connect(&traffic, &QTimer::timeout, [&harness, &tick] {
            ++tick;
            harness.pushTraffic(40000.0 + 30000.0 * (tick % 4), 260000.0 + 120000.0 * ((tick * 7) % 5));
            harness.setTotalTraffic(2.4e6 * tick, 3.1e7 * tick);
        });
        traffic.start(150);
    }
    // The proxies page with a few groups, some delays and a choice.
    const QString proxies = parser.value(proxiesOption);
    if (!proxies.isEmpty()) {
        QVariantList hongKong;
        for (int i = 1; i <= 14; ++i) {
            hongKong.append(u"🇭🇰 Hong Kong %1"_s.arg(i, 2, 10, QChar(u'0')));
        }
        // Group icons: a download (through the file cache, from a loopback
        // server), inline Base64 data, none, and a download that fails.
        iconServer.route("GET", "/proxy.png", testing_support::FakeResponse{.body = iconPng(QColor(0x2e7d32))});
        iconCache.emplace(iconDirectory.path());
        iconCacheInstance.emplace(*iconCache);
        harness.setProxyGroups({
            QVariantMap{{u"name"_s, u"Proxy"_s},
                        {u"type"_s, u"Selector"_s},
                        {u"proxies"_s, QVariantList{u"Auto"_s, u"🇯🇵 Tokyo 01"_s, u"🇺🇸 Seattle 02"_s} + hongKong},
                        {u"icon"_s, iconServer.url(u"/proxy.png"_s).toString()}},
            QVariantMap{{u"name"_s, u"Auto"_s},
                        {u"type"_s, u"URLTest"_s},
                        {u"proxies"_s, QVariantList{u"🇯🇵 Tokyo 01"_s, u"🇺🇸 Seattle 02"_s}},
                        {u"now"_s, u"🇯🇵 Tokyo 01"_s},
                        {u"icon"_s, QString(u"data:image/png;base64,"_s
                                            + QString::fromLatin1(iconPng(QColor(0x1565c0)).toBase64()))}},
            QVariantMap{{u"name"_s, u"Streaming"_s},
                        {u"type"_s, u"Selector"_s},
                        {u"proxies"_s, QVariantList{u"🇯🇵 Tokyo 01"_s, u"🇺🇸 Seattle 02"_s}}},
            QVariantMap{{u"name"_s, u"Balance"_s},
                        {u"type"_s, u"LoadBalance"_s},
                        {u"proxies"_s, QVariantList{u"🇺🇸 Seattle 02"_s}},
                        {u"icon"_s, iconServer.url(u"/missing.png"_s).toString()}},
        });
        harness.selectProxy(u"Proxy"_s, u"🇯🇵 Tokyo 01"_s);
        const QString url = core::globalState().config().appSetting().testUrl();
        auto delays = providers::notifier(providers::delayDataSourceProvider);
        delays->setDelay(models::Delay(u"🇯🇵 Tokyo 01"_s, url, {.value = 182}));
        delays->setDelay(models::Delay(u"🇺🇸 Seattle 02"_s, url, {.value = 734}));
        delays->setDelay(models::Delay(u"🇭🇰 Hong Kong 02"_s, url, {.value = -1}));
        delays->setDelay(models::Delay(u"🇭🇰 Hong Kong 03"_s, url, {.value = 0}));
        const bool list = proxies == u"list"_s;
        providers::notifier(providers::proxiesStyleSettingProvider)
            ->updateState([list](const models::ProxiesStyle &style) {
                return style.copyWith({.type = list ? ProxiesType::list : ProxiesType::tab});
            });
        if (list) {
            app::appController().updateCurrentUnfoldSet({u"Proxy"_s});
        }
        QTimer::singleShot(300, [] { app::ControllerFacade::goTo(PageLabel::proxies); });
        if (proxies == u"sheet"_s) {
            QTimer::singleShot(1500, [window] {
                if (QQuickItem *page = findItem(window->contentItem(), u"proxiesView"_s)) {
                    QMetaObject::invokeMethod(page, "openSettings");
                }
            });
        }
    }
    int result = 0;
    if (parser.isSet(switchOption)) {
        const bool dark = parser.value(switchOption) == u"dark"_s;
        QTimer::singleShot(800, [&harness, dark] {
            providers::notifier(providers::themeSettingProvider)->updateState([dark](const models::ThemeProps &props) {
                return props.copyWith({.themeMode = dark ? ThemeMode::dark : ThemeMode::light});
            });
            harness.setDark(dark);
        });
    }
    if (parser.isSet(clickOption)) {
        QTimer::singleShot(1200, [window, name = parser.value(clickOption)] {
            QQuickItem *item = findItem(window->contentItem(), name);
            if (item == nullptr) {
                qWarning("screenshot: no item named %s to click", qPrintable(name));
                return;
            }
            // Scrolled into view first when it is not, as a person would.
            for (QQuickItem *up = item->parentItem(); up != nullptr; up = up->parentItem()) {
                if (up->inherits("QQuickFlickable")) {
                    const double shownTop = item->mapToItem(up, QPointF(0, 0)).y();
                    if (shownTop >= 0 && shownTop + item->height() <= up->height()) {
                        break;
                    }
                    auto *content = up->property("contentItem").value<QQuickItem *>();
                    const double top = item->mapToItem(content, QPointF(0, 0)).y();
                    // A list's content starts at its origin (above 0 for a
                    // bottom-to-top list).
                    const double origin = up->property("originY").toDouble();
                    const double most = origin + std::max(0.0, up->property("contentHeight").toDouble() - up->height());
                    up->setProperty("contentY", std::clamp(top - up->height() / 3, origin, most));
                    break;
                }
            }
            const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
            for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
                QMouseEvent event(type, centre, centre, window->mapToGlobal(centre), Qt::LeftButton,
                                  type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
                QCoreApplication::sendEvent(window, &event);
            }
        });
    }
    QTimer::singleShot(parser.isSet(startOption)   ? 6000
                       : parser.isSet(clickOption) ? 4000
                                                   : 2500,
                       [&] {
        const QImage image = window->grabWindow();
        const QString out = parser.value(outOption);
        QDir().mkpath(QFileInfo(out).absolutePath());
        result = image.save(out) ? 0 : 2;
        application.quit();
    });
    application.exec();
    // The views go before the harness they read. Items the views let go of
    // while they are destroyed pass to the application, to be deleted later:
    // they go now too.
    engine.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return result;
}
