#include "widgets/geometry/svg_recolor.h"

#include <array>
#include <utility>

using namespace Qt::StringLiterals;

namespace widgets::geometry {

QString colorToHex(theme::Argb color)
{
    // Padded to eight digits first, so a colour with a small alpha keeps its
    // six colour digits.
    return u"%1"_s.arg(color, 8, 16, QLatin1Char('0')).mid(2).toLower();
}

QString recolorSvg(const QString &svg, const theme::ColorScheme &scheme)
{
    const std::array<std::pair<QString, theme::Argb>, 4> replacements{{
        {u"#E8DEF8"_s, scheme.secondaryContainer},
        {u"#6750A4"_s, scheme.primary},
        {u"#FDF7FF"_s, scheme.surface},
        {u"#C4C7C5"_s, scheme.outlineVariant},
    }};
    QString result = svg;
    for (const auto &[placeholder, color] : replacements) {
        result.replace(placeholder, u"#"_s + colorToHex(color), Qt::CaseSensitive);
    }
    return result;
}

} // namespace widgets::geometry
