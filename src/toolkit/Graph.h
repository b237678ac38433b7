// An X/Y graph over a QCustomPlot with the operations the panels draw with: lines, full
// ellipses, rectangles, up to two cursors and manual or automatic axis ranges.
// Every plot has a handle (a positive number); redraws are queued, one per event pass.
#pragma once

#include <qcustomplot.h>

#include <QList>
#include <QMap>
#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <array>
#include <optional>

#include "toolkit/Colours.h"
#include "toolkit/PlotTypes.h"
#include "toolkit/Word.h"

namespace varnek {

class QueuedReplot;

class Graph : public QObject {
    Q_OBJECT
public:
    static constexpr int kAllPlots = -1;
    static constexpr int kCursorCount = 2;
    enum class PlotKind { Line, Arc, Rectangle };

    // Becomes a child of `plot` (deleted with it).
    explicit Graph(QCustomPlot* plot);

    QCustomPlot* plot() const { return plot_; }

    // A line through n points in the given order. Returns the plot's handle, or -1 when there
    // is nothing to draw.
    int PlotXY(const double* x, const double* y, int n, Rgb colour,
               LineStyle style = LineStyle::Solid);
    int PlotXY(const Word* x, const Word* y, int n, Rgb colour, LineStyle style = LineStyle::Solid);
    // The full ellipse inside the box (x1, y1)-(x2, y2); corners in any order.
    int PlotArc(double x1, double y1, double x2, double y2, Rgb outline, Rgb fill);
    int PlotRectangle(double x1, double y1, double x2, double y2, Rgb outline, Rgb fill);
    // One plot by handle, or kAllPlots. Cursors are not plots and stay.
    void DeleteGraphPlot(int plot, bool immediateRedraw = false);

    // Manual scaling from min to max (the two may come in either order). Setting the range
    // the axis already has is no change and draws nothing.
    void SetAxisRange(Axis axis, double min, double max);
    // Automatic scaling: the axis follows the extent of all plots after every change.
    void SetAutoScale(Axis axis);
    // Cursor 1 or 2: a small cross on the point, created on first use (at 0, 0 when only its
    // colour is set). Moving a cursor repaints only the pixels of its old and new cross;
    // moving it to where it is repaints nothing.
    void SetCursor(int index, double x, double y);
    void SetCursorColour(int index, Rgb colour);
    void SetTitle(const QString& title);
    void SetAxisLabel(Axis axis, const QString& label);

    // When on, a line that starts where the newest line of the same colour and style ended
    // (and goes on to the right) is appended to that line and returns its handle, instead of
    // becoming a plot of its own: a graph that grows by one segment per sample then stays one
    // plot. Off by default.
    void SetJoinSegments(bool on) { joinSegments_ = on; }
    // Paced: redraws and cursor moves wait for the next screen refresh (RefreshPacer) instead
    // of the next event pass, and are drawn together there. For graphs that follow every live
    // frame. Off by default.
    void SetPaced(bool on);

    // ----- Reading back (panels and tests) ---------------------------------------------
    int plotCount() const { return static_cast<int>(plots_.size()); }
    QList<int> plotHandles() const { return plots_.keys(); }
    std::optional<PlotKind> plotKind(int plot) const;
    // Points of a line in drawing order (empty for other kinds).
    QList<QPointF> plotPoints(int plot) const;
    // Normalised box of an arc or rectangle; the extent of a line's points.
    QRectF plotBounds(int plot) const;
    Rgb plotColour(int plot) const;
    Rgb plotFill(int plot) const;
    QCPRange axisRange(Axis axis) const;
    bool isAutoScale(Axis axis) const { return autoScale_[index(axis)]; }
    std::optional<QPointF> cursorPosition(int index) const;

private:
    struct Plot {
        PlotKind kind = PlotKind::Line;
        QCPAbstractPlottable* plottable = nullptr;  // QCPGraph (x ascending) or QCPCurve
        QCPAbstractItem* item = nullptr;            // QCPItemEllipse or QCPItemRect
        QRectF box;                                 // items only
        Rgb colour = 0;
        Rgb fill = kTransparent;
        LineStyle style = LineStyle::Solid;
    };

    static int index(Axis axis) { return axis == Axis::X ? 0 : 1; }
    QCPAxis* axisOf(Axis axis) const;
    class CursorOverlay;
    CursorOverlay* overlay();  // created on first use
    int addLine(const double* x, const double* y, int n, Rgb colour, LineStyle style);
    bool tryJoin(const double* x, const double* y, int n, Rgb colour, LineStyle style);
    int addItem(PlotKind kind, double x1, double y1, double x2, double y2, Rgb outline, Rgb fill);
    void removePlot(const Plot& plot);
    void changed();
    void applyAutoScale();

    QCustomPlot* plot_;
    QueuedReplot* replot_;
    QMap<int, Plot> plots_;
    int nextHandle_ = 1;
    int lastLine_ = 0;
    bool joinSegments_ = false;
    bool paced_ = false;
    std::array<bool, 2> autoScale_{false, false};
    CursorOverlay* overlay_ = nullptr;  // a child widget of the plot
    QCPTextElement* title_ = nullptr;
    QVector<double> scratchX_, scratchY_;  // the Word overload's conversion buffers
};

}  // namespace varnek
