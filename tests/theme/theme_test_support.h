#pragma once

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "common/theme/color_utils.h"

namespace theme_test {

// A colour printed as 0xAARRGGBB in test messages.
struct Hex
{
    theme::Argb value;
    friend bool operator==(Hex, Hex) = default;
    friend std::ostream &operator<<(std::ostream &out, Hex hex)
    {
        char text[16];
        std::snprintf(text, sizeof text, "0x%08X", unsigned(hex.value));
        return out << text;
    }
};

// The largest difference of the red, green and blue channels.
inline int channelDistance(theme::Argb a, theme::Argb b)
{
    using namespace theme::color_utils;
    const int red = std::abs(redFromArgb(a) - redFromArgb(b));
    const int green = std::abs(greenFromArgb(a) - greenFromArgb(b));
    const int blue = std::abs(blueFromArgb(a) - blueFromArgb(b));
    return std::max({red, green, blue});
}

// WCAG contrast ratio of two sRGB colours.
inline double contrastRatio(theme::Argb a, theme::Argb b)
{
    const double ya = theme::color_utils::xyzFromArgb(a)[1];
    const double yb = theme::color_utils::xyzFromArgb(b)[1];
    return (std::max(ya, yb) + 5.0) / (std::min(ya, yb) + 5.0);
}

inline bool isGrey(theme::Argb argb)
{
    using namespace theme::color_utils;
    return redFromArgb(argb) == greenFromArgb(argb) && greenFromArgb(argb) == blueFromArgb(argb);
}

} // namespace theme_test
