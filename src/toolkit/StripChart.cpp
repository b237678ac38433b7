#include "toolkit/StripChart.h"

#include <algorithm>

#include "toolkit/QueuedReplot.h"

namespace varnek {

namespace {
// Distinct defaults until the panel chooses: red, green, blue, then black.
Rgb DefaultColour(int trace) {
    static constexpr Rgb colours[] = {0xFF0000, 0x00A000, 0x0000FF};
    return trace < 3 ? colours[trace] : 0x000000;
}
}  // namespace

StripChart::StripChart(QCustomPlot* plot, int traces)
    : QObject(plot), plot_(plot), replot_(new QueuedReplot(plot)) {
    // Fed on every live frame (faster than the screen refreshes): drawn once per refresh with
    // the newest samples.
    replot_->setPaced(true);
    // The traces get a layer of their own on top, drawn straight onto the plot in each paint
    // over the one buffer that everything under them shares: new samples cost no buffer of
    // the plot's size cleared, redrawn and blended, and the traces need no buffer at all.
    QCPLayer* top = plot_->layer(plot_->layerCount() - 1);
    plot_->addLayer(QStringLiteral("traces"), top, QCustomPlot::limAbove);
    for (int i = 0; i < plot_->layerCount(); ++i) plot_->layer(i)->setMode(QCPLayer::lmLogical);
    traceLayer_ = plot_->layer(QStringLiteral("traces"));
    replot_->setDirectLayer(traceLayer_);
    setTraceCount(std::max(1, traces));
    plot_->xAxis->setRange(0, pointsPerScreen_ - 1);
}

void StripChart::setTraceCount(int traces) {
    while (traceCount() > traces) {
        plot_->removePlottable(traces_.takeLast().graph);
    }
    while (traceCount() < traces) {
        Trace trace;
        trace.graph = plot_->addGraph();
        trace.graph->setLayer(traceLayer_);
        trace.graph->setAntialiased(false);  // crisp and cheap, redrawn every frame
        trace.colour = DefaultColour(traceCount());
        applyTrace(trace);
        traces_.append(trace);
    }
    // New traces start empty, and so do the others: the screen starts again.
    for (const Trace& trace : std::as_const(traces_)) trace.graph->data()->clear();
    shown_ = 0;
    samples_ = 0;
}

void StripChart::applyTrace(const Trace& trace) const {
    trace.graph->setPen(QPen(ToQColor(trace.colour)));
    trace.graph->setVisible(trace.visible);
}

void StripChart::growTo(int points) {
    if (points <= shown_) return;
    buffer_.resize(points - shown_);
    for (int i = 0; i < buffer_.size(); ++i) buffer_[i] = QCPGraphData(shown_ + i, 0.0);
    for (const Trace& trace : std::as_const(traces_)) trace.graph->data()->add(buffer_, true);
    shown_ = points;
}

void StripChart::SetPointsPerScreen(int points) {
    points = std::max(2, points);
    if (points == pointsPerScreen_) return;
    pointsPerScreen_ = points;
    if (shown_ > points) {
        // Keep the newest `points` values, moved to the left edge.
        const int drop = shown_ - points;
        for (const Trace& trace : std::as_const(traces_)) {
            auto data = trace.graph->data();
            auto it = data->begin();
            for (int i = 0; i < points; ++i) it[i].value = it[i + drop].value;
            data->removeAfter(points - 1);
        }
        shown_ = points;
    }
    plot_->xAxis->setRange(0, points - 1);
    replot_->request();
}

void StripChart::PlotStripChart(const double* values, int count, int traces) {
    if (values == nullptr || traces < 1) return;
    const int samples = count / traces;
    if (samples <= 0) return;
    if (traces != traceCount()) setTraceCount(traces);

    // Of a long batch only the part that can still be on the screen is used; of the points
    // already shown only the newest that still fit stay, moved to the left.
    const int fresh = std::min(samples, pointsPerScreen_);
    const int skip = samples - fresh;
    const int total = std::min(pointsPerScreen_, shown_ + fresh);
    const int kept = total - fresh;
    const int keptFrom = shown_ - kept;
    growTo(total);
    for (int t = 0; t < traces; ++t) {
        auto it = traces_[t].graph->data()->begin();
        for (int i = 0; i < kept; ++i) it[i].value = it[keptFrom + i].value;
        const double* v = values + static_cast<qsizetype>(skip) * traces + t;
        for (int s = 0; s < fresh; ++s) it[kept + s].value = v[static_cast<qsizetype>(s) * traces];
    }
    samples_ += samples;
    replot_->requestLayer(traceLayer_);
}

void StripChart::ShowSamples(const double* values, int count, int traces) {
    if (values == nullptr || traces < 1) return;
    const int samples = count / traces;
    if (samples <= 0) return;
    if (traces != traceCount()) setTraceCount(traces);
    const int fresh = std::min(samples, pointsPerScreen_);
    if (shown_ > fresh) {
        for (const Trace& trace : std::as_const(traces_)) trace.graph->data()->removeAfter(fresh - 1);
        shown_ = fresh;
    }
    growTo(fresh);
    const double* first = values + static_cast<qsizetype>(samples - fresh) * traces;
    for (int t = 0; t < traces; ++t) {
        auto it = traces_[t].graph->data()->begin();
        for (int s = 0; s < fresh; ++s) it[s].value = first[static_cast<qsizetype>(s) * traces + t];
    }
    samples_ += samples;
    replot_->requestLayer(traceLayer_);
}

void StripChart::ClearStripChart() {
    for (const Trace& trace : std::as_const(traces_)) trace.graph->data()->clear();
    shown_ = 0;
    samples_ = 0;
    replot_->requestLayer(traceLayer_);
}

void StripChart::SetTraceColour(int trace, Rgb colour) {
    if (!valid(trace)) return;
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
    // The x axis counts screen positions; only its width (points per screen) is the panel's.
    if (axis != Axis::Y) return;
    if (min > max) std::swap(min, max);
    if (min == max) {
        min -= 0.5;
        max += 0.5;
    }
    const QCPRange now = plot_->yAxis->range();
    if (now.lower == min && now.upper == max) return;
    plot_->yAxis->setRange(min, max);
    replot_->request();
}

void StripChart::SetAxisLabel(Axis axis, const QString& label) {
    (axis == Axis::X ? plot_->xAxis : plot_->yAxis)->setLabel(label);
    replot_->request();
}

QList<double> StripChart::traceValues(int trace) const {
    QList<double> values;
    if (!valid(trace)) return values;
    const auto data = traces_[trace - 1].graph->data();
    values.reserve(data->size());
    for (auto it = data->constBegin(); it != data->constEnd(); ++it) values.append(it->value);
    return values;
}

Rgb StripChart::traceColour(int trace) const {
    return valid(trace) ? traces_[trace - 1].colour : kTransparent;
}

bool StripChart::traceVisible(int trace) const {
    return valid(trace) && traces_[trace - 1].graph->visible();
}

QCPRange StripChart::axisRange(Axis axis) const {
    return (axis == Axis::X ? plot_->xAxis : plot_->yAxis)->range();
}

}  // namespace varnek
