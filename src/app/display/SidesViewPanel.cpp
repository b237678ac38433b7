#include "app/display/SidesViewPanel.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <qcustomplot.h>

#include "toolkit/Graph.h"
#include "toolkit/StripChart.h"

namespace varnek {

SidesViewPanel::SidesViewPanel(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("P3SIDESVIEW"));
    setWindowTitle(QStringLiteral("3 SIDES VIEW"));
    auto* grid = new QGridLayout(this);
    auto* xy = new QCustomPlot(this);
    auto* xz = new QCustomPlot(this);
    auto* yz = new QCustomPlot(this);
    auto* rgb = new QCustomPlot(this);
    grid->addWidget(xy, 0, 0);
    grid->addWidget(xz, 0, 1);
    grid->addWidget(yz, 1, 0);
    grid->addWidget(rgb, 1, 1);
    plots_ = {xy, xz, yz, rgb};
    SideXY = new Graph(xy);
    SideXZ = new Graph(xz);
    SideYZ = new Graph(yz);
    SideRgbChart = new StripChart(rgb, 3);
    SideXY->SetTitle(QStringLiteral("X/Y"));
    SideXZ->SetTitle(QStringLiteral("X/INT"));
    SideYZ->SetTitle(QStringLiteral("Y/INT"));
    // The cursors exist from the start, on the current point once frames arrive.
    for (Graph* g : {SideXY, SideXZ, SideYZ}) g->SetCursor(1, 0, 0);
    SideRgbChart->SetTraceColour(1, 0xFF0000);
    SideRgbChart->SetTraceColour(2, 0x00C000);
    SideRgbChart->SetTraceColour(3, 0x0000FF);
    SideRgbChart->SetAxisRange(Axis::Y, 0, 4096);
    resize(640, 520);
}

void SidesViewPanel::closeEvent(QCloseEvent* event) {
    event->ignore();  // closing only hides the panel
    hide();
}

void SidesViewPanel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Traces 1-3 of the strip chart get their attributes again, so they stay drawn.
    SideRgbChart->RefreshTraces();
}

}  // namespace varnek
