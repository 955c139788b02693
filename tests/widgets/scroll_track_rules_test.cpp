// The scroll bar's track drawn in bands.
#include <gtest/gtest.h>

#include "widgets/geometry/scroll_track.h"

using namespace widgets::geometry;

// Checks how a scroll track is cut into bands that together look like one bar with round ends.
// Each band has its place on the track and a bar positioned relative to that band. Up to a length
// of 64 a single rounded band is enough; beyond it the end bands clip a longer rounded bar and the
// middle ones are plain.
TEST(ScrollTrackTest, aShortTrackIsOneRoundBar)
{
    // Zero still gives one band, of no length, and 64 is the last length that is not split.
    for (const double length : {0.0, 40.0, 64.0}) {
        const std::vector<TrackBand> bands = scrollTrackBands(length, 6, true);
        ASSERT_EQ(bands.size(), 1u) << length;
        EXPECT_EQ(bands[0].band, QRectF(0, 0, 6, length));
        EXPECT_EQ(bands[0].bar, bands[0].band);
        EXPECT_FALSE(bands[0].clip);
        EXPECT_EQ(bands[0].radius, 3);
    }
}

TEST(ScrollTrackTest, bandsCoverTheTrackWithRoundEndsOnly)
{
    struct Row
    {
        double length;
        std::size_t bands;
    };
    // The count is the length over 64, rounded up: 748 / 64 is about 11.7, so 12.
    for (const Row row : {Row{65, 2}, Row{748, 12}, Row{1001, 16}}) {
        const std::vector<TrackBand> bands = scrollTrackBands(row.length, 6, true);
        ASSERT_EQ(bands.size(), row.bands) << row.length;
        // Where the next band must start; an exact comparison catches gaps and overlaps.
        double next = 0;
        for (std::size_t i = 0; i < bands.size(); ++i) {
            const TrackBand &band = bands[i];
            // Contiguous, none longer than 64 (nor than the 96 rows that go to
            // the rasteriser's thread pool).
            EXPECT_EQ(band.band.y(), next) << row.length << " band " << i;
            EXPECT_LE(band.band.height(), 64) << row.length << " band " << i;
            EXPECT_GE(band.band.height(), 32) << row.length << " band " << i;
            next = band.band.bottom();
            const bool atEnd = i == 0 || i + 1 == bands.size();
            EXPECT_EQ(band.clip, atEnd);
            EXPECT_EQ(band.radius, atEnd ? 3 : 0);
        }
        EXPECT_EQ(next, row.length);
        // The end bars reach 3 past their band's inner edge, so only the
        // outer end shows round.
        EXPECT_EQ(bands.front().bar, QRectF(0, 0, 6, bands.front().band.height() + 3));
        EXPECT_EQ(bands.back().bar, QRectF(0, -3, 6, bands.back().band.height() + 3));
        if (bands.size() > 2) {
            EXPECT_EQ(bands[1].bar, QRectF(QPointF(0, 0), bands[1].band.size()));
        }
    }
}

TEST(ScrollTrackTest, aHorizontalTrackRunsAlongX)
{
    const std::vector<TrackBand> bands = scrollTrackBands(200, 6, false);
    ASSERT_EQ(bands.size(), 4u);
    EXPECT_EQ(bands[1].band, QRectF(50, 0, 50, 6));
    // The bar starts 3 before its band and is 50 + 3 = 53 long, so the clip hides its inner round
    // end.
    EXPECT_EQ(bands.back().bar, QRectF(-3, 0, 53, 6));
}
