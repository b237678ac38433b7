// The distance of a captured frame from the mean: signed 32-bit squares that wrap like the
// sensor program's, square roots truncated, and no wrapped square taken for a distance.
#include <gtest/gtest.h>

#include <cstdint>

#include "app/teach/ColourDistance.h"

namespace varnek {
namespace {

TEST(ColourDistanceTest, SquaresWrapInThirtyTwoBitsAndRootsTruncate) {
    struct Case {
        int dx, dy, dI;
        bool withIntensity;
        std::int32_t squared;
        int root;
    };
    const Case cases[] = {
        {1, 0, 0, false, 1, 1},
        {2, 0, 0, false, 4, 2},
        {-2, 0, 7, false, 4, 2},  // the intensity counts only in the 3-D modes
        {1, 1, 1, true, 3, 1},    // the root of 3 truncates to 1
        {3, 4, 0, false, 25, 5},
        {-32767, -32767, 0, false, 2147352578, 46339},
        {32768, 32768, 0, false, INT32_MIN, -1},  // 2^31 wraps below zero: no distance
        {65535, 0, 0, false, -131071, -1},        // 65535^2 = 2^32 - 131071
        {65535, 65535, 1000, true, 737858, 858},  // past 2^32: small again
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dx << ", " << c.dy << ", " << c.dI);
        const std::int32_t squared = SquaredDistance(c.dx, c.dy, c.dI, c.withIntensity);
        EXPECT_EQ(squared, c.squared);
        EXPECT_EQ(TruncatedRoot(squared), c.root);
    }
}

}  // namespace
}  // namespace varnek
