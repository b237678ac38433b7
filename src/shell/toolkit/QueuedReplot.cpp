/*
 * Routes one plot's redraws: request and immediate draw only while the plot is visible and
 * otherwise set pending_, and the event filter does the deferred queued replot once when the plot
 * is shown.
 */
#include "shell/toolkit/QueuedReplot.h"

#include <qcustomplot.h>

#include <QEvent>

namespace varnek {

QueuedReplot::QueuedReplot(QCustomPlot* plot) : QObject(plot), plot_(plot) {
    plot_->installEventFilter(this);
}

void QueuedReplot::request() {
    if (!plot_->isVisible()) {
        pending_ = true;
        return;
    }
    pending_ = false;
    plot_->replot(QCustomPlot::rpQueuedReplot);
}

void QueuedReplot::immediate() {
    if (!plot_->isVisible()) {
        pending_ = true;
        return;
    }
    pending_ = false;
    plot_->replot(QCustomPlot::rpImmediateRefresh);
}

bool QueuedReplot::eventFilter(QObject* watched, QEvent* event) {
    if (watched == plot_ && event->type() == QEvent::Show && pending_) {
        pending_ = false;
        plot_->replot(QCustomPlot::rpQueuedReplot);
    }
    // Returning false lets the plot handle its Show event normally.
    return false;
}

}  // namespace varnek
