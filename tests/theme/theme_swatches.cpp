// Draws the colour schemes of one seed in every variant, light and dark, into
// a PNG for a person to judge at a glance (not a test):
//   theme_swatches [seed as RRGGBB] [output.png]
#include <QtCore/QCommandLineParser>
#include <QtCore/QTextStream>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QPainter>

#include "common/theme/color_extension.h"
#include "common/theme/color_scheme.h"

using namespace theme;
using namespace Qt::StringLiterals;

namespace {

// Member pointers rather than colours, so one table serves every scheme: scheme.*fill picks the
// background and scheme.*text the colour written on it.
struct Swatch
{
    const char *label;
    Argb ColorScheme::*fill;
    Argb ColorScheme::*text;
};

// The order here is the column order. The image width follows from the number of entries, so a new
// one needs no other change.
constexpr Swatch swatches[] = {
    {"primary", &ColorScheme::primary, &ColorScheme::onPrimary},
    {"primaryContainer", &ColorScheme::primaryContainer, &ColorScheme::onPrimaryContainer},
    {"secondary", &ColorScheme::secondary, &ColorScheme::onSecondary},
    {"secondaryContainer", &ColorScheme::secondaryContainer, &ColorScheme::onSecondaryContainer},
    {"tertiary", &ColorScheme::tertiary, &ColorScheme::onTertiary},
    {"tertiaryContainer", &ColorScheme::tertiaryContainer, &ColorScheme::onTertiaryContainer},
    {"error", &ColorScheme::error, &ColorScheme::onError},
    {"surface", &ColorScheme::surface, &ColorScheme::onSurface},
    {"surfaceContainer", &ColorScheme::surfaceContainer, &ColorScheme::onSurface},
    {"surfaceContainerHighest", &ColorScheme::surfaceContainerHighest, &ColorScheme::onSurfaceVariant},
    {"surfaceVariant", &ColorScheme::surfaceVariant, &ColorScheme::onSurfaceVariant},
    {"outline", &ColorScheme::outline, &ColorScheme::surface},
    {"inverseSurface", &ColorScheme::inverseSurface, &ColorScheme::inverseOnSurface},
    {"inversePrimary", &ColorScheme::inversePrimary, &ColorScheme::inverseSurface},
};

// Sizes in pixels. With 14 swatches the image is 180 + 14 × (118 + 2) = 1860 wide.
constexpr int cellWidth = 118;
constexpr int cellHeight = 46;
constexpr int labelWidth = 180;
constexpr int gap = 2;

} // namespace

int main(int argc, char **argv)
{
    // Qt picks its platform plugin when QGuiApplication is constructed, so this must come first.
    // The offscreen plugin lets the tool run without a display; a platform chosen by the user is
    // kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QGuiApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    // Starts true because toUInt() runs only when a seed is given; the default seed must not end
    // in the usage message.
    bool ok = true;
    // The OR makes a given seed opaque. Text that is not plain hex, such as one with a leading #,
    // clears ok.
    const Argb seed = arguments.size() > 1 ? (0xFF000000u | arguments[1].toUInt(&ok, 16)) : 0xFF6750A4u;
    const QString output = arguments.size() > 2 ? arguments[2] : u"theme_swatches.png"_s;
    if (!ok) {
        QTextStream(stderr) << "usage: theme_swatches [RRGGBB] [output.png]\n";
        return 2;
    }

    const int rows = int(allSchemeVariants.size()) * 2;
    const int columns = int(std::size(swatches));
    // The 30 at the top is the heading strip and must match the starting y of the rows below.
    QImage image(labelWidth + columns * (cellWidth + gap), 30 + rows * (cellHeight + gap), QImage::Format_RGB32);
    // A new QImage holds uninitialised pixels. The fill also supplies the white seen in the gaps,
    // which nothing paints later.
    image.fill(Qt::white);
    QPainter painter(&image);
    QFont small = painter.font();
    // Pixel sizes keep the text in proportion to the fixed cells, whatever the screen's
    // resolution.
    small.setPixelSize(10);
    QFont heading = small;
    heading.setPixelSize(14);
    heading.setBold(true);

    painter.setFont(heading);
    painter.setPen(Qt::black);
    painter.drawText(QRect(8, 4, image.width(), 24), Qt::AlignVCenter,
                     u"seed "_s + color_extension::hex(seed) + u", every variant, light and dark"_s);

    int y = 30;
    for (SchemeVariant variant : allSchemeVariants) {
        for (Brightness brightness : {Brightness::light, Brightness::dark}) {
            const ColorScheme scheme = colorSchemeFromSeed(seed, brightness, variant);
            painter.fillRect(QRect(0, y, labelWidth - gap, cellHeight), QColor::fromRgba(scheme.surface));
            // The swatches of the row before left the small font set, so the heading font is
            // chosen again for each row.
            painter.setFont(heading);
            painter.setPen(QColor::fromRgba(scheme.onSurface));
            painter.drawText(QRect(8, y, labelWidth - 16, cellHeight), Qt::AlignVCenter,
                             QString::fromLatin1(schemeVariantName(variant).data())
                                 + (brightness == Brightness::dark ? u" dark"_s : u" light"_s));
            int x = labelWidth;
            for (const Swatch &swatch : swatches) {
                const QRect cell(x, y, cellWidth, cellHeight);
                painter.fillRect(cell, QColor::fromRgba(scheme.*swatch.fill));
                painter.setFont(small);
                painter.setPen(QColor::fromRgba(scheme.*swatch.text));
                painter.drawText(cell.adjusted(4, 2, -2, -2), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                                 QString::fromLatin1(swatch.label) + u"\n"_s
                                     + color_extension::hex(scheme.*swatch.fill));
                x += cellWidth + gap;
            }
            y += cellHeight + gap;
        }
    }
    // Painting is ended before the image is saved, so no painter is still active on it.
    painter.end();
    // save() picks the format from the file suffix, so an unknown suffix fails here just as an
    // unwritable path does.
    if (!image.save(output)) {
        QTextStream(stderr) << "cannot write " << output << "\n";
        return 1;
    }
    // The path goes to stdout and errors to stderr, so a script can capture the path alone.
    QTextStream(stdout) << output << "\n";
    return 0;
}
