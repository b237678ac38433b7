// The factor arithmetic of the white-light correction: the two refusals and their boundaries,
// a mean of 0, and quotients that leave 16 bits.
#include <gtest/gtest.h>

#include "app/calibration/CalibrationFactors.h"

namespace varnek {
namespace {

using Factors = std::array<Word, 3>;

// Factors follow setValue * 1024 / mean, truncated: set 1000 over means 1000, 1100, 900 gives
// 1024, 930, 1137. Factors from 750 to 1300 inclusive are accepted; a mean of 0 divides as 1, and
// the quotient keeps only its low 16 bits, so 65 * 1024 = 66560 wraps to 1024.
TEST(CalibrationFactors, VerdictAndFactorsFromTheMeans) {
    struct Case {
        const char* what;
        Word setValue, maxDelta;
        RawMeans means;
        FactorVerdict verdict;
        Factors factors;
    } const cases[] = {
        {"three channels brought to 1000; delta equal to the maximum passes",
         1000,
         200,
         {{1000, 1100, 900}, 200},
         FactorVerdict::Accepted,
         {1024, 930, 1137}},
        {"delta one above the maximum",
         1000,
         199,
         {{1000, 1100, 900}, 200},
         FactorVerdict::DeltaTooHigh,
         {0, 0, 0}},
        {"red too bright: 731",
         1000,
         400,
         {{1400, 1000, 1000}, 400},
         FactorVerdict::OutOfRange,
         {731, 1024, 1024}},
        {"blue alone out of range",
         1000,
         400,
         {{1000, 1000, 700}, 300},
         FactorVerdict::OutOfRange,
         {1024, 1024, 1462}},
        {"lower limit included",
         750,
         0,
         {{1024, 1024, 1024}, 0},
         FactorVerdict::Accepted,
         {750, 750, 750}},
        {"below the lower limit",
         749,
         0,
         {{1024, 1024, 1024}, 0},
         FactorVerdict::OutOfRange,
         {749, 749, 749}},
        {"upper limit included",
         1300,
         0,
         {{1024, 1024, 1024}, 0},
         FactorVerdict::Accepted,
         {1300, 1300, 1300}},
        {"above the upper limit",
         1301,
         0,
         {{1024, 1024, 1024}, 0},
         FactorVerdict::OutOfRange,
         {1301, 1301, 1301}},
        {"a mean of 0 counts as 1; 1024000 modulo 65536",
         1000,
         200,
         {{0, 1000, 1000}, 0},
         FactorVerdict::OutOfRange,
         {40960, 1024, 1024}},
        {"the largest set value on a dark target: no overflow",
         65535,
         65535,
         {{0, 0, 0}, 0},
         FactorVerdict::OutOfRange,
         {64512, 64512, 64512}},
        {"a quotient of 66560 wraps into the range",
         65,
         0,
         {{1, 1, 1}, 0},
         FactorVerdict::Accepted,
         {1024, 1024, 1024}},
        {"set value 0", 0, 0, {{1000, 1000, 1000}, 0}, FactorVerdict::OutOfRange, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        // Factors are compared on refusals too: out of range still reports the computed factors,
        // while a delta above the maximum reports zeros.
        const FactorCalculation got = CalculateCalibrationFactors(c.setValue, c.maxDelta, c.means);
        EXPECT_EQ(got.verdict, c.verdict) << c.what;
        EXPECT_EQ(got.factors, c.factors) << c.what;
    }
}

TEST(CalibrationFactors, MeansDivideByAHundredWhateverArrived) {
    RawSums sums;
    // Only 90 of the frames arrive, yet the means still divide by 100: 90 * 1000 / 100 = 900, and
    // the delta 200 becomes 180.
    for (int frame = 0; frame < 90; ++frame) sums.Add(1000, 1100, 900, RawDelta(1000, 1100, 900));
    const RawMeans m = RawMeans::Of(sums);
    EXPECT_EQ(m.rgb, (std::array<std::int32_t, 3>{900, 990, 810}));
    EXPECT_EQ(m.delta, 180);
    // A full averaging of the largest values stays inside the signed 32-bit sums.
    RawSums full;
    // The sums reach kAveragedFrames * 65535 for both red and delta, and dividing back must give
    // exactly 65535 without wrapping.
    for (int frame = 0; frame < kAveragedFrames; ++frame) full.Add(65535, 65535, 0, 65535);
    EXPECT_EQ(RawMeans::Of(full).rgb[0], 65535);
    EXPECT_EQ(RawMeans::Of(full).delta, 65535);
}

// The delta is the largest channel minus the smallest, whatever their order, so swapping red and
// green keeps 200.
TEST(CalibrationFactors, RawDeltaIsTheSpreadOfTheThreeChannels) {
    EXPECT_EQ(RawDelta(500, 700, 600), 200);
    EXPECT_EQ(RawDelta(700, 500, 600), 200);
    EXPECT_EQ(RawDelta(600, 600, 4095), 3495);
    // The widest spread, 0 to 65535, must come back whole as 65535.
    EXPECT_EQ(RawDelta(0, 65535, 7), 65535);
}

}  // namespace
}  // namespace varnek
