// P3SIDESVIEW: three plane graphs of the colour/intensity space and an RGB strip chart, shown
// in the three-dimensional calculation modes.
#pragma once

#include <QWidget>

class QCustomPlot;

namespace varnek {

class Graph;
class StripChart;

class SidesViewPanel : public QWidget {
    Q_OBJECT
public:
    explicit SidesViewPanel(QWidget* parent = nullptr);

    Graph* SideXY;
    Graph* SideXZ;
    Graph* SideYZ;
    StripChart* SideRgbChart;

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
};

}  // namespace varnek
