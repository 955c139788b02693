/*
 * Computes the colours of a status tone from a theme scheme and keeps them current for QML. A new
 * scheme object, a change inside it or a new tone all lead to _update, which recomputes the pair
 * and signals only a real difference. The layout class separately answers where a reason box puts
 * its button.
 */
#include "dedicated_tone_colors.h"

#include "pannel/dedicated/dedicated_card.h"

namespace app::dedicated {

using pannel::dedicated::DedicatedTone;

namespace {

QColor withAlpha(QColor color, double alpha)
{
    // Scales the alpha the colour already has instead of replacing it: 0.5 with a factor of 0.6
    // gives 0.3.
    color.setAlphaF(float(color.alphaF() * alpha));
    return color;
}

} // namespace

DedicatedToneColors dedicatedToneColors(const theme::ThemeColors &colors, DedicatedTone tone)
{
    // Every scheme of ours carries the container roles, so the fallbacks
    // (secondary, on-secondary, error) never come into play here.
    switch (tone) {
    // Leaves the switch for the shared return below, which also serves a value outside the enum.
    case DedicatedTone::normal:
        break;
    case DedicatedTone::progress:
        return {colors.secondaryContainer(), colors.onSecondaryContainer()};
    case DedicatedTone::warning:
        return {withAlpha(colors.tertiaryContainer(), 0.6), colors.tertiary()};
    case DedicatedTone::danger:
        return {withAlpha(colors.errorContainer(), 0.6), colors.error()};
    }
    return {withAlpha(colors.primary(), 0.12), colors.primary()};
}

void DedicatedTonePalette::setColors(theme::ThemeColors *colors)
{
    if (_colors == colors) {
        return;
    }
    // The old scheme must be let go first, or its changes would go on triggering updates after the
    // switch.
    disconnect(_schemeConnection);
    _colors = colors;
    if (colors) {
        _schemeConnection = connect(colors, &theme::ThemeColors::schemeChanged, this, &DedicatedTonePalette::_update);
    }
    Q_EMIT inputsChanged();
    _update();
}

void DedicatedTonePalette::setTone(int tone)
{
    if (_tone != tone) {
        _tone = tone;
        Q_EMIT inputsChanged();
        _update();
    }
}

void DedicatedTonePalette::_update()
{
    // The tone comes from QML as an int. One outside the enum, such as -1 or 4, is shown as
    // normal, while the `tone` property keeps the number as given.
    const bool known = _tone >= int(DedicatedTone::normal) && _tone <= int(DedicatedTone::danger);
    // Without a scheme both colours are default-constructed, which for QColor means invalid.
    const DedicatedToneColors next =
        _colors ? dedicatedToneColors(*_colors, known ? DedicatedTone(_tone) : DedicatedTone::normal)
                : DedicatedToneColors{};
    if (next != _current) {
        _current = next;
        Q_EMIT colorsChanged();
    }
}

void DedicatedReasonLayout::setBoxWidth(double width)
{
    if (_boxWidth != width) {
        _boxWidth = width;
        Q_EMIT changed();
    }
}

bool DedicatedReasonLayout::isButtonInline() const
{
    return pannel::dedicated::reasonButtonInline(_boxWidth);
}

} // namespace app::dedicated
