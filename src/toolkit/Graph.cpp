/*
 * Draws lines, arcs and rectangles into a QCustomPlot and hands each out as an integer handle,
 * kept in plots_ with the plottable or item it made; the query methods read those entries back.
 * Each change to a plot goes through changed(), which refits any auto-scaled axis to all entries
 * and then queues a replot; DeleteGraphPlot can ask for an immediate one. Cursors live in a child
 * overlay made at the first cursor call, so moving them needs no replot. SetPaced passes pacing on
 * to the replot queue and to the overlay, whose cross repaints then wait for RefreshPacer.
 */
#include "toolkit/Graph.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <QPaintEvent>
#include <QPainter>
#include <QWidget>

#include "toolkit/QueuedReplot.h"
#include "toolkit/RefreshPacer.h"

namespace varnek {

namespace {

// A transparent colour gives no pen, so nothing is outlined; Dash and Dot set the pattern, and
// every other style draws solid 1-pixel lines.
QPen PenFor(Rgb colour, LineStyle style) {
    if (colour == kTransparent) return QPen(Qt::NoPen);
    QPen pen(ToQColor(colour));
    pen.setWidth(1);
    if (style == LineStyle::Dash) pen.setStyle(Qt::DashLine);
    if (style == LineStyle::Dot) pen.setStyle(Qt::DotLine);
    return pen;
}

// Transparent leaves the shape unfilled.
QBrush BrushFor(Rgb fill) {
    if (fill == kTransparent) return QBrush(Qt::NoBrush);
    return QBrush(ToQColor(fill));
}

// Orders the corners, so any two opposite corners give the same box: (3, 5, 1, 2) spans x 1..3 and
// y 2..5.
QRectF Box(double x1, double y1, double x2, double y2) {
    return QRectF(QPointF(std::min(x1, x2), std::min(y1, y2)),
                  QPointF(std::max(x1, x2), std::max(y1, y2)));
}

}  // namespace

// Cursors drawn by a transparent child widget over the plot: a cross of kCursorArm pixels to
// each side of the point, inside the axis rectangle. Moving a cursor repaints only its old and
// its new cross: under those few pixels the plot is drawn again from its buffers, instead of
// the whole plot being redrawn and painted. (A cross over the whole plot area would make
// every move repaint two full-height strips.)
class Graph::CursorOverlay : public QWidget {
public:
    static constexpr int kCursorArm = 10;

    struct Cursor {
        bool exists = false;
        double x = 0;
        double y = 0;
        QPen pen{Qt::black};
        QPoint pixel;  // where it was last placed
        QRect box;     // the pixels its cross covers; empty when outside the axis ranges
        bool moved = false;  // paced: to be placed and repainted at the next refresh
    };

    // Covers the whole plot and follows its size through the event filter below.
    explicit CursorOverlay(QCustomPlot* plot) : QWidget(plot), plot_(plot) {
        setAttribute(Qt::WA_TransparentForMouseEvents);  // clicks and help reach the plot
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
        setGeometry(plot_->rect());
        plot_->installEventFilter(this);
        // A redraw of the plot may have moved the axes: place the crosses anew. (The plot's
        // paint after a redraw covers them; the update matters where it painted at once.)
        connect(plot_, &QCustomPlot::afterReplot, this, [this] {
            for (Cursor& c : cursors_) {
                const QRect old = c.box;
                // Clearing moved drops a pending paced repaint: place uses the newest x and y, so
                // this placement already covers it.
                c.moved = false;
                place(c);
                if (c.box != old) {
                    update(old);
                    update(c.box);
                }
            }
        });
        show();
        raise();
    }

    // Indexes count from 1; Graph checks 1..kCursorCount before each call.
    const Cursor& at(int index) const { return cursors_[static_cast<std::size_t>(index - 1)]; }

    void move(int index, double x, double y) {
        Cursor& c = cursors_[static_cast<std::size_t>(index - 1)];
        // Only an existing cursor at the same point is skipped; a first move always creates and
        // draws the cursor.
        if (c.exists && c.x == x && c.y == y) return;
        c.exists = true;
        c.x = x;
        c.y = y;
        changed(c);
    }

