// The plots at start: each plot in view is drawn once, the plots out of view are not drawn at
// all, and a plot first shown later is drawn whole before it is seen.
#include <gtest/gtest.h>

#include <qcustomplot.h>

#include <QHash>
#include <QImage>

#include "AppHarness.h"
#include "app/MainPanel.h"
#include "app/Startup.h"
#include "app/display/DataPanel.h"
#include "app/display/SidesViewPanel.h"
#include "app/teach/MeanTeachPanel.h"
#include "app/graphs/GraphPanel.h"
#include "core/Events.h"

namespace varnek::apptest {
namespace {

// Every plot of the program's windows.
QList<QCustomPlot*> AllPlots(App& app) {
    QList<QCustomPlot*> plots = app.MAINP->findChildren<QCustomPlot*>();
    for (QWidget* top : QList<QWidget*>{app.TEACHP.get(), app.COLBIGP.get(), app.GRPBIGP.get(),
                                        app.P3SIDESVIEW.get()})
        plots += top->findChildren<QCustomPlot*>();
    return plots;
}

TEST(StartReplots, PlotsInViewAreDrawnOnceTheOthersNotAtAll) {
    AppHarness h;
    QHash<QCustomPlot*, int> drawn;
    const QList<QCustomPlot*> plots = AllPlots(*h.app);
    ASSERT_GE(plots.size(), 10);
    for (QCustomPlot* plot : plots)
        QObject::connect(plot, &QCustomPlot::afterReplot, plot, [&drawn, plot] { ++drawn[plot]; });
    h.StartOffline();
    for (int i = 0; i < 5; ++i) WaitForEvents(std::chrono::milliseconds(5));

    int inView = 0;
    for (QCustomPlot* plot : plots) {
        if (plot->isVisible()) {
            ++inView;
            EXPECT_EQ(drawn.value(plot), 1) << plot->parentWidget()->metaObject()->className();
        } else {
            EXPECT_EQ(drawn.value(plot), 0) << plot->parentWidget()->metaObject()->className();
        }
    }
    EXPECT_GE(inView, 1);
}

// A plot out of view at start, shown later: what it shows after one pass of events is what a
// whole redraw of it gives.
TEST(StartReplots, APlotFirstShownLaterShowsItsWholeDrawing) {
    AppHarness h;
    h.StartOffline();
    ProcessSystemEvents();
    QCustomPlot* plot = h.app->GRAPHP->findChild<QCustomPlot*>();
    ASSERT_NE(plot, nullptr);
    ASSERT_FALSE(plot->isVisible());
    h.app->DATAP->hide();
    h.app->GRAPHP->show();
    ProcessSystemEvents();
    ASSERT_TRUE(plot->isVisible());
    const QImage shown = plot->grab().toImage();
    plot->replot(QCustomPlot::rpImmediateRefresh);
    const QImage whole = plot->grab().toImage();
    EXPECT_EQ(shown, whole);
}

}  // namespace
}  // namespace varnek::apptest
