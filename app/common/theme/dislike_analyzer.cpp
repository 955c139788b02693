#include "common/theme/dislike_analyzer.h"

#include <cmath>

namespace theme::dislike_analyzer {

bool isDisliked(const Hct &hct)
{
    const double hue = std::round(hct.hue());
    const bool huePasses = hue >= 90.0 && hue <= 111.0;
    const bool chromaPasses = std::round(hct.chroma()) > 16.0;
    const bool tonePasses = std::round(hct.tone()) < 65.0;
    return huePasses && chromaPasses && tonePasses;
}

Hct fixIfDisliked(const Hct &hct)
{
    return isDisliked(hct) ? Hct::from(hct.hue(), hct.chroma(), 70.0) : hct;
}

} // namespace theme::dislike_analyzer
