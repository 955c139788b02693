/*
 * Builds colours by solving for an sRGB value and measuring hue, chroma and tone back from it, so
 * they can differ from the request.
 */
#include "common/theme/hct.h"

#include "common/theme/cam16.h"
#include "common/theme/hct_solver.h"

namespace theme {

Hct::Hct(Argb argb) : _argb(argb)
{
    const Cam16 cam = Cam16::fromInt(argb);
    _hue = cam.hue();
    _chroma = cam.chroma();
    _tone = color_utils::lstarFromArgb(argb);
}

Hct Hct::from(double hue, double chroma, double tone)
{
    return Hct(hct_solver::solveToInt(hue, chroma, tone));
}

Hct Hct::fromInt(Argb argb)
{
    return Hct(argb);
}

} // namespace theme