    void setPen(int index, const QPen& pen) {
        Cursor& c = cursors_[static_cast<std::size_t>(index - 1)];
        // Any colour, even the current one, makes the cursor exist at its last coordinates (0, 0
        // before any move).
        c.exists = true;
        if (c.pen == pen) return;
        c.pen = pen;
        changed(c);
    }

    void setPaced(bool on) { paced_ = on; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // Arms reaching past the axis rectangle are cut at its edge; a cursor outside either axis
        // range has an empty box and is skipped.
        painter.setClipRect(plot_->axisRect()->rect());
        for (const Cursor& c : cursors_) {
            if (c.box.isEmpty()) continue;
            painter.setPen(c.pen);
            const QPoint p = c.pixel;
            painter.drawLine(p.x() - kCursorArm, p.y(), p.x() + kCursorArm, p.y());
            painter.drawLine(p.x(), p.y() - kCursorArm, p.x(), p.y() + kCursorArm);
        }
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == plot_ && event->type() == QEvent::Resize) setGeometry(plot_->rect());
        return false;
    }

private:
    void changed(Cursor& c) {
        // Unpaced, the cross moves at once; paced, every cursor marked moved is repainted in one
        // scheduled pass.
        if (!paced_) {
            repaintCross(c);
            return;
        }
        // Until the refresh the cross stays where it is shown, so that any paint before it
        // draws the crosses as the screen has them.
        c.moved = true;
        RefreshPacer::Instance().Schedule(this, [this] {
            for (Cursor& m : cursors_) {
                if (!m.moved) continue;
                m.moved = false;
                repaintCross(m);
            }
        });
    }

    void repaintCross(Cursor& c) {
        const QRect old = c.box;
        place(c);
        // A cross's box is up to 21 pixels square; moved 5 pixels right, the two boxes overlap and
        // one 26-by-21 update covers both. Crosses far apart get two small updates instead of one
        // rectangle spanning the gap.
        if (old.intersects(c.box)) {
            update(old.united(c.box));
        } else {
            update(old);
            update(c.box);
        }
    }

    void place(Cursor& c) const {
        c.box = QRect();
        if (!c.exists || !plot_->xAxis->range().contains(c.x) ||
            !plot_->yAxis->range().contains(c.y))
            return;
        c.pixel = QPoint(qRound(plot_->xAxis->coordToPixel(c.x)),
                         qRound(plot_->yAxis->coordToPixel(c.y)));
        const QPoint arm(kCursorArm, kCursorArm);
        // The box is cut to the axis rectangle, as the paint is clipped there.
        c.box = QRect(c.pixel - arm, c.pixel + arm).intersected(plot_->axisRect()->rect());
    }

    QCustomPlot* plot_;
    std::array<Cursor, kCursorCount> cursors_{};
    bool paced_ = false;
};

// A child QObject of the plot, so it is deleted along with the plot.
Graph::Graph(QCustomPlot* plot) : QObject(plot), plot_(plot), replot_(new QueuedReplot(plot)) {
    // Everything is drawn into one buffer: a paint then blends one image, not two.
    for (int i = 0; i < plot_->layerCount(); ++i) plot_->layer(i)->setMode(QCPLayer::lmLogical);
}

QCPAxis* Graph::axisOf(Axis axis) const {
    return axis == Axis::X ? plot_->xAxis : plot_->yAxis;
}

int Graph::PlotXY(const double* x, const double* y, int n, Rgb colour, LineStyle style) {
    // Null arrays or no points give -1 and draw nothing.
    if (x == nullptr || y == nullptr || n <= 0) return -1;
    // A joined segment returns the handle of the line it extended.
    if (joinSegments_ && tryJoin(x, y, n, colour, style)) {
        changed();
        return lastLine_;
    }
    const int handle = addLine(x, y, n, colour, style);
    changed();
    return handle;
}

int Graph::PlotXY(const Word* x, const Word* y, int n, Rgb colour, LineStyle style) {
    if (x == nullptr || y == nullptr || n <= 0) return -1;
    // The Word points are copied as doubles into the member scratch vectors, whose storage resize
    // keeps between calls.
    scratchX_.resize(n);
    scratchY_.resize(n);
    std::copy(x, x + n, scratchX_.begin());
    std::copy(y, y + n, scratchY_.begin());
    return PlotXY(scratchX_.constData(), scratchY_.constData(), n, colour, style);
}

