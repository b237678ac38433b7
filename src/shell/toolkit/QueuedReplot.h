// Redraw policy of one plot: changes ask for a queued replot (at most one repaint per event
// pass), and a hidden plot does not draw at all until it is shown again.
#pragma once

#include <QObject>

class QCustomPlot;

namespace varnek {

class QueuedReplot : public QObject {
    Q_OBJECT
public:
    // Becomes a child of `plot`.
    explicit QueuedReplot(QCustomPlot* plot);

    // After any change of data, items or axes.
    void request();
    // Draw now (only where an immediate redraw is asked for); a hidden plot waits for its show.
    void immediate();

    bool pending() const { return pending_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QCustomPlot* plot_;
    bool pending_ = false;  // changed while hidden
};

}  // namespace varnek
