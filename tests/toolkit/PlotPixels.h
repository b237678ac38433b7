// What a plot shows on the screen, for the plot tests.
#pragma once

#include <qcustomplot.h>

#include <QColor>
#include <QImage>
#include <QScreen>

namespace varnek::plottest {

// `shown` (a picture of the plot) has pure red within a pixel of plot coordinates (x, y).
inline bool RedNear(const QImage& shown, const QCustomPlot& plot, double x, double y) {
    const int px = qRound(plot.xAxis->coordToPixel(x));
    const int py = qRound(plot.yAxis->coordToPixel(y));
    for (int dx = -1; dx <= 1; ++dx)
        for (int dy = -1; dy <= 1; ++dy)
            if (shown.pixelColor(px + dx, py + dy) == QColor(Qt::red)) return true;
    return false;
}

// The plot, drawn now, has pure red within a pixel of plot coordinates (x, y).
inline bool RedNear(QCustomPlot& plot, double x, double y) { return RedNear(plot.grab().toImage(), plot, x, y); }

// What the window of a top-level plot holds now: what was painted, not what a paint would
// draw (the offscreen platform reads its backing store).
inline QImage OnScreen(QCustomPlot& plot) {
    return plot.screen()->grabWindow(plot.winId()).toImage();
}

}  // namespace varnek::plottest
