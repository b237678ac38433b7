#include "toolkit/QueuedReplot.h"

#include <qcustomplot.h>

#include <QEvent>
#include <QPaintEvent>
#include <algorithm>

#include "toolkit/RefreshPacer.h"

namespace varnek {
namespace {

// The plot's paint buffers (an image of the plot's size for each group of layers), which
// QCustomPlot keeps to itself.
struct PaintBuffersOf : QCustomPlot {
    using QCustomPlot::drawBackground;
    using QCustomPlot::hasInvalidatedPaintBuffers;
    using QCustomPlot::mBackgroundBrush;
    using QCustomPlot::mPaintBuffers;
};

// A buffered layer's own drawing, which QCPLayer::replot follows with an update of the plot.
struct LayerDrawing : QCPLayer {
    using QCPLayer::draw;
    using QCPLayer::drawToPaintBuffer;
    using QCPLayer::mPaintBuffer;
};

// Where a layer clipped to the axis rects can draw: the axis rects, with the pixel row above
// them that QCPLayer::draw adds to each clip rectangle, and a pixel of margin.
QRegion AxisRectArea(const QCustomPlot* plot) {
    QRegion area;
    for (const QCPAxisRect* rect : plot->axisRects()) area += rect->rect().adjusted(-1, -2, 1, 1);
    return area;
}

// Where the layer's contents lie now: for each visible graph drawn as plain lines, the box of
// its data in pixels with the pen's width and a pixel or two of margin around; anything else
// on the layer may lie anywhere in the axis rects.
QRegion LayerArea(const QCustomPlot* plot, const QCPLayer* layer) {
    const QRegion whole = AxisRectArea(plot);
    QRegion area;
    for (QCPLayerable* child : layer->children()) {
        const auto* graph = qobject_cast<const QCPGraph*>(child);
        if (graph == nullptr || graph->lineStyle() != QCPGraph::lsLine ||
            !graph->scatterStyle().isNone() || graph->brush().style() != Qt::NoBrush)
            return whole;
        if (!graph->realVisibility()) continue;
        bool keysFound = false;
        bool valuesFound = false;
        const QCPRange keys = graph->getKeyRange(keysFound);
        const QCPRange values = graph->getValueRange(valuesFound);
        if (!keysFound || !valuesFound) continue;
        const QRectF box = QRectF(graph->coordsToPixels(keys.lower, values.lower),
                                  graph->coordsToPixels(keys.upper, values.upper))
                               .normalized();
        const QRectF limits = whole.boundingRect().toRectF().adjusted(-1, -1, 1, 1);
        // Far outside (or not a number): left to the clip, not to integer rectangles.
        if (!(box.left() >= limits.left() && box.right() <= limits.right() &&
              box.top() >= limits.top() && box.bottom() <= limits.bottom()))
            return whole;
        const int margin = 2 + qCeil(graph->pen().widthF());
        area += box.toAlignedRect().adjusted(-margin, -margin, margin, margin);
    }
    return area & whole;
}

// Draws a buffered layer into its buffer without asking for a paint: for the paint that is
// about to happen. False where the layer cannot be drawn alone (the buffers are invalid).
bool DrawLayerForThisPaint(QCustomPlot* plot, QCPLayer* layer) {
    if ((plot->*(&PaintBuffersOf::hasInvalidatedPaintBuffers))()) return false;
    const auto buffer = (layer->*(&LayerDrawing::mPaintBuffer)).toStrongRef();
    if (buffer.isNull()) return false;
    buffer->clear(Qt::transparent);
    (layer->*(&LayerDrawing::drawToPaintBuffer))();
    buffer->setInvalidated(false);
    return true;
}

}  // namespace

QueuedReplot::QueuedReplot(QCustomPlot* plot) : QObject(plot), plot_(plot) {
    // A redraw of the buffers leaves the paint to the next event pass, where it merges with
    // every other change of the plot (QCustomPlot would otherwise paint at once).
    plot_->setPlottingHint(QCP::phImmediateRefresh, false);
    plot_->installEventFilter(this);
    // The plots show no legend; an empty one is not measured again in every whole redraw (the
    // legend, hidden, still asks each of its items for its text's size).
    plot_->setAutoAddPlottableToLegend(false);
    if (plot_->legend != nullptr) plot_->legend->clearItems();
    // A whole redraw draws every layer into its buffer, but the paint draws the direct layer
    // itself: hidden while the buffers are drawn, its contents are not drawn into a buffer
    // nobody shows. It is shown again before any paint (an immediate redraw paints before the
    // redraw ends).
    connect(plot_, &QCustomPlot::beforeReplot, this, [this] {
        if (direct_ == nullptr || !direct_->visible()) return;
        direct_->setVisible(false);
        directHidden_ = true;
    });
    // Whoever redraws the whole plot (we, a resize, the plot itself) leaves valid layer buffers.
    connect(plot_, &QCustomPlot::afterReplot, this, [this] {
        showDirectLayer();
        drawn_ = true;
        underValid_ = false;
    });
}

void QueuedReplot::showDirectLayer() {
    if (!directHidden_) return;
    directHidden_ = false;
    direct_->setVisible(true);
}

void QueuedReplot::request() {
    full_ = true;
    layerCount_ = 0;
    queue();
}

void QueuedReplot::requestLayer(QCPLayer* layer) {
    // The direct layer is drawn by the paint, without a buffer; any other layer redraws alone
    // only into a buffer of its own.
    if (layer == nullptr || !drawn_ || (layer != direct_ && layer->mode() != QCPLayer::lmBuffered)) {
        request();
        return;
    }
    if (!full_) {
        const auto end = layers_.begin() + layerCount_;
        if (std::find(layers_.begin(), end, layer) == end) {
            if (layerCount_ == kMaxLayers) {
                request();
                return;
            }
            layers_[static_cast<std::size_t>(layerCount_++)] = layer;
        }
    }
    queue();
}

void QueuedReplot::immediate() {
    full_ = true;
    layerCount_ = 0;
    if (!plot_->isVisible()) return;  // drawn when shown
    full_ = false;
    plot_->replot(QCustomPlot::rpImmediateRefresh);
}

void QueuedReplot::queue() {
    // A hidden plot draws nothing; its Show event queues what it owes.
    if (!plot_->isVisible()) return;
    if (paced_) {
        // Every request goes to the pacer, also while one waits: the request of a later frame
        // is what tells it that a draw is due.
        queued_ = true;
        RefreshPacer::Instance().Schedule(this, [this] { flush(); });
        return;
    }
    if (queued_) return;
    queued_ = true;
    QMetaObject::invokeMethod(this, &QueuedReplot::flush, Qt::QueuedConnection);
}

void QueuedReplot::flush() {
    if (!queued_) return;  // a paced plot that was painted meanwhile drew already
    queued_ = false;
    if (!plot_->isVisible()) return;  // hidden since: drawn when shown again
    if (full_ || !drawn_) {
        full_ = false;
        layerCount_ = 0;
        plot_->replot(QCustomPlot::rpQueuedRefresh);
        return;
    }
    // Each layer redraws into its own buffer (a whole redraw if the buffers were invalidated
    // meanwhile, by a resize for example) and asks for one paint; the direct layer is drawn by
    // that paint.
    for (int i = 0; i < layerCount_; ++i) {
        QCPLayer* layer = layers_[static_cast<std::size_t>(i)];
        if (layer != direct_) {
            layer->replot();
            underValid_ = false;
        } else if ((plot_->*(&PaintBuffersOf::hasInvalidatedPaintBuffers))()) {
            plot_->replot(QCustomPlot::rpQueuedRefresh);
        } else {
            // Where the traces were on the screen and where they are now.
            const QRegion now = LayerArea(plot_, direct_);
            plot_->update(directShown_ | now);
            directShown_ = now;
        }
    }
    layerCount_ = 0;
}

bool QueuedReplot::composeUnderDirectLayer() {
    const QBrush& background = plot_->*(&PaintBuffersOf::mBackgroundBrush);
    if (background.style() != Qt::SolidPattern || !background.isOpaque()) return false;
    const qreal ratio = plot_->devicePixelRatioF();
    // The picture is drawn over in full each time; its memory is kept from one redraw to the
    // next (a strip chart whose range follows its data composes it again on many frames, and
    // fresh memory of the plot's size costs a page fault per page when it is first filled).
    const QSize pixels = plot_->size() * ratio;
    if (under_.size() != pixels || under_.devicePixelRatio() != ratio) {
        under_ = QImage(pixels, QImage::Format_RGB32);
        under_.setDevicePixelRatio(ratio);
    }
    QCPPainter painter(&under_);
    painter.fillRect(QRect(QPoint(), plot_->size()), background);
    (plot_->*(&PaintBuffersOf::drawBackground))(&painter);
    for (const auto& buffer : std::as_const(plot_->*(&PaintBuffersOf::mPaintBuffers)))
        buffer->draw(&painter);
    underValid_ = true;
    return true;
}

void QueuedReplot::paintWithDirectLayer() {
    QCPPainter painter(plot_);
    if (!painter.isActive()) return;
    // What this paint draws of the direct layer stays on the screen until an update covers it.
    directShown_ |= LayerArea(plot_, direct_);
    if (plot_->viewport() == plot_->rect() && (underValid_ || composeUnderDirectLayer())) {
        // An opaque copy instead of a fill and a blend of each buffer.
        painter.drawImage(QPointF(0, 0), under_);
        (direct_->*(&LayerDrawing::draw))(&painter);
        return;
    }
    const QBrush& background = plot_->*(&PaintBuffersOf::mBackgroundBrush);
    if (background.style() != Qt::NoBrush) painter.fillRect(plot_->viewport(), background);
    (plot_->*(&PaintBuffersOf::drawBackground))(&painter);
    for (const auto& buffer : std::as_const(plot_->*(&PaintBuffersOf::mPaintBuffers)))
        buffer->draw(&painter);
    (direct_->*(&LayerDrawing::draw))(&painter);
}

bool QueuedReplot::eventFilter(QObject* watched, QEvent* event) {
    // A plot that is being destroyed is a QCustomPlot no more (a window is hidden by the
    // destructor of its QWidget part, after the plot's own members are gone).
    if (watched != plot_ || qobject_cast<QCustomPlot*>(watched) == nullptr) return false;
    if (event->type() == QEvent::Paint) showDirectLayer();
    if (event->type() == QEvent::Resize) {
        // QCustomPlot redraws the whole plot at once on every resize, and again when the redraw
        // that showing or changing it queued comes: the new size joins that one redraw instead
        // (a paint before it draws it first, below).
        plot_->setViewport(plot_->rect());
        request();
        return true;
    }
    if (event->type() == QEvent::Show && pending()) queue();
    if (event->type() == QEvent::Paint && queued_ && (paced_ || full_ || !drawn_)) {
        // Painted before the redraw it waits for (a window exposed or resized, a grab): the
        // buffers get the newest data first, so no paint shows older data than the plot holds. Layers are
        // drawn for this very paint (asking for another would draw the next frame at once
        // again, and so on, instead of at the refresh).
        bool drawn = !full_ && drawn_;
        bool directOwed = false;
        for (int i = 0; drawn && i < layerCount_; ++i) {
            QCPLayer* layer = layers_[static_cast<std::size_t>(i)];
            if (layer == direct_) {
                directOwed = true;
                drawn = !(plot_->*(&PaintBuffersOf::hasInvalidatedPaintBuffers))();
            } else {
                drawn = DrawLayerForThisPaint(plot_, layer);
                underValid_ = false;
            }
        }
        const QRegion painted = static_cast<QPaintEvent*>(event)->region();
        if (drawn && directOwed &&
            !(directShown_ | LayerArea(plot_, direct_)).subtracted(painted).isEmpty()) {
            // The direct layer is drawn by this paint only where it paints: the rest of where
            // it was and is stays owed, to the redraw at the refresh.
            layers_[0] = direct_;
            layerCount_ = 1;
        } else if (drawn) {
            RefreshPacer::Instance().Cancel(this);
            queued_ = false;
            layerCount_ = 0;
        } else {
            RefreshPacer::Instance().Cancel(this);
            flush();
        }
    }
    if (event->type() == QEvent::Paint && direct_ != nullptr && drawn_ &&
        !(plot_->*(&PaintBuffersOf::hasInvalidatedPaintBuffers))()) {
        // The direct layer's data may be newer than any redraw asked for: the paint shows it
        // as it is, like the buffers that were just brought up to date above.
        paintWithDirectLayer();
        return true;
    }
    if (event->type() == QEvent::Hide) {
        // A plot out of view gives its paint buffers back, so that the plots of every panel
        // and view opened once do not all hold an image of their size; shown again, it is
        // drawn whole into new ones before its first paint.
        (plot_->*(&PaintBuffersOf::mPaintBuffers)).clear();
        under_ = QImage();
        underValid_ = false;
        drawn_ = false;
        full_ = true;
        layerCount_ = 0;
    }
    return false;
}

}  // namespace varnek
