// The distance of one captured frame from the mean of all captured frames, in the integer
// arithmetic the teach table is built with: the squared distance is a signed 32-bit sum that
// wraps like the sensor program's own, and its square root is truncated toward zero.
#pragma once

#include <cmath>
#include <cstdint>

namespace varnek {

// dx² + dy² (+ dI² when `withIntensity`), wrapped into a signed 32-bit integer. The terms of
// 16-bit differences can reach 2³², so a far outlier wraps round instead of overflowing.
inline std::int32_t SquaredDistance(int dx, int dy, int dI, bool withIntensity) {
    std::int64_t sum = std::int64_t{dx} * dx + std::int64_t{dy} * dy;
    if (withIntensity) sum += std::int64_t{dI} * dI;
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(sum));
}

// The truncated square root; -1 for a square that wrapped below zero, so that such a frame
// never becomes the largest distance.
inline int TruncatedRoot(std::int32_t squared) {
    if (squared < 0) return -1;
    return static_cast<int>(std::sqrt(static_cast<double>(squared)));
}

}  // namespace varnek
