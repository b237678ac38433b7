#include "toolkit/QueuedReplot.h"

#include <qcustomplot.h>

#include <QEvent>
#include <algorithm>

namespace varnek {
namespace {

// The plot's paint buffers (an image of the plot's size for each group of layers), which
// QCustomPlot keeps to itself.
struct PaintBuffersOf : QCustomPlot {
    using QCustomPlot::mPaintBuffers;
};

}  // namespace

QueuedReplot::QueuedReplot(QCustomPlot* plot) : QObject(plot), plot_(plot) {
    // A redraw of the buffers leaves the paint to the next event pass, where it merges with
    // every other change of the plot (QCustomPlot would otherwise paint at once).
    plot_->setPlottingHint(QCP::phImmediateRefresh, false);
    plot_->installEventFilter(this);
    // Whoever redraws the whole plot (we, a resize, the plot itself) leaves valid layer buffers.
    connect(plot_, &QCustomPlot::afterReplot, this, [this] { drawn_ = true; });
}

void QueuedReplot::request() {
    full_ = true;
    layerCount_ = 0;
    queue();
}

void QueuedReplot::requestLayer(QCPLayer* layer) {
    if (layer == nullptr || layer->mode() != QCPLayer::lmBuffered || !drawn_) {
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
    if (queued_ || !plot_->isVisible()) return;
    queued_ = true;
    QMetaObject::invokeMethod(this, &QueuedReplot::flush, Qt::QueuedConnection);
}

void QueuedReplot::flush() {
    queued_ = false;
    if (!plot_->isVisible()) return;  // hidden since: drawn when shown again
    if (full_ || !drawn_) {
        full_ = false;
        layerCount_ = 0;
        plot_->replot(QCustomPlot::rpQueuedRefresh);
        return;
    }
    // Each layer redraws into its own buffer (a whole redraw if the buffers were invalidated
    // meanwhile, by a resize for example) and asks for one paint.
    for (int i = 0; i < layerCount_; ++i) layers_[static_cast<std::size_t>(i)]->replot();
    layerCount_ = 0;
}

bool QueuedReplot::eventFilter(QObject* watched, QEvent* event) {
    // A plot that is being destroyed is a QCustomPlot no more (a window is hidden by the
    // destructor of its QWidget part, after the plot's own members are gone).
    if (watched != plot_ || qobject_cast<QCustomPlot*>(watched) == nullptr) return false;
    if (event->type() == QEvent::Show && pending()) queue();
    if (event->type() == QEvent::Hide) {
        // A plot out of view gives its paint buffers back, so that the plots of every panel
        // and view opened once do not all hold an image of their size; shown again, it is
        // drawn whole into new ones before its first paint.
        (plot_->*(&PaintBuffersOf::mPaintBuffers)).clear();
        drawn_ = false;
        full_ = true;
        layerCount_ = 0;
    }
    return false;
}

}  // namespace varnek
