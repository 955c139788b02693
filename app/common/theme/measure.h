#pragma once

#include <QtCore/QHash>
#include <QtCore/QSizeF>
#include <QtCore/QString>

#include "common/theme/text_style.h"

namespace theme {

// Text measures of one theme at one text scale. Each named height is laid
// out once and then served from the cache; a change of theme or scale makes
// a new Measure, so the cache never outlives its inputs. Needs a GUI
// application (fonts); used on the GUI thread only.
class Measure
{
public:
    Measure(TextTheme textTheme, double textScaleFactor);
    [[nodiscard]] static Measure of(const TextTheme &textTheme, double textScaleFactor);

    // The size of the text laid out in its style, scaled, without a width
    // limit; only explicit line breaks start a new line, and at most
    // maxLines lines count (0: no limit).
    [[nodiscard]] QSizeF computeTextSize(const QString &text, const TextStyle &style, int maxLines = 0) const;

    // The height of the one-letter text "X" in the style of that name.
    [[nodiscard]] double bodyMediumHeight() const;
    [[nodiscard]] double bodySmallHeight() const;
    [[nodiscard]] double labelSmallHeight() const;
    [[nodiscard]] double titleMediumHeight() const;
    [[nodiscard]] double titleSmallHeight() const;

    [[nodiscard]] double textScaleFactor() const { return _textScaleFactor; }
    [[nodiscard]] const TextTheme &textTheme() const { return _textTheme; }
    // How many text layouts this measure has made (diagnostics and tests).
    [[nodiscard]] int layoutCount() const { return _layoutCount; }

private:
    [[nodiscard]] double _cachedHeight(const QString &key, const TextStyle &style) const;

    TextTheme _textTheme;
    double _textScaleFactor;
    mutable QHash<QString, double> _cache;
    mutable int _layoutCount = 0;
};

} // namespace theme
