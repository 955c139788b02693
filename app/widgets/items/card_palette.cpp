/*
 * Keeps three card colours in step with a theme object and three state flags. Each changed input,
 * and each schemeChanged of the current theme object, leads to `_update`, which recomputes all the
 * colours together and signals only if one differs.
 */
#include "widgets/items/card_palette.h"

#include "widgets/geometry/card_colors.h"

namespace widgets {

CardPalette::CardPalette(QObject *parent) : QObject(parent) { }

void CardPalette::setColors(theme::ThemeColors *colors)
{
    if (_colors == colors) {
        return;
    }
    // Otherwise the former theme object would go on triggering updates.
    disconnect(_schemeConnection);
    _colors = colors;
    if (colors) {
        _schemeConnection = connect(colors, &theme::ThemeColors::schemeChanged, this, &CardPalette::_update);
    }
    // Handlers of this signal still read the former colours; `colorsChanged` follows if they
    // change.
    Q_EMIT inputsChanged();
    _update();
}

void CardPalette::setFilled(bool filled)
{
    _setFlag(_filled, filled);
}

void CardPalette::setSelected(bool selected)
{
    _setFlag(_selected, selected);
}

void CardPalette::setInteracting(bool interacting)
{
    _setFlag(_interacting, interacting);
}

// `flag` refers to the caller's member, so the new value is stored before the signal and the
// recomputation.
void CardPalette::_setFlag(bool &flag, bool value)
{
    if (flag != value) {
        flag = value;
        Q_EMIT inputsChanged();
        _update();
    }
}

void CardPalette::_update()
{
    // Without a theme object, background and foreground stay invalid colours and the border
    // transparent, the same as the initial members.
    QColor background;
    QColor foreground;
    QColor border = Qt::transparent;
    if (_colors) {
        const geometry::CardColors card =
            geometry::cardColors(_colors->scheme(), _filled ? geometry::CardType::filled : geometry::CardType::plain,
                                 _selected, _interacting);
        background = QColor::fromRgba(card.background);
        foreground = QColor::fromRgba(card.foreground);
        if (card.border) {
            border = QColor::fromRgba(*card.border);
        }
    }
    if (background == _background && foreground == _foreground && border == _border) {
        return;
    }
    _background = background;
    _foreground = foreground;
    _border = border;
    Q_EMIT colorsChanged();
}

} // namespace widgets
