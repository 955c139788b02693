/*
 * Measures text without drawing it and remembers the heights of a few named styles. The named
 * getters pass a fixed key and their style to _cachedHeight, which calls computeTextSize only on a
 * miss. The cache and the layout counter are mutable, so even const calls write to them.
 */
#include "common/theme/measure.h"

#include <algorithm>
#include <utility>

#include <QtGui/QFontMetricsF>
#include <QtGui/QImage>

using namespace Qt::StringLiterals;

namespace theme {

namespace {

// A paint device at 96 DPI, so that a logical pixel is a pixel.
const QImage &layoutDevice()
{
    // Created on the first call and shared by all measures; it only supplies the resolution for
    // the metrics and is never painted on.
    static const QImage device(1, 1, QImage::Format_ARGB32);
    return device;
}

} // namespace

Measure::Measure(TextTheme textTheme, double textScaleFactor)
    : _textTheme(std::move(textTheme)), _textScaleFactor(textScaleFactor)
{ }

Measure Measure::of(const TextTheme &textTheme, double textScaleFactor)
{
    return Measure(textTheme, textScaleFactor);
}

QSizeF Measure::computeTextSize(const QString &text, const TextStyle &style, int maxLines) const
{
    // Counted here, so a height served from the cache does not raise the count.
    ++_layoutCount;
    const QFont font = style.toFont(_textScaleFactor);
    const QFontMetricsF metrics(font, &layoutDevice());
    // Empty text still yields one empty line, so it has width 0 but the height of a line; a
    // trailing break adds another line.
    QStringList lines = text.split(u'\n');
    if (maxLines > 0 && lines.size() > maxLines) {
        lines.resize(maxLines);
    }
    double width = 0.0;
    for (const QString &line : std::as_const(lines)) {
        width = std::max(width, metrics.horizontalAdvance(line));
    }
    double height;
    // With both values set, the style's height is a multiple of the scaled font size: 2 lines at
    // size 14, scale 1 and height 1.5 give 42.
    if (style.height && style.fontSize) {
        height = double(lines.size()) * *style.fontSize * _textScaleFactor * *style.height;
    } else {
        // Line spacing includes the leading, which counts only between lines, so a single line is
        // just the font height.
        height = metrics.height() + double(lines.size() - 1) * metrics.lineSpacing();
    }
    return {width, height};
}

double Measure::_cachedHeight(const QString &key, const TextStyle &style) const
{
    // The style is not part of the lookup, so each key must stand for one style.
    const auto found = _cache.constFind(key);
    if (found != _cache.constEnd()) {
        return *found;
    }
    const double height = computeTextSize(u"X"_s, style).height();
    _cache.insert(key, height);
    return height;
}

double Measure::bodyMediumHeight() const
{
    return _cachedHeight(u"bodyMediumHeight"_s, _textTheme.bodyMedium);
}

double Measure::bodySmallHeight() const
{
    return _cachedHeight(u"bodySmallHeight"_s, _textTheme.bodySmall);
}

double Measure::labelSmallHeight() const
{
    return _cachedHeight(u"labelSmallHeight"_s, _textTheme.labelSmall);
}

double Measure::titleMediumHeight() const
{
    return _cachedHeight(u"titleMediumHeight"_s, _textTheme.titleMedium);
}

double Measure::titleSmallHeight() const
{
    return _cachedHeight(u"titleSmallHeight"_s, _textTheme.titleSmall);
}

} // namespace theme
