/*
 * Cuts a scroll track into bands of nearly equal length, each with its bar in coordinates relative
 * to the band.
 */
#include "widgets/geometry/scroll_track.h"

#include <algorithm>
#include <cmath>

namespace widgets::geometry {

std::vector<TrackBand> scrollTrackBands(double length, double thickness, bool vertical)
{
    // Even a length of zero gives one band.
    const int count = std::max(1, static_cast<int>(std::ceil(length / scrollTrackBandLength)));
    std::vector<TrackBand> bands;
    bands.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        // Neighbours round the same product, so they meet without gap or overlap.
        const double start = std::round(i * length / count);
        const double end = i == count - 1 ? length : std::round((i + 1) * length / count);
        const bool atEnd = i == 0 || i == count - 1;
        // A cut bar runs one radius past the inner edge, so clipping hides the rounding there; a
        // single band keeps both ends.
        const bool cut = count > 1 && atEnd;
        // The last band's bar starts before it, the first one's ends after it.
        const double from = cut && i == count - 1 ? -scrollTrackRadius : 0.0;
        const double size = end - start + (cut ? scrollTrackRadius : 0.0);
        TrackBand band;
        band.band = vertical ? QRectF(0, start, thickness, end - start) : QRectF(start, 0, end - start, thickness);
        band.bar = vertical ? QRectF(0, from, thickness, size) : QRectF(from, 0, size, thickness);
        band.clip = cut;
        band.radius = atEnd ? scrollTrackRadius : 0.0;
        bands.push_back(band);
    }
    return bands;
}

} // namespace widgets::geometry
