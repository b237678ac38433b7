#include "app/graphs/SignalGraphs.h"

#include <algorithm>

#include "app/App.h"
#include "app/display/DataPanel.h"
#include "app/display/SidesViewPanel.h"
#include "toolkit/Graph.h"
#include "toolkit/StripChart.h"
#include "toolkit/ValueRing.h"

namespace varnek {
namespace {

// One more than the frames of a history: the whole window fits, with room at the right.
constexpr int kPointsPerScreen = kHistoryFrames + 1;
constexpr int kTraces = 3;
constexpr int kMargin = 25;
constexpr int kRgbChartMargin = 15;
constexpr double kBandGraphMiddle = 50.0;

bool TwoD(Word mode) { return mode == 0 || mode == 1; }
bool ThreeD(Word mode) { return mode == 2 || mode == 3; }

void ApplyView(Graph* graph, const std::array<AxisLimits, 2>& view) {
    graph->SetAxisRange(Axis::X, view[0].min, view[0].max);
    graph->SetAxisRange(Axis::Y, view[1].min, view[1].max);
}

void PlotHistory(StripChart* chart, const std::array<double, kHistoryValues>& history) {
    chart->SetPointsPerScreen(kPointsPerScreen);
    // The whole window is sent every frame: the chart shows exactly the last 100 frames, the
    // oldest at the left edge, and no sample of the previous window lingers beside them.
    chart->ShowSamples(history.data(), kHistoryValues, kTraces);
}

// A history value as an integer; values far outside any sensor range are cut off rather than
// left to an undefined conversion.
int Truncated(double v) { return static_cast<int>(std::clamp(v, -1.0e9, 1.0e9)); }

}  // namespace

void ExtendAxis(AxisExtent& extent, int value, int radius) {
    extent.lo = std::min(extent.lo, value - radius);
    extent.hi = std::max(extent.hi, value + radius);
}

AxisExtent Ordered(AxisExtent extent) {
    if (extent.hi < extent.lo) std::swap(extent.lo, extent.hi);
    return extent;
}

AxisSpan SpanOf(const AxisExtent& e, int c) {
    AxisSpan s;
    if (c > e.hi) {
        s.span = c - e.lo;
        s.centre = e.lo + s.span / 2;
    } else if (c < e.lo) {
        s.span = e.hi - c;
        s.centre = c + s.span / 2;
    } else {
        s.span = e.hi - e.lo;
        s.centre = e.lo + s.span / 2;
    }
    return s;
}

std::array<AxisLimits, 2> SquareView(const AxisSpan& a, const AxisSpan& b) {
    const int half = std::max(a.span, b.span) / 2;
    return {AxisLimits{a.centre - half - kMargin, a.centre + half + kMargin},
            AxisLimits{b.centre - half - kMargin, b.centre + half + kMargin}};
}

AxisLimits RgbChartRange(std::span<const double> history) {
    int smallest = 4096;
    int largest = 0;
    for (const double v : history) {
        if (v < smallest) smallest = Truncated(v);
        if (v > largest) largest = Truncated(v);
    }
    return {std::max(smallest - kRgbChartMargin, 0), largest + kRgbChartMargin};
}

void UpdateSignalGraphs(App& app) {
    DataPanel& d = *app.DATAP;
    const LiveData& live = app.link.live;
    switch (d.selectSource->GetValue()) {
    case 0:
        PlotHistory(d.rgbStrip, app.live.RgbHistory);
        break;
    case 1:
        d.pairGraphLarge->SetCursor(1, live.X, live.Y);
        break;
    case 2:
        PlotHistory(d.intensityStrip, app.live.IntensityBandHistory);
        break;
    case 3:
        ZoomColourGraph(app);
        break;
    default:
        break;
    }
    // The side views follow every frame, whether their panel is shown or not.
    if (ThreeD(app.link.settings[Calcmode])) UpdateSideViews(app);
}

void ZoomColourGraph(App& app) {
    DataPanel& d = *app.DATAP;
    const LiveData& live = app.link.live;
    const std::size_t radius = TwoD(app.link.settings[Calcmode]) ? 2 : 3;
    AxisExtent first, second;
    for (const auto& row : app.link.ctt.CttValues) {
        if (!IsTaughtRow(row)) continue;
        ExtendAxis(first, row[0], row[radius]);
        ExtendAxis(second, row[1], row[radius]);
    }
    ApplyView(d.pairGraphSmall, SquareView(SpanOf(Ordered(first), live.X),
                                           SpanOf(Ordered(second), live.Y)));
    d.pairGraphSmall->SetCursor(1, live.X, live.Y);
    d.bandGraph->SetCursor(1, live.Int, kBandGraphMiddle);
}

void UpdateSideViews(App& app) {
    SidesViewPanel& p = *app.P3SIDESVIEW;
    const LiveData& live = app.link.live;
    std::array<AxisExtent, 3> extent{};
    for (const auto& row : app.link.ctt.CttValues) {
        if (!IsTaughtRow(row)) continue;
        for (std::size_t k = 0; k < extent.size(); ++k) ExtendAxis(extent[k], row[k], row[3]);
    }
    // Their window shows nothing but these plots and the RGB strip chart: paced like the
    // chart, it is updated once per screen refresh instead of once per frame.
    for (Graph* side : {p.SideXY, p.SideXZ, p.SideYZ}) side->SetPaced(true);
    const int current[3] = {live.X, live.Y, live.Int};
    std::array<AxisSpan, 3> s;
    for (std::size_t k = 0; k < s.size(); ++k) s[k] = SpanOf(Ordered(extent[k]), current[k]);
    ApplyView(p.SideXY, SquareView(s[0], s[1]));
    ApplyView(p.SideXZ, SquareView(s[0], s[2]));
    ApplyView(p.SideYZ, SquareView(s[1], s[2]));

    const AxisLimits rgb = RgbChartRange(app.live.RgbHistory);
    p.SideRgbChart->SetAxisRange(Axis::Y, rgb.min, rgb.max);

    p.SideXY->SetCursor(1, live.X, live.Y);
    p.SideXZ->SetCursor(1, live.X, live.Int);
    p.SideYZ->SetCursor(1, live.Y, live.Int);

    PlotHistory(p.SideRgbChart, app.live.RgbHistory);
}

}  // namespace varnek
