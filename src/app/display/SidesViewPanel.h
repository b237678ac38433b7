// P3SIDESVIEW: three plane graphs of the colour/intensity space and an RGB strip chart, shown
// in the three-dimensional calculation modes. Closing the window only hides it.
#pragma once

#include <QList>
#include <QString>
#include <QWidget>

class QCustomPlot;

namespace varnek {

class Graph;
class StripChart;

inline const QString kGraph3SidesViewHelp = QStringLiteral(
    "The four graph display a 3 sides view of the color/intensity sphere \n plus the intensity in an extra graph.");

class SidesViewPanel : public QWidget {
    Q_OBJECT
public:
    explicit SidesViewPanel(QWidget* parent = nullptr);

    Graph* SideXY;          // first value across, second up
    Graph* SideXZ;          // first value across, intensity up
    Graph* SideYZ;          // second value across, intensity up
    StripChart* SideRgbChart;

    // The four plot widgets (their right click shows the panel's graph help).
    QList<QWidget*> graphWidgets() const { return plots_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QList<QWidget*> plots_;
};

}  // namespace varnek
