/*
 * Offers QML the text styles as fonts, together with measured heights and font family names. One
 * text scale drives the fonts, the heights and the ap factor: C++ code sets it through
 * setTextScale(), which emits changed(), and QML bindings then read the properties again. Fonts
 * are made from the stored text theme on each read, while the heights come from a measure object
 * that is replaced with every new scale. The family names do not depend on the scale.
 */
#pragma once

#include <QtCore/QObject>
#include <QtGui/QFont>
#include <QtQml/qqmlregistration.h>

#include "common/theme/measure.h"
#include "common/theme/text_style.h"
#include "qel_export.h"

// Forward declarations are enough here, as create() takes both engines only by pointer.
class QQmlEngine;
class QJSEngine;

namespace widgets {

// The type scale for QML: every text style as a font at the current text
// scale, the measured heights the kit lays out by, the `ap` factor (sizes
// that grow half as fast as the text) and the bundled font families.
class QEL_EXPORT Typography : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Typography)
    QML_ELEMENT
    QML_SINGLETON

    Q_PROPERTY(double textScale READ textScale NOTIFY changed)
    Q_PROPERTY(double apFactor READ apFactor NOTIFY changed)
    Q_PROPERTY(QFont displaySmall READ displaySmall NOTIFY changed)
    Q_PROPERTY(QFont headlineSmall READ headlineSmall NOTIFY changed)
    Q_PROPERTY(QFont titleLarge READ titleLarge NOTIFY changed)
    Q_PROPERTY(QFont titleMedium READ titleMedium NOTIFY changed)
    Q_PROPERTY(QFont titleSmall READ titleSmall NOTIFY changed)
    Q_PROPERTY(QFont labelLarge READ labelLarge NOTIFY changed)
    Q_PROPERTY(QFont labelMedium READ labelMedium NOTIFY changed)
    Q_PROPERTY(QFont labelSmall READ labelSmall NOTIFY changed)
    Q_PROPERTY(QFont bodyLarge READ bodyLarge NOTIFY changed)
    Q_PROPERTY(QFont bodyMedium READ bodyMedium NOTIFY changed)
    Q_PROPERTY(QFont bodySmall READ bodySmall NOTIFY changed)
    Q_PROPERTY(double bodyMediumHeight READ bodyMediumHeight NOTIFY changed)
    Q_PROPERTY(double bodySmallHeight READ bodySmallHeight NOTIFY changed)
    Q_PROPERTY(double labelSmallHeight READ labelSmallHeight NOTIFY changed)
    Q_PROPERTY(double titleMediumHeight READ titleMediumHeight NOTIFY changed)
    Q_PROPERTY(double titleSmallHeight READ titleSmallHeight NOTIFY changed)
    Q_PROPERTY(QString emojiFamily READ emojiFamily CONSTANT)
    Q_PROPERTY(QString monoFamily READ monoFamily CONSTANT)
    Q_PROPERTY(QString iconFamily READ iconFamily CONSTANT)

public:
    explicit Typography(QObject *parent = nullptr);

    // The instance installed in the kit services (C++ ownership).
    static Typography *create(QQmlEngine *engine, QJSEngine *scriptEngine);

    // The property has no WRITE, so QML can read the scale but not set it. A value that is nearly
    // equal to the current one is ignored and emits nothing.
    void setTextScale(double textScale);
    [[nodiscard]] double textScale() const { return _textScale; }
    [[nodiscard]] double apFactor() const;
    // The reference stays valid as long as this object, and shows the new heights after a scale
    // change because the member is assigned in place.
    [[nodiscard]] const theme::Measure &measure() const { return _measure; }

    // Each font getter passes its style through _font(), so nothing is cached and a read after
    // changed() already has the new scale.
    [[nodiscard]] QFont displaySmall() const { return _font(_textTheme.displaySmall); }
    [[nodiscard]] QFont headlineSmall() const { return _font(_textTheme.headlineSmall); }
    [[nodiscard]] QFont titleLarge() const { return _font(_textTheme.titleLarge); }
    [[nodiscard]] QFont titleMedium() const { return _font(_textTheme.titleMedium); }
    [[nodiscard]] QFont titleSmall() const { return _font(_textTheme.titleSmall); }
    [[nodiscard]] QFont labelLarge() const { return _font(_textTheme.labelLarge); }
    [[nodiscard]] QFont labelMedium() const { return _font(_textTheme.labelMedium); }
    [[nodiscard]] QFont labelSmall() const { return _font(_textTheme.labelSmall); }
    [[nodiscard]] QFont bodyLarge() const { return _font(_textTheme.bodyLarge); }
    [[nodiscard]] QFont bodyMedium() const { return _font(_textTheme.bodyMedium); }
    [[nodiscard]] QFont bodySmall() const { return _font(_textTheme.bodySmall); }
    // The heights are read from _measure, which must therefore be kept in step with _textScale.
    [[nodiscard]] double bodyMediumHeight() const { return _measure.bodyMediumHeight(); }
    [[nodiscard]] double bodySmallHeight() const { return _measure.bodySmallHeight(); }
    [[nodiscard]] double labelSmallHeight() const { return _measure.labelSmallHeight(); }
    [[nodiscard]] double titleMediumHeight() const { return _measure.titleMediumHeight(); }
    [[nodiscard]] double titleSmallHeight() const { return _measure.titleSmallHeight(); }
    // The mono and icon getters add their font to the database on the first read. Each name then
    // stays the same for the whole process, which is what CONSTANT on the properties promises.
    [[nodiscard]] QString emojiFamily() const;
    [[nodiscard]] QString monoFamily() const;
    [[nodiscard]] QString iconFamily() const;

Q_SIGNALS:
    // Shared by every property that depends on the scale, so one change makes QML read all the
    // bound ones again.
    void changed();

private:
    // The scale is applied here and not in the stored styles, so repeated scale changes do not
    // build up: 1.5 followed by 1.0 gives the first fonts again.
    [[nodiscard]] QFont _font(const theme::TextStyle &style) const { return style.toFont(_textScale); }

    // Keep this order: members are initialised as declared, and the constructor builds _measure
    // from the two above it.
    theme::TextTheme _textTheme;
    double _textScale = 1.0;
    theme::Measure _measure;
};

} // namespace widgets
