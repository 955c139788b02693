// Loading the root: its files preloaded while the start steps run, the
// fonts of the first screen, the view kit's services, the root view itself
// and the first frame that starts the controller.
#include "app_entry.h"
#include "app_runtime.h"

using namespace Qt::StringLiterals;

namespace app {

namespace startup {

QUrl rootViewUrl()
{
    return QUrl(u"qrc:/Qel/Main.qml"_s);
}

// The root view's files, loading on the engine's loader thread from just
// after the lock until loadRoot loads the root itself, which then waits
// for what is still under way instead of starting over.
QPointer<QQmlComponent> rootPreload;

void preloadRoot(QQmlApplicationEngine &engine)
{
    engine.addImportPath(u"qrc:/"_s);
    rootPreload = new QQmlComponent(&engine, rootViewUrl(), QQmlComponent::Asynchronous, &engine);
}

void dropRootPreload()
{
    delete rootPreload.data();
}

// Qt's font database (the system's font configuration read, every font
// listed) is filled on a worker while the root's files load: the style asks
// for its font while it loads, and the first texts need it.
void fillFontDatabase()
{
    QThreadPool::globalInstance()->start(
        [] { [[maybe_unused]] const QStringList families = QFontDatabase::families(); });
}

// What the view kit reads, for the life of the engine.
// The theme and texts are the root's; the error window of a failed start
// has none and gets its own.
struct ViewServices
{
    std::unique_ptr<theme::ThemeColors> ownTheme;
    l10n::LocalizationLookup ownLookup;
    widgets::Typography typography;
    widgets::KitServices kit;
    // The root's text scale follows the theme settings.
    providers::Subscription textScale;
};

std::unique_ptr<ViewServices> viewServices;

// The kit's fonts are added when a view first asks for their family.
void installViewServices(QQmlEngine &engine, theme::ThemeColors *theme, l10n::LocalizationLookup *lookup)
{
    viewServices = std::make_unique<ViewServices>();
    if (!theme) {
        viewServices->ownTheme = std::make_unique<theme::ThemeColors>();
    }
    viewServices->kit = widgets::KitServices{
        .theme = theme ? theme : viewServices->ownTheme.get(),
        .lookup = lookup ? lookup : &viewServices->ownLookup,
        .typography = &viewServices->typography,
        .backBlock = [] { AppController::instance().backBlock(); },
        .unBackBlock = [] { AppController::instance().unBackBlock(); },
    };
    widgets::KitServices::setInstance(&viewServices->kit);
    if (theme) {
        // The user's scale when it is on, else the platform's, within 0.8 .. 1.4.
        viewServices->textScale = providers::container().listen(
            providers::themeSettingProvider.select([](const models::ThemeProps &props) {
                return theme::effectiveTextScaleFactor(props.textScale().enable(), props.textScale().scale());
            }),
            [](const std::optional<double> &, double factor) { viewServices->typography.setTextScale(factor); },
            {.fireImmediately = true});
    }
    QObject::connect(&engine, &QObject::destroyed, [] {
        widgets::KitServices::setInstance(nullptr);
        viewServices.reset();
    });
}

// The fonts of the shell's texts (the rail's labels and icons) are loaded
// for this thread while the root's files may still be loading on the
// engine's thread, instead of when the first text is laid out.
void loadFirstScreenFonts()
{
    if (!viewServices) {
        return;
    }
    QFont icons(widgets::iconFontFamily());
    icons.setPixelSize(24);
    for (const QFont &font : {viewServices->typography.labelLarge(), icons}) {
        [[maybe_unused]] const qreal height = QFontMetricsF(font).height();
    }
}

// The first frame of the window starts the controller; a window that starts
// hidden draws none, so it counts at once, and a window that cannot draw
// (no display to draw on) counts after a while, so the core still starts.
constexpr common::Duration firstFrameFallback = std::chrono::seconds(5);

void watchFirstFrame(Runtime &run, QQmlApplicationEngine &engine)
{
    for (QObject *object : engine.rootObjects()) {
        if (auto *window = qobject_cast<QQuickWindow *>(object)) {
            run.window = window;
            break;
        }
    }
    RootView *root = run.root.get();
    if (run.desktop) {
        run.desktop->windowService.setWindow(run.window);
    }
    if (!run.window || !run.window->isVisible()) {
        QTimer::singleShot(0, root, [root] { root->firstFrameShown(); });
        return;
    }
    QObject::connect(run.window, &QQuickWindow::frameSwapped, root, &RootView::firstFrameShown,
                     Qt::SingleShotConnection);
    run.firstFrameFallback = common::scheduler().singleShot(firstFrameFallback, [root] { root->firstFrameShown(); });
}

} // namespace startup

bool loadRoot(QQmlApplicationEngine &engine)
{
    using namespace startup;
    engine.addImportPath(u"qrc:/"_s);
    if (runtime && runtime->failure) {
        // The error window is all there is: closing it ends the process and
        // lets the lock go, so the next start can run.
        QGuiApplication::setQuitOnLastWindowClosed(true);
        // In the system's language: the stored one may be what failed.
        l10n::AppLocalizations::load(l10n::LocaleTag::fromQLocale(QLocale::system()));
        installViewServices(engine, nullptr, nullptr);
        engine.setInitialProperties({{u"errorText"_s, runtime->failure->error},
                                     {u"resetDone"_s, runtime->failure->resetDone},
                                     {u"copyPath"_s, runtime->failure->copyPath},
                                     {u"logPath"_s, common::appPath().bootLogPath()}});
        dropRootPreload();
        engine.load(QUrl(u"qrc:/Qel/BootFailureWindow.qml"_s));
        return !engine.rootObjects().isEmpty();
    }
    if (!runtime) {
        dropRootPreload();
        return false;
    }
    makeRoot(*runtime);
    installViewServices(engine, runtime->theme.get(), runtime->lookup.get());
    // A silent launch never shows the window; otherwise it shows at once so
    // that it draws its first frame.
    // A saved size is used; an empty one gives 680 x 580. The saved position
    // is not: the system places the window.
    const models::WindowProps &saved = runtime->state->config().windowProps();
    const QSize size = common::initialWindowSize(qint64(saved.width()), qint64(saved.height()));
    // The frame has no maximize button.
    const Qt::WindowFlags frame = Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                                  | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint;
    engine.setInitialProperties({{u"visible"_s, !runtime->state->config().appSetting().silentLaunch()},
                                 {u"width"_s, size.width()},
                                 {u"height"_s, size.height()},
                                 {u"flags"_s, QVariant::fromValue(frame)}});
    // The root fills the window: its size is known before it is made. A view
    // of no size yet counts as narrow, and the first screen would be built
    // in the narrow layout only to be replaced by the wide one.
    runtime->controller->updateViewSize(QSizeF(size));
    // The first frame shows the shell; the home page's content follows it.
    runtime->root->setStartingUp();
    loadFirstScreenFonts();
    engine.load(rootViewUrl());
    dropRootPreload();
    if (engine.rootObjects().isEmpty()) {
        common::bootLog(u"FATAL: the root view could not be loaded"_s);
        return false;
    }
    watchFirstFrame(*runtime, engine);
    runtime->steps.done(u"runApp"_s);
    return true;
}

} // namespace app
