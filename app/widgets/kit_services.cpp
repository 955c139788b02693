#include "widgets/kit_services.h"

#include <QtCore/QStringList>
#include <QtCore/QtGlobal>
#include <QtGui/QFontDatabase>

using namespace Qt::StringLiterals;

namespace widgets {

namespace {

QString addFont(const QString &path, const QString &fallback)
{
    const int id = QFontDatabase::addApplicationFont(path);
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
    static const bool boldAdded =
        QFontDatabase::addApplicationFont(u":/Qel/Widgets/fonts/JetBrainsMono-Bold.ttf"_s) >= 0;
    Q_UNUSED(boldAdded)
    return fonts;
}

} // namespace widgets
