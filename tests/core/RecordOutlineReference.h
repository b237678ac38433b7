// The outline of a record history as RecordHistory::Outline defines it, found line by line
// without the pyramid: what the unit tests and the fuzz target hold the real one to.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "core/RecordHistory.h"

namespace varnek {

// The pieces between gaps in file order; in each, the lines inside [from, to] grouped by
// column (floor((t − from)·columns / span)); a group of up to two lines as its lines, a larger
// one as its minimum and maximum at the column's centre kept within the group's times; a NaN
// point halfway between the pieces that show something. Times must keep (t − from)·columns
// within 64 bits.
inline std::vector<RecordHistory::Point> ReferenceOutline(const RecordHistory& h, RecordSignal s,
                                                          RecordTime from, RecordTime to,
                                                          int columns) {
    std::vector<RecordHistory::Point> out;
    if (columns <= 0 || from > to) return out;
    const auto& gaps = h.gapStarts();
    const std::int64_t span = to - from + 1;
    std::size_t start = 0;
    for (std::size_t g = 0; g <= gaps.size(); ++g) {
        const std::size_t end = g < gaps.size() ? gaps[g] : h.size();
        std::vector<RecordHistory::Point> piece;
        for (std::size_t i = start; i < end;) {
            if (h.time(i) < from || h.time(i) > to) {
                ++i;
                continue;
            }
            const std::int64_t c = (h.time(i) - from) * columns / span;
            std::size_t j = i;
            int lo = h.value(s, i), hi = lo;
            while (j < end && h.time(j) <= to && (h.time(j) - from) * columns / span == c) {
                lo = std::min(lo, h.value(s, j));
                hi = std::max(hi, h.value(s, j));
                ++j;
            }
            if (j - i <= 2) {
                for (std::size_t k = i; k < j; ++k)
                    piece.push_back({double(h.time(k)), double(h.value(s, k))});
            } else {
                const double centre = double(from) + (double(c) + 0.5) * double(span) / columns;
                const double at = std::clamp(centre, double(h.time(i)), double(h.time(j - 1)));
                piece.push_back({at, double(lo)});
                piece.push_back({at, double(hi)});
            }
            i = j;
        }
        if (!out.empty() && !piece.empty())
            out.push_back({(out.back().time + piece.front().time) / 2, NAN});
        out.insert(out.end(), piece.begin(), piece.end());
        start = end;
    }
    return out;
}

}  // namespace varnek
