// The arithmetic of the white-light correction: from the means of the averaged raw frames to
// the three calibration factors, with the two tests that refuse a calculation. The sensor
// computes CALIBRATED = RAW * CF / 1024 per channel, so a factor of 1024 leaves a channel as it
// is. Pure: no controls, no link.
#pragma once

#include <array>
#include <cstdint>

#include "core/ParameterImage.h"

namespace varnek {

inline constexpr int kAveragedFrames = 100;
inline constexpr Word kFactorUnity = 1024;
// A computed factor is accepted from 750 to 1300, both included.
inline constexpr Word kFactorMin = 750;
inline constexpr Word kFactorMax = 1300;

// The spread of one frame's raw channels: largest minus smallest, each found by comparing red
// with green first and then the winner with blue.
Word RawDelta(Word red, Word green, Word blue);

// Sums of the raw values over the averaged frames (signed 32 bits: 100 frames of 65535 fit),
// and their means: each sum divided by 100, truncated, also when frames were missing.
struct RawSums {
    std::array<std::int32_t, 3> rgb{};
    std::int32_t delta = 0;

    void Add(Word red, Word green, Word blue, Word rawDelta);
};

struct RawMeans {
    std::array<std::int32_t, 3> rgb{};
    std::int32_t delta = 0;

    static RawMeans Of(const RawSums& sums);
};

enum class FactorVerdict {
    Accepted,
    DeltaTooHigh,  // the mean raw delta is above the maximum delta
    OutOfRange,    // a factor lies outside 750..1300
};

struct FactorCalculation {
    FactorVerdict verdict = FactorVerdict::Accepted;
    // Red, green, blue; computed unless the delta test refused the calculation.
    std::array<Word, 3> factors{};
};

// CF = (setValue * 1024) / mean per channel, an integer division (a mean of 0 counts as 1),
// kept as an unsigned 16-bit value (the quotient modulo 65536). The delta test comes first: a
// mean delta equal to the maximum passes.
FactorCalculation CalculateCalibrationFactors(Word setValue, Word maxDelta, const RawMeans& means);

}  // namespace varnek
