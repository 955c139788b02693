/*
 * Builds the type scale at a text scale of 1.0, hands the installed instance to QML and rebuilds
 * the measured heights when the scale changes.
 */
#include "widgets/typography.h"

#include <QtQml/QJSEngine>

#include "common/theme/theme_constants.h"
#include "widgets/kit_services.h"

namespace widgets {

Typography::Typography(QObject *parent)
    : QObject(parent), _textTheme(theme::TextTheme::material()), _measure(_textTheme, _textScale)
{ }

Typography *Typography::create(QQmlEngine *, QJSEngine *)
{
    Typography *typography = KitServices::instance().typography;
    // QML would otherwise take ownership of the object create() returns and could delete it with
    // the engine.
    QJSEngine::setObjectOwnership(typography, QJSEngine::CppOwnership);
    return typography;
}

void Typography::setTextScale(double textScale)
{
    if (qFuzzyCompare(textScale, _textScale)) {
        return;
    }
    _textScale = textScale;
    // Rebuilt before changed() goes out, so bindings that read the heights again get the new ones.
    _measure = theme::Measure(_textTheme, _textScale);
    Q_EMIT changed();
}

double Typography::apFactor() const
{
    return theme::ap(1.0, _textScale);
}

QString Typography::emojiFamily() const
{
    return emojiFontFamily();
}

QString Typography::monoFamily() const
{
    return monoFontFamily();
}

QString Typography::iconFamily() const
{
    return iconFontFamily();
}

} // namespace widgets