// Extends the last line when it still exists with the same colour and style, is a non-empty
// QCPGraph, the new x run is sorted and the new first point equals the line's last point exactly.
// Example: a line ending at (5, 2), given (5, 2), (6, 3), (7, 1), gains (6, 3) and (7, 1).
bool Graph::tryJoin(const double* x, const double* y, int n, Rgb colour, LineStyle style) {
    const auto it = plots_.constFind(lastLine_);
    if (it == plots_.constEnd() || it->colour != colour || it->style != style) return false;
    auto* graph = qobject_cast<QCPGraph*>(it->plottable);
    if (graph == nullptr || graph->data()->isEmpty() || !std::is_sorted(x, x + n)) return false;
    const QCPGraphData& last = *(graph->data()->constEnd() - 1);
    if (last.key != x[0] || last.value != y[0]) return false;
    QVector<QCPGraphData> tail;
    tail.reserve(n - 1);
    // The repeated first point is dropped; with n of 1 nothing is added. The old last key is the
    // graph's largest and x is sorted from it, so the tail stays sorted, as add(..., true)
    // assumes.
    for (int i = 1; i < n; ++i) tail.append(QCPGraphData(x[i], y[i]));
    graph->data()->add(tail, true);
    return true;
}

int Graph::addLine(const double* x, const double* y, int n, Rgb colour, LineStyle style) {
    Plot entry;
    entry.kind = PlotKind::Line;
    entry.colour = colour;
    entry.style = style;
    const QPen pen = PenFor(colour, style);
    // PointsOnly draws 4-pixel discs and, below, no connecting line.
    const QCPScatterStyle markers = style == LineStyle::PointsOnly
                                        ? QCPScatterStyle(QCPScatterStyle::ssDisc, 4)
                                        : QCPScatterStyle(QCPScatterStyle::ssNone);
    if (std::is_sorted(x, x + n)) {
        // QCPGraph keeps its points sorted by x and thins dense data when drawing.
        QCPGraph* graph = plot_->addGraph();
        QVector<QCPGraphData> data(n);
        for (int i = 0; i < n; ++i) data[i] = QCPGraphData(x[i], y[i]);
        graph->data()->set(data, true);
        graph->setPen(pen);
        graph->setScatterStyle(markers);
        if (style == LineStyle::PointsOnly) graph->setLineStyle(QCPGraph::lsNone);
        entry.plottable = graph;
    } else {
        // Any other order: a curve, drawn point after point as given.
        auto* curve = new QCPCurve(plot_->xAxis, plot_->yAxis);
        QVector<QCPCurveData> data(n);
        // The point's index is the curve's sort key, so the points stay in the order given.
        for (int i = 0; i < n; ++i) data[i] = QCPCurveData(i, x[i], y[i]);
        curve->data()->set(data, true);
        curve->setPen(pen);
        curve->setScatterStyle(markers);
        if (style == LineStyle::PointsOnly) curve->setLineStyle(QCPCurve::lsNone);
        entry.plottable = curve;
    }
    // Handles come from one counter shared with arcs and rectangles and are never reused.
    const int handle = nextHandle_++;
    plots_.insert(handle, entry);
    // The newest line is the only one a following PlotXY may join.
    lastLine_ = handle;
    return handle;
}

int Graph::PlotArc(double x1, double y1, double x2, double y2, Rgb outline, Rgb fill) {
    return addItem(PlotKind::Arc, x1, y1, x2, y2, outline, fill);
}

int Graph::PlotRectangle(double x1, double y1, double x2, double y2, Rgb outline, Rgb fill) {
    return addItem(PlotKind::Rectangle, x1, y1, x2, y2, outline, fill);
}

