// Redraw policy of one plot: changes ask for a queued redraw (at most one per event pass), and
// a hidden plot does not draw at all until it is shown again (nor keeps its paint buffers). A change that touches only what
// lies on one buffered layer (a cursor, the traces of a strip chart) redraws that layer alone;
// everything else redraws the whole plot. A paced plot (one fed on every live frame) redraws at
// most once per screen refresh (RefreshPacer), and at once when something paints it meanwhile,
// so that what it shows is never older than its data.
#pragma once

#include <QObject>
#include <array>

class QCustomPlot;
class QCPLayer;

namespace varnek {

class QueuedReplot : public QObject {
    Q_OBJECT
public:
    // Becomes a child of `plot`.
    explicit QueuedReplot(QCustomPlot* plot);

    // After any change of data, items or axes.
    void request();
    // After a change of what lies on `layer` only (a layer in buffered mode).
    void requestLayer(QCPLayer* layer);
    // Draw now (only where an immediate redraw is asked for); a hidden plot waits for its show.
    void immediate();
    // Paced: queued redraws wait for the next screen refresh instead of the next event pass.
    void setPaced(bool on) { paced_ = on; }

    // A redraw is owed: queued, or waiting for the plot to be shown.
    bool pending() const { return full_ || layerCount_ > 0; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    static constexpr int kMaxLayers = 4;

    void queue();
    void flush();

    QCustomPlot* plot_;
    bool full_ = false;     // the whole plot is to be redrawn
    bool queued_ = false;   // a flush is posted to the event loop or waits for the pacer
    bool paced_ = false;
    bool drawn_ = false;    // a whole redraw has set up the layer buffers
    std::array<QCPLayer*, kMaxLayers> layers_{};
    int layerCount_ = 0;
};

}  // namespace varnek
