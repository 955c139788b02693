#pragma once

#include <vector>

#include <QtCore/QRectF>

namespace widgets::geometry {

// The scroll bar's track is one bar with round ends, drawn in bands of 32 to
// 64 px along it: the software rasteriser hands a translucent fill of more
// than 96 rows to its thread pool, at a hundred times the cost of the fill,
// and the track is redrawn wherever something beside it moves.
inline constexpr double scrollTrackBandLength = 64.0;
inline constexpr double scrollTrackRadius = 3.0;

struct TrackBand
{
    // The band's place on the track, clipping what is drawn in it when `clip`.
    QRectF band;
    // The bar drawn in the band, in the band's coordinates: an end band shows
    // the end of a round bar reaching `scrollTrackRadius` past its inner edge.
    QRectF bar;
    bool clip = false;
    double radius = 0.0;
};

// The bands of a track `length` long and `thickness` across; a track of one
// band is the whole round bar.
[[nodiscard]] std::vector<TrackBand> scrollTrackBands(double length, double thickness, bool vertical);

} // namespace widgets::geometry
