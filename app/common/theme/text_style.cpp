/*
 * Builds the fonts and text styles of the theme. A TextStyle travels as a plain value: the type
 * scale creates it, the text_style helpers return altered copies, and toFont() finally turns it
 * into a QFont. Colour and line height have no place in a QFont, so code that draws text must take
 * them from the style itself.
 */
#include "common/theme/text_style.h"

#include "common/theme/color_extension.h"

namespace theme {

namespace {

// Points at the 96 DPI that logical pixels are laid out in.
constexpr double pointsPerPixel = 72.0 / 96.0;

TextStyle style(double size, double lineHeight, int weight, double letterSpacing)
{
    // Family and colour stay absent so that they inherit. Line height is stored as a ratio: 64
    // over a size of 57 gives about 1.12.
    return TextStyle{size, weight, std::nullopt, std::nullopt, lineHeight / size, letterSpacing};
}

} // namespace

QFont TextStyle::toFont(double textScaleFactor) const
{
    // Fields that are absent leave the default QFont's setting in place.
    QFont font;
    if (fontFamily) {
        font.setFamily(*fontFamily);
    }
    if (fontSize) {
        // QFont takes points here: 16 logical pixels at a scale of 1.0 become 12 points.
        font.setPointSizeF(*fontSize * textScaleFactor * pointsPerPixel);
    }
    if (fontWeight) {
        font.setWeight(QFont::Weight(*fontWeight));
    }
    if (letterSpacing) {
        font.setLetterSpacing(QFont::AbsoluteSpacing, *letterSpacing);
    }
    return font;
}

TextTheme TextTheme::material()
{
    // Designated initialisers must follow the declaration order of TextTheme's fields.
    return TextTheme{
        .displayLarge = style(57, 64, 400, -0.25),
        .displayMedium = style(45, 52, 400, 0.0),
        .displaySmall = style(36, 44, 400, 0.0),
        .headlineLarge = style(32, 40, 400, 0.0),
        .headlineMedium = style(28, 36, 400, 0.0),
        .headlineSmall = style(24, 32, 400, 0.0),
        .titleLarge = style(22, 28, 400, 0.0),
        .titleMedium = style(16, 24, 500, 0.15),
        .titleSmall = style(14, 20, 500, 0.1),
        .labelLarge = style(14, 20, 500, 0.1),
        .labelMedium = style(12, 16, 500, 0.5),
        .labelSmall = style(11, 16, 500, 0.5),
        .bodyLarge = style(16, 24, 400, 0.5),
        .bodyMedium = style(14, 20, 400, 0.25),
        .bodySmall = style(12, 16, 400, 0.4),
    };
}

namespace text_style {

TextStyle adjustSize(const TextStyle &style, double delta)
{
    TextStyle result = style;
    // The size is added to only when present, since dereferencing an empty optional is undefined.
    if (result.fontSize) {
        *result.fontSize += delta;
    }
    return result;
}

TextStyle toLight(const TextStyle &style)
{
    TextStyle result = style;
    if (result.color) {
        result.color = color_extension::opacity80(*result.color);
    }
    return result;
}

TextStyle toLighter(const TextStyle &style)
{
    TextStyle result = style;
    if (result.color) {
        result.color = color_extension::opacity60(*result.color);
    }
    return result;
}

TextStyle toSoftBold(const TextStyle &style)
{
    TextStyle result = style;
    result.fontWeight = fontWeightSoftBold;
    return result;
}

TextStyle toBold(const TextStyle &style)
{
    TextStyle result = style;
    result.fontWeight = fontWeightBold;
    return result;
}

TextStyle toJetBrainsMono(const TextStyle &style)
{
    TextStyle result = style;
    result.fontFamily = jetBrainsMonoFamily;
    return result;
}

} // namespace text_style
} // namespace theme
