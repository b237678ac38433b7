// A scrolling strip chart over a QCustomPlot: N traces fed with interleaved samples, of which
// only the last "points per screen" are kept and shown, the oldest at the left edge. The x
// axis counts screen positions 0 .. points per screen - 1; the screen fills from the left and
// then scrolls under it. Traces are numbered from 1.
//
// Made for being fed on every frame: once the screen is full the traces are refilled in place
// (nothing is allocated) and only their own layer is redrawn, not the axes and grid.
#pragma once

#include <qcustomplot.h>

#include <QList>
#include <QObject>
#include <QVector>

#include "toolkit/Colours.h"
#include "toolkit/PlotTypes.h"

namespace varnek {

class QueuedReplot;

class StripChart : public QObject {
    Q_OBJECT
public:
    // Becomes a child of `plot` (deleted with it).
    explicit StripChart(QCustomPlot* plot, int traces = 3);

    QCustomPlot* plot() const { return plot_; }

    void SetPointsPerScreen(int points);
    int PointsPerScreen() const { return pointsPerScreen_; }
    // values[0..traces-1] are one sample (trace 1 first), the next `traces` values the next
    // sample, and so on; a trailing incomplete sample is ignored. A different trace count
    // than before re-creates the traces.
    void PlotStripChart(const double* values, int count, int traces);
    // The screen shows exactly these samples (the same layout as PlotStripChart), the oldest
    // at the left edge; nothing of what was shown before stays. Of more samples than fit on
    // the screen the newest are shown.
    void ShowSamples(const double* values, int count, int traces);
    void ClearStripChart();

    void SetTraceColour(int trace, Rgb colour);
    void SetTraceVisible(int trace, bool visible);
    // Re-applies colour and visibility of every trace and redraws: after a resize.
    void RefreshTraces();
    // The vertical range (the x axis belongs to the screen positions). Setting the range the
    // axis already has draws nothing.
    void SetAxisRange(Axis axis, double min, double max);
    void SetAxisLabel(Axis axis, const QString& label);

    // ----- Reading back ----------------------------------------------------------------
    int traceCount() const { return static_cast<int>(traces_.size()); }
    // The values a trace shows, oldest first.
    QList<double> traceValues(int trace) const;
    Rgb traceColour(int trace) const;
    bool traceVisible(int trace) const;
    // Samples received since the last clear.
    qint64 sampleCount() const { return samples_; }
    QCPRange axisRange(Axis axis) const;

private:
    struct Trace {
        QCPGraph* graph = nullptr;
        Rgb colour = 0;
        bool visible = true;
    };

    void setTraceCount(int traces);
    void applyTrace(const Trace& trace) const;
    // Grows every trace to `points` points (keys 0 .. points - 1), keeping their values.
    void growTo(int points);
    bool valid(int trace) const { return trace >= 1 && trace <= traceCount(); }

    QCustomPlot* plot_;
    QueuedReplot* replot_;
    QCPLayer* traceLayer_;
    QList<Trace> traces_;
    int pointsPerScreen_ = 100;
    int shown_ = 0;                 // points each trace holds, at most pointsPerScreen_
    qint64 samples_ = 0;
    QVector<QCPGraphData> buffer_;  // used while the screen fills
};

}  // namespace varnek
