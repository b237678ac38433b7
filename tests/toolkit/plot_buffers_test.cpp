// Plots out of view hold no paint buffers (an image of the plot's size each) and are drawn
// whole, with what changed while they were hidden, when they come back.
#include <gtest/gtest.h>
#include <qcustomplot.h>

#include <QCoreApplication>
#include <functional>
#include <memory>

#include "PlotPixels.h"
#include "toolkit/Graph.h"
#include "toolkit/StripChart.h"

namespace varnek {
namespace {

struct PaintBuffersOf : QCustomPlot {
    using QCustomPlot::mPaintBuffers;
};

int PaintBuffers(QCustomPlot& plot) {
    return static_cast<int>((plot.*(&PaintBuffersOf::mPaintBuffers)).size());
}

using plottest::RedNear;

TEST(PlotBuffers, HiddenPlotGivesItsBuffersBackAndIsDrawnWholeWhenShownAgain) {
    struct Case {
        const char* name;
        int buffers;                               // while shown
        std::function<void(QCustomPlot&)> make;    // the plot's user, drawing a first point
        std::function<void(QCustomPlot&)> change;  // a change while hidden
        double x, y;                               // where the change shows
        double firstX, firstY;                     // where the first point shows
    };
    StripChart* chart = nullptr;
    Graph* graph = nullptr;
    const Case cases[] = {
        {"graph", 1,
         [&graph](QCustomPlot& p) {
             graph = new Graph(&p);
             graph->SetAxisRange(Axis::X, 0, 100);
             graph->SetAxisRange(Axis::Y, 0, 100);
             graph->PlotRectangle(10, 5, 20, 15, 0xFF0000, 0xFF0000);
         },
         [&graph](QCustomPlot&) { graph->PlotRectangle(60, 60, 80, 80, 0xFF0000, 0xFF0000); }, 70,
         70, 15, 10},
        // The traces are drawn by each paint, straight onto the plot: the one buffer holds
        // what lies under them.
        {"strip chart", 1,
         [&chart](QCustomPlot& p) {
             chart = new StripChart(&p, 1);
             chart->SetPointsPerScreen(10);
             chart->SetAxisRange(Axis::Y, 0, 100);
             const double v[] = {10, 10};
             chart->PlotStripChart(v, 2, 1);
         },
         [&chart](QCustomPlot&) {
             const double v[] = {80, 80, 80, 80};
             chart->PlotStripChart(v, 4, 1);
         },
         4, 80, 1, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto plot = std::make_unique<QCustomPlot>();
        plot->resize(300, 200);
        c.make(*plot);
        plot->show();
        QCoreApplication::processEvents();
        EXPECT_EQ(PaintBuffers(*plot), c.buffers);
        EXPECT_TRUE(RedNear(*plot, c.firstX, c.firstY));

        plot->hide();
        EXPECT_EQ(PaintBuffers(*plot), 0);
        c.change(*plot);
        QCoreApplication::processEvents();
        EXPECT_EQ(PaintBuffers(*plot), 0);  // nothing drawn while out of view

        plot->show();
        QCoreApplication::processEvents();
        EXPECT_EQ(PaintBuffers(*plot), c.buffers);
        EXPECT_TRUE(RedNear(*plot, c.x, c.y));
    }
}

}  // namespace
}  // namespace varnek
