#include "widgets/kit_services.h"

#include <QtCore/QByteArray>
#include <QtCore/QResource>
#include <QtCore/QStringList>
#include <QtCore/QtGlobal>
#include <QtGui/QFontDatabase>

using namespace Qt::StringLiterals;

namespace widgets {

namespace {

// Read by the scene graph when it starts: "gray", "subpixel" or "subpixel-lowq".
constexpr char textAntialiasingVariable[] = "QSG_DISTANCEFIELD_ANTIALIASING";

// The kit's fonts are stored uncompressed in the resources: the font
// database reads them where they lie instead of keeping a copy of each on
// the heap.
int addFontFile(const QString &path)
{
    const QResource resource(path);
    if (resource.isValid() && resource.compressionAlgorithm() == QResource::NoCompression) {
        return QFontDatabase::addApplicationFontFromData(QByteArray::fromRawData(
            reinterpret_cast<const char *>(resource.data()), static_cast<qsizetype>(resource.size())));
    }
    return QFontDatabase::addApplicationFont(path);
}

QString addFont(const QString &path, const QString &fallback)
{
    const int id = addFontFile(path);
    const QStringList families = QFontDatabase::applicationFontFamilies(id);
    return families.isEmpty() ? fallback : families.constFirst();
}

} // namespace

KitServices &KitServices::fallbackInstance()
{
    common::missingProcessInstance("view kit services");
}

QString emojiFontFamily()
{
    return u"Noto Color Emoji"_s;
}

const QString &monoFontFamily()
{
    static const QString family = [] {
        const QString regular = addFont(u":/Qel/Widgets/fonts/JetBrainsMono-Regular.ttf"_s, u"JetBrains Mono"_s);
        addFontFile(u":/Qel/Widgets/fonts/JetBrainsMono-Bold.ttf"_s);
        return regular;
    }();
    return family;
}

const QString &iconFontFamily()
{
    static const QString family = addFont(u":/Qel/Widgets/fonts/MaterialIcons-Regular.ttf"_s, u"Material Icons"_s);
    return family;
}

void useGreyTextAntialiasing()
{
    if (qEnvironmentVariableIsEmpty(textAntialiasingVariable)) {
        qputenv(textAntialiasingVariable, QByteArrayLiteral("gray"));
    }
}

const KitFonts &installFonts()
{
    static const KitFonts fonts{
        .emoji = emojiFontFamily(),
        .mono = monoFontFamily(),
        .icons = iconFontFamily(),
    };
    return fonts;
}

} // namespace widgets
