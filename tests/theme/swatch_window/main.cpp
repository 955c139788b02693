// A window of colour swatches: one seed in every scheme variant, light and
// dark, so a person can judge the schemes at a glance.
//   theme_swatch_window [RRGGBB]
#include <QtGui/QColor>
#include <QtGui/QGuiApplication>
#include <QtQml/QQmlApplicationEngine>
#include <QtQml/QQmlContext>

#include "common/theme/color_scheme.h"

using namespace Qt::StringLiterals;

namespace {

// The roles shown per scheme: each colour with the colour drawn on it.
constexpr std::array<std::pair<std::string_view, std::string_view>, 8> shownRoles{{
    {"primary", "onPrimary"},
    {"primaryContainer", "onPrimaryContainer"},
    {"secondaryContainer", "onSecondaryContainer"},
    {"tertiaryContainer", "onTertiaryContainer"},
    {"errorContainer", "onErrorContainer"},
    {"surfaceContainerHigh", "onSurface"},
    {"surface", "onSurfaceVariant"},
    {"inverseSurface", "inverseOnSurface"},
}};

// Searches the colorRoles table from front to back and reads the matching field through its member
// pointer. A name the table does not hold ends the loop and gives the invalid QColor below, so a
// misspelt entry in shownRoles still compiles.
QColor roleColor(const theme::ColorScheme &scheme, std::string_view name)
{
    for (const auto &role : theme::colorRoles) {
        if (role.name == name) {
            return QColor::fromRgba(scheme.*role.member);
        }
    }
    return {};
}

// Builds one map per variant and brightness, light directly before dark. The map keys are the
// names by which QML reaches the values, so renaming one also means changing the QML that reads
// it.
QVariantList schemesFor(theme::Argb seed)
{
    QVariantList schemes;
    for (theme::SchemeVariant variant : theme::allSchemeVariants) {
        for (theme::Brightness brightness : {theme::Brightness::light, theme::Brightness::dark}) {
            const theme::ColorScheme scheme = theme::colorSchemeFromSeed(seed, brightness, variant);
            QVariantList roles;
            for (const auto &[background, foreground] : shownRoles) {
                // A string_view need not end in a NUL, so its size goes along with its data.
                roles.append(QVariantMap{
                    {u"name"_s, QString::fromLatin1(background.data(), qsizetype(background.size()))},
                    {u"color"_s, roleColor(scheme, background)},
                    {u"textColor"_s, roleColor(scheme, foreground)},
                });
            }
            const auto variantName = theme::schemeVariantName(variant);
            schemes.append(QVariantMap{
                {u"variant"_s, QString::fromLatin1(variantName.data(), qsizetype(variantName.size()))},
                {u"dark"_s, brightness == theme::Brightness::dark},
                {u"background"_s, QColor::fromRgba(scheme.surface)},
                {u"roles"_s, roles},
            });
        }
    }
    return schemes;
}

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    bool ok = false;
    // Without an argument the default text is parsed. The OR makes the seed opaque: 03A9F4 becomes
    // 0xFF03A9F4.
    const theme::Argb seed = 0xFF000000u | arguments.value(1, u"6750A4"_s).toUInt(&ok, 16);

    QQmlApplicationEngine engine;
    // Both properties are set before load(), because bindings in the QML are evaluated while it
    // loads.
    engine.rootContext()->setContextProperty(u"seedColor"_s, QColor::fromRgba(seed));
    engine.rootContext()->setContextProperty(u"schemes"_s, schemesFor(seed));
    engine.load(QUrl(u"qrc:/swatches/Swatches.qml"_s));
    // load() returns nothing; a failed load shows only as an empty list of root objects. Leaving
    // here avoids an event loop with no window to close.
    if (engine.rootObjects().isEmpty()) {
        return 1;
    }
    return QGuiApplication::exec();
}
