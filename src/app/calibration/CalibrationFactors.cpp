/*
 * Turns averaged raw frames into calibration factors: sums per frame, truncated means, then the
 * delta test, the division and the range test.
 */
#include "app/calibration/CalibrationFactors.h"

namespace varnek {

Word RawDelta(Word red, Word green, Word blue) {
    // Example: 1100, 1000, 900 gives 1100 - 900 = 200; largest is never below smallest, so the
    // subtraction cannot wrap.
    Word largest = red > green ? red : green;
    if (blue > largest) largest = blue;
    Word smallest = red < green ? red : green;
    if (blue < smallest) smallest = blue;
    return static_cast<Word>(largest - smallest);
}

void RawSums::Add(Word red, Word green, Word blue, Word rawDelta) {
    rgb[0] += red;
    rgb[1] += green;
    rgb[2] += blue;
    delta += rawDelta;
}

RawMeans RawMeans::Of(const RawSums& sums) {
    RawMeans m;
    for (std::size_t c = 0; c < 3; ++c) m.rgb[c] = sums.rgb[c] / kAveragedFrames;
    m.delta = sums.delta / kAveragedFrames;
    return m;
}

FactorCalculation CalculateCalibrationFactors(Word setValue, Word maxDelta, const RawMeans& means) {
    FactorCalculation out;
    if (means.delta > maxDelta) {
        out.verdict = FactorVerdict::DeltaTooHigh;
        // A refused delta returns all three factors as 0.
        return out;
    }
    // At most 65535 * 1024, well inside 32 bits; the mean is at least 1.
    const std::uint32_t numerator = std::uint32_t{setValue} * kFactorUnity;
    for (std::size_t c = 0; c < 3; ++c) {
        const std::int32_t mean = means.rgb[c] > 0 ? means.rgb[c] : 1;
        // Example: set value 1000 and mean 800 give 1024000 / 800 = 1280, accepted; a mean of 700
        // gives 1462, above 1300.
        out.factors[c] = static_cast<Word>(numerator / static_cast<std::uint32_t>(mean));
    }
    // Red, then green, then blue: the first outside the range refuses the calculation.
    for (const Word cf : out.factors) {
        if (cf < kFactorMin || cf > kFactorMax) {
            out.verdict = FactorVerdict::OutOfRange;
            // The computed factors are still returned with this verdict.
            break;
        }
    }
    return out;
}

}  // namespace varnek
