#pragma once

#include <optional>

#include "common/theme/color_scheme.h"

namespace widgets::geometry {

enum class CardType {
    plain,
    filled
};

// The colours of a CommonCard: background and foreground by type and
// selection; the 1-wide border of a plain card also by whether it is
// hovered, focused or pressed. A filled card has no border.
struct CardColors
{
    theme::Argb background = 0;
    theme::Argb foreground = 0;
    std::optional<theme::Argb> border;
};

[[nodiscard]] CardColors cardColors(const theme::ColorScheme &scheme, CardType type, bool isSelected,
                                    bool isInteracting);

} // namespace widgets::geometry
