// What a plot shows on the screen, for the plot tests.
#pragma once

#include <qcustomplot.h>

#include <QColor>
#include <QImage>

namespace varnek::plottest {

// The plot as it is on the screen has pure red within a pixel of plot coordinates (x, y).
inline bool RedNear(QCustomPlot& plot, double x, double y) {
    const QImage shown = plot.grab().toImage();
    const int px = qRound(plot.xAxis->coordToPixel(x));
    const int py = qRound(plot.yAxis->coordToPixel(y));
    for (int dx = -1; dx <= 1; ++dx)
        for (int dy = -1; dy <= 1; ++dy)
            if (shown.pixelColor(px + dx, py + dy) == QColor(Qt::red)) return true;
    return false;
}

}  // namespace varnek::plottest
