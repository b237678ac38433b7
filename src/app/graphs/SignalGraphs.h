// The per-frame part of the live graphs: the strip charts of the last 100 frames, the cursors
// on the current colour point, the square zoom of the small pair graph around the taught
// colours and the current point, and, in the 3-D calculation modes, the three side views.
// The arithmetic of the zooms is in small free functions of plain integers, so that it can be
// checked case by case without any panel.
#pragma once

#include <array>
#include <span>

#include "core/ParameterImage.h"

namespace varnek {

class App;

// ----- Zoom arithmetic (signed 32-bit, halves truncated) --------------------------------------

// Where the taught figures lie on one axis: the smallest lower and the largest upper edge.
// The start values are what an axis without any taught row keeps.
struct AxisExtent {
    int lo = 10000;
    int hi = 0;
};

// Span and centre of one axis once the current coordinate is taken in.
struct AxisSpan {
    int span = 0;
    int centre = 0;
};

// A manual axis range.
struct AxisLimits {
    int min = 0;
    int max = 0;
    bool operator==(const AxisLimits&) const = default;
};

// A row takes part in the zooms when its first or its second value is greater than 10.
constexpr bool IsTaughtRow(const std::array<Word, kCttValuesPerRow>& row) {
    return row[0] > 10 || row[1] > 10;
}

// The figure value - radius .. value + radius widens the extent.
void ExtendAxis(AxisExtent& extent, int value, int radius);
// Swaps lo and hi where the scan left hi below lo (no taught row: 0 .. 10000).
AxisExtent Ordered(AxisExtent extent);
// Span and centre of the ordered extent with the current coordinate c.
AxisSpan SpanOf(const AxisExtent& ordered, int c);
// The square view of two axes: both as wide as the wider span, each around its own centre,
// with 25 units of margin on every side.
std::array<AxisLimits, 2> SquareView(const AxisSpan& a, const AxisSpan& b);
// The vertical range of the side views' RGB strip chart from the whole history: smallest
// value - 15 (not below 0) to largest value + 15, the extremes truncated to integers.
AxisLimits RgbChartRange(std::span<const double> history);

// ----- Per frame -----------------------------------------------------------------------------

// Once per good frame, after the displays and histories are updated: the view chosen with
// SOURCE and, in the 3-D calculation modes, the side views (shown or not).
void UpdateSignalGraphs(App& app);
// Square zoom of the small pair graph; cursors of the small pair graph and the band graph.
void ZoomColourGraph(App& app);
// Square zooms and cursors of the three side views, and their RGB strip chart.
void UpdateSideViews(App& app);

}  // namespace varnek
