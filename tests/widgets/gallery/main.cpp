// The view kit's gallery: one page per group of kit views, every view in its
// main states, in the light or dark scheme at a chosen window width. Needs no
// core, controller or state: only the kit's own services.
//   widgets_gallery [--dark] [--width N] [--height N] [--page NAME] [--screenshot FILE]
// With --screenshot the window grabs itself once it has drawn, saves the
// image and quits.
#include <memory>
#include <utility>

#include <QtCore/QCommandLineParser>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QTimer>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtQml/QQmlApplicationEngine>
#include <QtQuick/QQuickWindow>

#include <QtQuickControls2/QQuickStyle>

#include "common/process_instance.h"
#include "common/theme/color_scheme.h"
#include "common/theme/theme_colors.h"
#include "l10n/localization_lookup.h"
#include "l10n/localization_runtime.h"
#include "widgets/kit_services.h"
#include "widgets/typography.h"

using namespace Qt::StringLiterals;

namespace {

// The seed colour of the gallery's schemes.
constexpr theme::Argb gallerySeed = 0xFF6750A4u;
// Time after the first frame before the grab, so late layouts, images and
// opening animations have settled.
constexpr int grabDelayMs = 900;

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication application(argc, argv);
    QQuickStyle::setStyle(u"Material"_s);

    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption darkOption(u"dark"_s, u"Dark colour scheme."_s);
    const QCommandLineOption widthOption(u"width"_s, u"Window width."_s, u"pixels"_s, u"1000"_s);
    const QCommandLineOption heightOption(u"height"_s, u"Window height."_s, u"pixels"_s, u"760"_s);
    const QCommandLineOption pageOption(u"page"_s, u"Page to open."_s, u"name"_s, u"cards"_s);
    const QCommandLineOption screenshotOption(u"screenshot"_s, u"Grab the window into FILE and quit."_s, u"file"_s);
    parser.addOptions({darkOption, widthOption, heightOption, pageOption, screenshotOption});
    parser.process(application);

    const bool dark = parser.isSet(darkOption);
    theme::ThemeColors colors(theme::colorSchemeFromSeed(
        gallerySeed, dark ? theme::Brightness::dark : theme::Brightness::light, theme::SchemeVariant::tonalSpot));
    l10n::LocalizationRuntime runtime;
    const common::ScopedInstance runtimeInstalled{runtime};
    l10n::LocalizationLookup lookup(runtime);
    lookup.load(u"en"_s);
    widgets::Typography typography;
    int backBlocks = 0;
    widgets::KitServices services{
        .theme = &colors,
        .lookup = &lookup,
        .typography = &typography,
        .backBlock = [&backBlocks] { ++backBlocks; },
        .unBackBlock = [&backBlocks] { --backBlocks; },
    };
    widgets::ScopedKitServices installed(services);
    widgets::installFonts();

    QQmlApplicationEngine engine;
    engine.addImportPath(u"qrc:/"_s);
    engine.setInitialProperties({
        {u"width"_s, parser.value(widthOption).toInt()},
        {u"height"_s, parser.value(heightOption).toInt()},
        {u"page"_s, parser.value(pageOption)},
        {u"dark"_s, dark},
    });
    engine.load(QUrl(u"qrc:/gallery/Gallery.qml"_s));
    if (engine.rootObjects().isEmpty()) {
        return 1;
    }
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst());
    if (window && parser.isSet(screenshotOption)) {
        const QString file = parser.value(screenshotOption);
        QDir().mkpath(QFileInfo(file).absolutePath());
        auto started = std::make_shared<bool>(false);
        QObject::connect(window, &QQuickWindow::frameSwapped, window, [window, file, started] {
            if (std::exchange(*started, true)) {
                return;
            }
            QTimer::singleShot(grabDelayMs, window, [window, file] {
                const bool saved = window->grabWindow().save(file);
                QCoreApplication::exit(saved ? 0 : 2);
            });
        });
        window->update();
    }
    return QGuiApplication::exec();
}