int Graph::addItem(PlotKind kind, double x1, double y1, double x2, double y2, Rgb outline,
                   Rgb fill) {
    Plot entry;
    entry.kind = kind;
    entry.box = Box(x1, y1, x2, y2);
    entry.colour = outline;
    entry.fill = fill;
    // Plot coordinates: "top left" is the smaller x with the larger y.
    const QPointF topLeft(entry.box.left(), entry.box.bottom());
    const QPointF bottomRight(entry.box.right(), entry.box.top());
    if (kind == PlotKind::Arc) {
        auto* ellipse = new QCPItemEllipse(plot_);
        ellipse->topLeft->setCoords(topLeft);
        ellipse->bottomRight->setCoords(bottomRight);
        ellipse->setPen(PenFor(outline, LineStyle::Solid));
        ellipse->setBrush(BrushFor(fill));
        // Drawn with whole pixels: a smoothed outline costs several times as much, and the
        // zooms redraw every figure whenever they change.
        ellipse->setAntialiased(false);
        entry.item = ellipse;
    } else {
        auto* rect = new QCPItemRect(plot_);
        rect->topLeft->setCoords(topLeft);
        rect->bottomRight->setCoords(bottomRight);
        rect->setPen(PenFor(outline, LineStyle::Solid));
        rect->setBrush(BrushFor(fill));
        rect->setAntialiased(false);
        entry.item = rect;
    }
    // Arcs and rectangles leave lastLine_ alone, so a line plotted after one of them can still
    // join the line before it.
    const int handle = nextHandle_++;
    plots_.insert(handle, entry);
    changed();
    return handle;
}

void Graph::removePlot(const Plot& entry) {
    if (entry.plottable != nullptr) plot_->removePlottable(entry.plottable);
    if (entry.item != nullptr) plot_->removeItem(entry.item);
}

void Graph::DeleteGraphPlot(int plot, bool immediateRedraw) {
    // kAllPlots removes every entry; an unknown handle returns without a replot.
    if (plot == kAllPlots) {
        for (const Plot& entry : std::as_const(plots_)) removePlot(entry);
        plots_.clear();
    } else {
        const auto it = plots_.find(plot);
        if (it == plots_.end()) return;
        removePlot(*it);
        // lastLine_ may still name a removed plot; tryJoin's lookup then fails and the next line
        // starts afresh.
        plots_.erase(it);
    }
    // Auto-scaled axes refit to what remains; with nothing left they keep their range.
    if (autoScale_[0] || autoScale_[1]) applyAutoScale();
    if (immediateRedraw)
        replot_->immediate();
    else
        replot_->request();
}

void Graph::SetAxisRange(Axis axis, double min, double max) {
    // Reversed bounds are swapped, and equal ones are widened by 0.5 each way: (3, 3) becomes
    // 2.5..3.5.
    if (min > max) std::swap(min, max);
    if (min == max) {
        min -= 0.5;
        max += 0.5;
    }
    // A fixed range ends auto-scaling of that axis; leaving auto-scale sets the range and replots
    // even when the range is unchanged.
    const bool wasAuto = autoScale_[index(axis)];
    autoScale_[index(axis)] = false;
    QCPAxis* a = axisOf(axis);
    // The per-frame zooms set the same range again and again: that is no change to draw.
    if (!wasAuto && a->range().lower == min && a->range().upper == max) return;
    a->setRange(min, max);
    replot_->request();
}

void Graph::SetAutoScale(Axis axis) {
    autoScale_[index(axis)] = true;
    changed();
}

Graph::CursorOverlay* Graph::overlay() {
    // Made at the first cursor call with the current pacing; SetPaced reaches it later.
    if (overlay_ == nullptr) {
        overlay_ = new CursorOverlay(plot_);
        overlay_->setPaced(paced_);
    }
    return overlay_;
}

void Graph::SetPaced(bool on) {
    if (on == paced_) return;
    paced_ = on;
    replot_->setPaced(on);
    if (overlay_ != nullptr) overlay_->setPaced(on);
}

void Graph::SetCursor(int index, double x, double y) {
    // Indexes outside 1..kCursorCount are ignored.
    if (index < 1 || index > kCursorCount) return;
    overlay()->move(index, x, y);
}

void Graph::SetCursorColour(int index, Rgb colour) {
    if (index < 1 || index > kCursorCount) return;
    overlay()->setPen(index, PenFor(colour, LineStyle::Solid));
}

void Graph::SetTitle(const QString& title) {
    // The first title inserts layout row 0 above the existing rows; later calls only change its
    // text.
    if (title_ == nullptr) {
        plot_->plotLayout()->insertRow(0);
        title_ = new QCPTextElement(plot_, title);
        plot_->plotLayout()->addElement(0, 0, title_);
    } else {
        title_->setText(title);
    }
    replot_->request();
}

void Graph::SetAxisLabel(Axis axis, const QString& label) {
    axisOf(axis)->setLabel(label);
    replot_->request();
}

