// Springs and tween sequences.
#include <gtest/gtest.h>

#include "widgets/geometry/spring.h"
#include "widgets/geometry/tween_sequence.h"

using namespace widgets::geometry;

namespace {

// The largest position over the first seconds of a spring from 0 to 1.
double peak(const SpringSimulation &spring, double seconds)
{
    double highest = 0.0;
    for (double t = 0.0; t <= seconds; t += 0.001) {
        highest = std::max(highest, spring.x(t));
    }
    return highest;
}

} // namespace

TEST(SpringTest, theCriticalThumbSpringNeverOvershootsAndSettlesInAboutFourTenths)
{
    const SpringSimulation spring(thumbSpring, 0.0, 1.0, 0.0);
    EXPECT_LE(peak(spring, 2.0), 1.0 + 1e-9);
    EXPECT_FALSE(spring.isDone(0.2));
    EXPECT_TRUE(spring.isDone(0.6));
    EXPECT_DOUBLE_EQ(spring.x(0.0), 0.0);
    EXPECT_NEAR(spring.dx(0.0), 0.0, 1e-9);
}

TEST(SpringTest, theDropSpringOvershootsAndSwingsBack)
{
    const SpringSimulation spring(dropSpring, 0.0, 1.0, 0.0);
    EXPECT_GT(peak(spring, 2.0), 1.05);
    EXPECT_NEAR(spring.x(5.0), 1.0, 0.01);
    EXPECT_DOUBLE_EQ(spring.x(0.0), 0.0);
}

TEST(SpringTest, speedIsTheDerivativeOfPosition)
{
    for (const SpringDescription description : {thumbSpring, dropSpring, SpringDescription{1, 100, 30}}) {
        const SpringSimulation spring(description, 0.0, 1.0, 0.0);
        for (double t : {0.05, 0.1, 0.3}) {
            const double numeric = (spring.x(t + 1e-6) - spring.x(t - 1e-6)) / 2e-6;
            EXPECT_NEAR(spring.dx(t), numeric, 1e-3);
        }
    }
}

TEST(TweenSequenceTest, thePageFadesInOverTheSecondFifth)
{
    const TweenSequence opacity = openContainerPageOpacity();
    struct Row
    {
        double t;
        double forward;
        double flipped;
    };
    // Flipped, a closing run (t from 1 to 0) stays opaque for its first
    // fifth, fades over the next and is hidden for the rest.
    for (const Row row : {Row{0.0, 0.0, 0.0}, Row{0.1, 0.0, 0.0}, Row{0.2, 0.0, 0.0}, Row{0.3, 0.5, 0.0},
                          Row{0.5, 1.0, 0.0}, Row{0.7, 1.0, 0.5}, Row{0.9, 1.0, 1.0}, Row{1.0, 1.0, 1.0}}) {
        EXPECT_NEAR(opacity.value(row.t), row.forward, 1e-9) << row.t;
        EXPECT_NEAR(opacity.flipped().value(row.t), row.flipped, 1e-9) << row.t;
    }
}
