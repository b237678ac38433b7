// Redraw policy of one plot: changes ask for a queued redraw (at most one per event pass), and
// a hidden plot does not draw at all until it is shown again (nor keeps its paint buffers). A change that touches only what
// lies on one buffered layer (a cursor, the traces of a strip chart) redraws that layer alone;
// everything else redraws the whole plot. A layer can also be drawn straight onto the plot in
// each paint (setDirectLayer): a change of it then redraws no buffer at all. A paced plot (one fed on every live frame) redraws at
// most once per screen refresh (RefreshPacer), and at once when something paints it meanwhile,
// so that what it shows is never older than its data.
#pragma once

#include <QImage>
#include <QObject>
#include <QRegion>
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
    // `layer` (the top layer, its contents clipped to the axis rects: the traces of a strip
    // chart) is drawn straight onto the plot in every paint, over the buffers of the layers
    // below, instead of into a buffer that the paint then blends in. A change of it
    // (requestLayer) repaints only where the layer's contents were and are (for graphs drawn as
    // lines, the boxes of their data): no buffer the size of the plot is cleared, redrawn and
    // blended per frame. The layer is to be logical: it needs no buffer of its own.
    void setDirectLayer(QCPLayer* layer) { direct_ = layer; }

    // A redraw is owed: queued, or waiting for the plot to be shown.
    bool pending() const { return full_ || layerCount_ > 0; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    static constexpr int kMaxLayers = 4;

    void queue();
    void flush();
    // The paint of a plot with a direct layer: what QCustomPlot's own paint does, with the
    // direct layer drawn straight onto the plot over the buffers.
    void paintWithDirectLayer();
    // The background and every buffer (the direct layer has none), blended once into one opaque
    // picture that each paint then copies (false where the background is not opaque).
    bool composeUnderDirectLayer();
    // Shows the direct layer again after a whole redraw hid it (see the constructor).
    void showDirectLayer();

    QCustomPlot* plot_;
    bool full_ = false;     // the whole plot is to be redrawn
    bool queued_ = false;   // a flush is posted to the event loop or waits for the pacer
    bool paced_ = false;
    bool drawn_ = false;    // a whole redraw has set up the layer buffers
    QCPLayer* direct_ = nullptr;
    bool directHidden_ = false;  // hidden by us for the whole redraw under way
    QImage under_;             // what lies under the direct layer (its memory kept while shown)
    bool underValid_ = false;  // false: to be composed again before the next paint copies it
    // Where the direct layer may have been painted since the last update that covers it: a
    // change repaints that and where the layer's contents are now, not the whole axis rect.
    QRegion directShown_;
    std::array<QCPLayer*, kMaxLayers> layers_{};
    int layerCount_ = 0;
};

}  // namespace varnek
