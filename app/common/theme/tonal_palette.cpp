/*
 * Combines a fixed hue and chroma with a requested tone, and lets the solver or Hct work out the
 * colour on each call.
 */
#include "common/theme/tonal_palette.h"

#include "common/theme/hct_solver.h"

namespace theme {

TonalPalette TonalPalette::of(double hue, double chroma)
{
    return TonalPalette(hue, chroma);
}

TonalPalette TonalPalette::fromHct(const Hct &hct)
{
    return TonalPalette(hct.hue(), hct.chroma());
}

Argb TonalPalette::tone(double tone) const
{
    return hct_solver::solveToInt(_hue, _chroma, tone);
}

Hct TonalPalette::getHct(double tone) const
{
    return Hct::from(_hue, _chroma, tone);
}

} // namespace theme
