#pragma once

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtGui/QColor>
#include <QtQml/qqmlregistration.h>

#include "common/theme/theme_colors.h"
#include "pannel/dedicated/dedicated_display.h"
#include "qel_export.h"

namespace app::dedicated {

// The background and foreground of a status tone.
struct DedicatedToneColors
{
    QColor background;
    QColor foreground;

    bool operator==(const DedicatedToneColors &) const = default;
};

// normal: primary at 12 % on primary; progress: the secondary container
// and its text; warning: the tertiary container at 60 % under tertiary;
// danger: the error container at 60 % under error.
[[nodiscard]] QEL_EXPORT DedicatedToneColors dedicatedToneColors(const theme::ThemeColors &colors,
                                                                 pannel::dedicated::DedicatedTone tone);

// The colours of a tone from the live scheme, for QML: they follow every
// change of the scheme (light and dark, a new seed colour).
// Not final: its QML registration derives from it.
class QEL_EXPORT DedicatedTonePalette : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DedicatedTonePalette)
    QML_ELEMENT
    Q_PROPERTY(theme::ThemeColors *colors READ colors WRITE setColors NOTIFY inputsChanged)
    // A DedicatedTone value.
    Q_PROPERTY(int tone READ tone WRITE setTone NOTIFY inputsChanged)
    Q_PROPERTY(QColor background READ background NOTIFY colorsChanged)
    Q_PROPERTY(QColor foreground READ foreground NOTIFY colorsChanged)

public:
    explicit DedicatedTonePalette(QObject *parent = nullptr) : QObject(parent) { }

    [[nodiscard]] theme::ThemeColors *colors() const { return _colors; }
    void setColors(theme::ThemeColors *colors);
    [[nodiscard]] int tone() const { return _tone; }
    void setTone(int tone);
    [[nodiscard]] QColor background() const { return _current.background; }
    [[nodiscard]] QColor foreground() const { return _current.foreground; }

Q_SIGNALS:
    void inputsChanged();
    void colorsChanged();

private:
    void _update();

    QPointer<theme::ThemeColors> _colors;
    QMetaObject::Connection _schemeConnection;
    int _tone = 0;
    DedicatedToneColors _current;
};

// Where a reason box puts its button: at the end of its row from 420 px
// wide, otherwise under the text.
// Not final: its QML registration derives from it.
class DedicatedReasonLayout : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DedicatedReasonLayout)
    QML_ELEMENT
    Q_PROPERTY(double boxWidth READ boxWidth WRITE setBoxWidth NOTIFY changed)
    Q_PROPERTY(bool buttonInline READ isButtonInline NOTIFY changed)

public:
    explicit DedicatedReasonLayout(QObject *parent = nullptr) : QObject(parent) { }

    [[nodiscard]] double boxWidth() const { return _boxWidth; }
    void setBoxWidth(double width);
    [[nodiscard]] bool isButtonInline() const;

Q_SIGNALS:
    void changed();

private:
    double _boxWidth = 0;
};

} // namespace app::dedicated
