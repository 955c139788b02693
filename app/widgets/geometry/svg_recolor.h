#pragma once

#include <QtCore/QString>

#include "common/theme/color_scheme.h"

namespace widgets::geometry {

// The illustrations are drawn with four placeholder colours; these become
// scheme colours. Only the upper-case forms are matched, and the inserted
// colours are written in lower case, so nothing is replaced twice.
[[nodiscard]] QString recolorSvg(const QString &svg, const theme::ColorScheme &scheme);

// "rrggbb" of a colour in lower case (its alpha left out).
[[nodiscard]] QString colorToHex(theme::Argb color);

} // namespace widgets::geometry
