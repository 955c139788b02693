#include "widgets/kit_services.h"

#include <QtCore/QResource>
#include <QtCore/QStringList>
#include <QtCore/QtGlobal>
#include <QtGui/QFontDatabase>

using namespace Qt::StringLiterals;

namespace widgets {

namespace {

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

const KitFonts &installFonts()
{
    static const KitFonts fonts{
        .emoji = u"Noto Color Emoji"_s,
        .mono = addFont(u":/Qel/Widgets/fonts/JetBrainsMono-Regular.ttf"_s, u"JetBrains Mono"_s),
        .icons = addFont(u":/Qel/Widgets/fonts/MaterialIcons-Regular.ttf"_s, u"Material Icons"_s),
    };
    static const bool boldAdded = addFontFile(u":/Qel/Widgets/fonts/JetBrainsMono-Bold.ttf"_s) >= 0;
    Q_UNUSED(boldAdded)
    return fonts;
}

} // namespace widgets
