/*
 * Draws scrolling multi-trace strip charts on a QCustomPlot. Each trace pairs a graph with its
 * colour and visibility; samples_ counts every sample received since the last clear and serves as
 * the x key. Each batch is appended, data older than one screen is removed, the x axis is scrolled
 * and a queued replot is requested through QueuedReplot. The public per-trace methods take trace
 * numbers from 1.
 */
#include "shell/toolkit/StripChart.h"

#include <algorithm>

#include "shell/toolkit/QueuedReplot.h"

namespace varnek {

namespace {
// Distinct defaults until the panel chooses: red, green, blue, then black.
Rgb DefaultColour(int trace) {
    // Traces 0, 1 and 2 get these colours; trace 3 and later are black.
    static constexpr Rgb colours[] = {0xFF0000, 0x00A000, 0x0000FF};
    return trace < 3 ? colours[trace] : 0x000000;
}
}  // namespace

StripChart::StripChart(QCustomPlot* plot, int traces)
    : QObject(plot), plot_(plot), replot_(new QueuedReplot(plot)) {
    // A chart always has at least one trace.
    setTraceCount(std::max(1, traces));
    scrollX();
}

void StripChart::setTraceCount(int traces) {
    while (traceCount() > traces) {
        // Traces are removed from the end, so the lower-numbered ones keep their graphs and
        // settings.
        plot_->removePlottable(traces_.takeLast().graph);
    }
    while (traceCount() < traces) {
        Trace trace;
        trace.graph = plot_->addGraph();
        // Before the append, traceCount() equals the new trace's zero-based index.
        trace.colour = DefaultColour(traceCount());
        applyTrace(trace);
        traces_.append(trace);
    }
}

void StripChart::applyTrace(const Trace& trace) const {
    trace.graph->setPen(QPen(ToQColor(trace.colour)));
    trace.graph->setVisible(trace.visible);
}

void StripChart::SetPointsPerScreen(int points) {
    // At least two points, so the x range first..first+points-1 is never zero wide.
    points = std::max(2, points);
    if (points == pointsPerScreen_) return;
    pointsPerScreen_ = points;
    const double first = static_cast<double>(std::max<qint64>(0, samples_ - points));
    for (const Trace& trace : std::as_const(traces_)) trace.graph->data()->removeBefore(first);
    scrollX();
    replot_->request();
}

void StripChart::PlotStripChart(const double* values, int count, int traces) {
    if (values == nullptr || traces < 1) return;
    // Values are interleaved by sample, trace t of sample s at s*traces+t; a count that is not a
    // multiple of traces loses its remainder, e.g. 7 values over 3 traces make 2 samples.
    const int samples = count / traces;
    if (samples <= 0) return;
    if (traces != traceCount()) setTraceCount(traces);

    // Of a long batch only the part that can still be on the screen is stored.
    const int skip = std::max(0, samples - pointsPerScreen_);
    // Example: 100 points per screen, samples_ 50 and a batch of 250 samples give skip 150, kept
    // 100 and firstKey 200, so keys continue as if the skipped samples had been stored.
    const int kept = samples - skip;
    const qint64 firstKey = samples_ + skip;
    buffer_.resize(kept);
    for (int t = 0; t < traces; ++t) {
        for (int s = 0; s < kept; ++s) {
            buffer_[s].key = static_cast<double>(firstKey + s);
            buffer_[s].value = values[(skip + s) * traces + t];
        }
        // The new keys all lie above the existing ones, so the data is added as already sorted.
        traces_[t].graph->data()->add(buffer_, true);
    }
    samples_ += samples;
    // Continuing the example, samples_ becomes 300 and everything below key 200 is dropped.
    const double first = static_cast<double>(std::max<qint64>(0, samples_ - pointsPerScreen_));
    for (const Trace& trace : std::as_const(traces_)) trace.graph->data()->removeBefore(first);
    scrollX();
    replot_->request();
}

void StripChart::ClearStripChart() {
    for (const Trace& trace : std::as_const(traces_)) trace.graph->data()->clear();
    samples_ = 0;
    scrollX();
    replot_->request();
}

void StripChart::scrollX() {
    // The screen fills from the left; once full, it scrolls with the newest sample at the right.
    const double first = static_cast<double>(std::max<qint64>(0, samples_ - pointsPerScreen_));
    plot_->xAxis->setRange(first, first + pointsPerScreen_ - 1);
}

void StripChart::SetTraceColour(int trace, Rgb colour) {
    if (!valid(trace)) return;
    // Public trace numbers start at 1, hence the index trace - 1.
    traces_[trace - 1].colour = colour;
    applyTrace(traces_[trace - 1]);
    replot_->request();
}

void StripChart::SetTraceVisible(int trace, bool visible) {
    if (!valid(trace)) return;
    traces_[trace - 1].visible = visible;
    applyTrace(traces_[trace - 1]);
    replot_->request();
}

void StripChart::RefreshTraces() {
    for (const Trace& trace : std::as_const(traces_)) applyTrace(trace);
    replot_->request();
}

void StripChart::SetAxisRange(Axis axis, double min, double max) {
    // Reversed limits are swapped, and equal ones are widened to a range one unit wide around the
    // value.
    if (min > max) std::swap(min, max);
    if (min == max) {
        min -= 0.5;
        max += 0.5;
    }
    // The x axis follows the samples; only its width (points per screen) is the panel's.
    if (axis == Axis::Y) plot_->yAxis->setRange(min, max);
    replot_->request();
}

void StripChart::SetAxisLabel(Axis axis, const QString& label) {
    (axis == Axis::X ? plot_->xAxis : plot_->yAxis)->setLabel(label);
    replot_->request();
}

// Values come out in ascending key order, oldest first.
QList<double> StripChart::traceValues(int trace) const {
    QList<double> values;
    if (!valid(trace)) return values;
    const auto data = traces_[trace - 1].graph->data();
    values.reserve(data->size());
    for (auto it = data->constBegin(); it != data->constEnd(); ++it) values.append(it->value);
    return values;
}

// A trace number out of range gives kTransparent.
Rgb StripChart::traceColour(int trace) const {
    return valid(trace) ? traces_[trace - 1].colour : kTransparent;
}

bool StripChart::traceVisible(int trace) const {
    // Reads the graph's own visibility, which applyTrace keeps in step with the stored flag.
    return valid(trace) && traces_[trace - 1].graph->visible();
}

QCPRange StripChart::axisRange(Axis axis) const {
    return (axis == Axis::X ? plot_->xAxis : plot_->yAxis)->range();
}

}  // namespace varnek
