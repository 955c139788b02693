#pragma once

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtGui/QColor>
#include <QtQml/qqmlregistration.h>

#include "common/theme/theme_colors.h"

namespace widgets {

// The colours of a CommonCard from a live scheme: background, foreground
// and border follow the card's state and every change of the scheme (a
// switch between light and dark, a new seed colour), which a rule called
// with the scheme object cannot see.
class CardPalette : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CardPalette)
    QML_ELEMENT
    Q_PROPERTY(theme::ThemeColors *colors READ colors WRITE setColors NOTIFY inputsChanged)
    Q_PROPERTY(bool filled READ filled WRITE setFilled NOTIFY inputsChanged)
    Q_PROPERTY(bool selected READ selected WRITE setSelected NOTIFY inputsChanged)
    // Hovered, focused or pressed: only the border of a plain card shows it.
    Q_PROPERTY(bool interacting READ interacting WRITE setInteracting NOTIFY inputsChanged)
    Q_PROPERTY(QColor background READ background NOTIFY colorsChanged)
    Q_PROPERTY(QColor foreground READ foreground NOTIFY colorsChanged)
    // Transparent for a card without a border.
    Q_PROPERTY(QColor border READ border NOTIFY colorsChanged)

public:
    explicit CardPalette(QObject *parent = nullptr);

    [[nodiscard]] theme::ThemeColors *colors() const { return _colors; }
    void setColors(theme::ThemeColors *colors);
    [[nodiscard]] bool filled() const { return _filled; }
    void setFilled(bool filled);
    [[nodiscard]] bool selected() const { return _selected; }
    void setSelected(bool selected);
    [[nodiscard]] bool interacting() const { return _interacting; }
    void setInteracting(bool interacting);

    [[nodiscard]] QColor background() const { return _background; }
    [[nodiscard]] QColor foreground() const { return _foreground; }
    [[nodiscard]] QColor border() const { return _border; }

Q_SIGNALS:
    void inputsChanged();
    void colorsChanged();

private:
    void _setFlag(bool &flag, bool value);
    void _update();

    QPointer<theme::ThemeColors> _colors;
    QMetaObject::Connection _schemeConnection;
    bool _filled = false;
    bool _selected = false;
    bool _interacting = false;
    QColor _background;
    QColor _foreground;
    QColor _border = Qt::transparent;
};

} // namespace widgets