void Graph::changed() {
    // Every plot change refits the auto-scaled axes before queuing a replot.
    if (autoScale_[0] || autoScale_[1]) applyAutoScale();
    replot_->request();
}

// Takes the key and value ranges of lines and the boxes of arcs and rectangles, over all entries.
// An axis that is not auto-scaled, or has nothing to fit (lo above hi), keeps its range; a single
// point at (2, 7) gives x 1.5..2.5 and y 6.5..7.5.
void Graph::applyAutoScale() {
    constexpr double inf = std::numeric_limits<double>::infinity();
    double lo[2] = {inf, inf};
    double hi[2] = {-inf, -inf};
    auto extend = [&](int a, double l, double h) {
        lo[a] = std::min(lo[a], l);
        hi[a] = std::max(hi[a], h);
    };
    for (const Plot& entry : std::as_const(plots_)) {
        if (entry.plottable != nullptr) {
            bool found = false;
            const QCPRange keys = entry.plottable->getKeyRange(found);
            if (found) extend(0, keys.lower, keys.upper);
            const QCPRange values = entry.plottable->getValueRange(found);
            if (found) extend(1, values.lower, values.upper);
        } else {
            extend(0, entry.box.left(), entry.box.right());
            extend(1, entry.box.top(), entry.box.bottom());
        }
    }
    for (int a = 0; a < 2; ++a) {
        if (!autoScale_[a] || lo[a] > hi[a]) continue;
        double l = lo[a], h = hi[a];
        if (l == h) {
            l -= 0.5;
            h += 0.5;
        }
        axisOf(a == 0 ? Axis::X : Axis::Y)->setRange(l, h);
    }
}

std::optional<Graph::PlotKind> Graph::plotKind(int plot) const {
    const auto it = plots_.constFind(plot);
    if (it == plots_.constEnd()) return std::nullopt;
    return it->kind;
}

QList<QPointF> Graph::plotPoints(int plot) const {
    QList<QPointF> points;
    const auto it = plots_.constFind(plot);
    if (it == plots_.constEnd()) return points;
    // Graph points come in key order and curve points in their given order; arcs and rectangles
    // give an empty list.
    if (auto* graph = qobject_cast<QCPGraph*>(it->plottable)) {
        for (auto p = graph->data()->constBegin(); p != graph->data()->constEnd(); ++p)
            points.append(QPointF(p->key, p->value));
    } else if (auto* curve = qobject_cast<QCPCurve*>(it->plottable)) {
        for (auto p = curve->data()->constBegin(); p != curve->data()->constEnd(); ++p)
            points.append(QPointF(p->key, p->value));
    }
    return points;
}

QRectF Graph::plotBounds(int plot) const {
    const auto it = plots_.constFind(plot);
    if (it == plots_.constEnd()) return {};
    // Arcs and rectangles return their normalised box; lines return the bounding box of their
    // points, which is empty when they have none.
    if (it->item != nullptr) return it->box;
    const QList<QPointF> points = plotPoints(plot);
    if (points.isEmpty()) return {};
    double x1 = points.first().x(), x2 = x1, y1 = points.first().y(), y2 = y1;
    for (const QPointF& p : points) {
        x1 = std::min(x1, p.x());
        x2 = std::max(x2, p.x());
        y1 = std::min(y1, p.y());
        y2 = std::max(y2, p.y());
    }
    return Box(x1, y1, x2, y2);
}

Rgb Graph::plotColour(int plot) const {
    const auto it = plots_.constFind(plot);
    // kTransparent for an unknown handle; for arcs and rectangles, the outline colour.
    return it == plots_.constEnd() ? kTransparent : it->colour;
}

Rgb Graph::plotFill(int plot) const {
    const auto it = plots_.constFind(plot);
    return it == plots_.constEnd() ? kTransparent : it->fill;
}

QCPRange Graph::axisRange(Axis axis) const {
    return axisOf(axis)->range();
}

std::optional<QPointF> Graph::cursorPosition(int index) const {
    // Nothing is returned before the overlay exists or for a cursor never created; the stored
    // point is returned even when it lies outside the axis ranges.
    if (index < 1 || index > kCursorCount || overlay_ == nullptr) return std::nullopt;
    const CursorOverlay::Cursor& c = overlay_->at(index);
    if (!c.exists) return std::nullopt;
    return QPointF(c.x, c.y);
}

}  // namespace varnek
