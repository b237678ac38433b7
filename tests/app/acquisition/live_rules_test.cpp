// Rules of the live mode that the operator sees: which views each SOURCE shows, when the
// 3-sides view opens, the group display following GROUPS, the intensity axes following the
// calculation mode, a live frame reaching the strip chart and cursor in the same pass, CONNECT
// and an over-long answer ending the loop, and the initial row colours.
#include <gtest/gtest.h>

#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <functional>
#include <qcustomplot.h>

#include "AppHarness.h"
#include "app/MainPanel.h"
#include "app/Startup.h"
#include "app/acquisition/Acquisition.h"
#include "app/display/DataPanel.h"
#include "app/display/SidesViewPanel.h"
#include "app/settings/SettingsPanel.h"
#include "app/settings/TeachTablePanel.h"
#include "toolkit/Graph.h"
#include "toolkit/StripChart.h"
#include "toolkit/ValueRing.h"

namespace varnek::apptest {
namespace {

// Calls `action` from the loop's pause after the n-th good frame; ends a loop that outlives
// it by ten frames, so that a loop the action failed to end fails the test instead of hanging.
class AfterFrame : public LiveFrameProbe {
public:
    explicit AfterFrame(App& app) : app_(app) {}
    void FrameShown(double) override {
        if (++frames == at && action) QTimer::singleShot(0, action);
        if (at > 0 && frames >= at + 10) app_.RunFlag = 0;
    }
    int frames = 0;
    int at = -1;
    std::function<void()> action;

private:
    App& app_;
};

class LiveRulesTest : public ::testing::Test {
protected:
    void StartOn(Line line) {
        h.Start(line);
        ASSERT_EQ(h.app->link.LinkOk(), 1);
        h.app->live.probe = &probe;
    }
    // Clicks Go and returns when the loop has ended.
    void RunLive() {
        QSignalSpy clicked(h.app->MAINP->buttonGo, &QPushButton::clicked);
        QTest::mouseClick(h.app->MAINP->buttonGo, Qt::LeftButton);
        ASSERT_GT(clicked.count(), 0);
    }
    void ClickAfter(int frame, QPushButton* button) {
        probe.at = frame;
        probe.action = [button] { QTest::mouseClick(button, Qt::LeftButton); };
    }
    void TearDown() override { h.app->live.probe = nullptr; }

    AppHarness h;
    AfterFrame probe{*h.app};
};

TEST_F(LiveRulesTest, SourceShowsItsViewsAndView3OpensTheSidesViewIn3DModesOnly) {
    StartOn(Line::Tcp);
    DataPanel& d = *h.app->DATAP;
    // SOURCE: bars, indicators, RGB strip, large pair graph, intensity strip, small pair and band.
    const bool shown[4][6] = {
        {true, false, true, false, false, false},
        {false, true, false, true, false, false},
        {false, true, false, false, true, false},
        {false, true, false, false, false, true},
    };
    for (Word mode : {0, 1, 2, 3}) {
        for (Word source : {0, 1, 2, 3}) {
            SCOPED_TRACE(testing::Message() << "SOURCE " << source << " mode " << mode);
            h.app->PARAP->calcmode->SetValue(mode);
            h.app->P3SIDESVIEW->hide();
            Commit(d.selectSource, source);
            const bool* want = shown[source];
            for (QWidget* w : QList<QWidget*>{d.barRed, d.barGreen, d.barBlue}) EXPECT_EQ(w->isVisible(), want[0]);
            for (QWidget* w : QList<QWidget*>{d.dispX, d.dispY, d.dispInt}) EXPECT_EQ(w->isVisible(), want[1]);
            EXPECT_EQ(d.rgbStripPlot->isVisible(), want[2]);
            EXPECT_EQ(d.pairGraphLargePlot->isVisible(), want[3]);
            EXPECT_EQ(d.intensityStripPlot->isVisible(), want[4]);
            EXPECT_EQ(d.pairGraphSmallPlot->isVisible(), want[5]);
            EXPECT_EQ(d.bandGraphPlot->isVisible(), want[5]);
            EXPECT_EQ(h.app->P3SIDESVIEW->isVisible(), source == 3 && mode >= 2);
        }
    }
}

TEST_F(LiveRulesTest, GroupsSwitchedOffCloseTheBigGroupDisplay) {
    StartOn(Line::Tcp);
    ValueRing* groups = h.app->PGROUP->colorGroups;
    Commit(groups, 1);
    ASSERT_TRUE(h.app->DATAP->dispGroup->isVisible());
    QTest::mouseDClick(h.app->DATAP->dispGroup, Qt::LeftButton);
    ASSERT_TRUE(h.app->GRPBIGP->isVisible());
    Commit(groups, 0);
    EXPECT_FALSE(h.app->GRPBIGP->isVisible());
    EXPECT_FALSE(h.app->DATAP->dispGroup->isVisible());
}

TEST_F(LiveRulesTest, IntensityAxesFollowTheCalculationMode) {
    StartOn(Line::Tcp);
    DataPanel& d = *h.app->DATAP;
    for (Word mode : {0, 1, 2, 3}) {
        SCOPED_TRACE(mode);
        Commit(h.app->PARAP->calcmode, mode);
        const double top = mode == 0 || mode == 2 ? 4096 : 1200;
        EXPECT_EQ(d.intensityStrip->axisRange(Axis::Y), QCPRange(0, top));
        EXPECT_EQ(d.bandGraph->axisRange(Axis::X), QCPRange(0, top));
    }
}

TEST_F(LiveRulesTest, OneFrameReachesTheStripChartAndCursorsInItsOwnPass) {
    StartOn(Line::Tcp);
    h.model.setObjectColour({1111, 2222, 3333});
    DataPanel& d = *h.app->DATAP;
    for (Word source : {0, 3}) {
        SCOPED_TRACE(source);
        Commit(d.selectSource, source);
        probe.frames = 0;
        // Read at the end of the first pass, before any later frame.
        QList<double> strip[3];
        std::optional<QPointF> cursor, band;
        probe.at = 1;
        probe.action = [&] {
            for (int t = 0; t < 3; ++t) strip[t] = d.rgbStrip->traceValues(t + 1);
            cursor = d.pairGraphSmall->cursorPosition(1);
            band = d.bandGraph->cursorPosition(1);
            h.app->RunFlag = 0;
        };
        RunLive();
        ASSERT_EQ(probe.frames, 1);
        const LiveData& live = h.app->link.live;
        if (source == 0) {
            EXPECT_EQ(strip[0].last(), live.Red);
            EXPECT_EQ(strip[1].last(), live.Green);
            EXPECT_EQ(strip[2].last(), live.Blue);
        } else {
            EXPECT_EQ(cursor, QPointF(live.X, live.Y));
            EXPECT_EQ(band, QPointF(live.Int, 50));
        }
    }
}

TEST_F(LiveRulesTest, ConnectEndsTheLoop) {
    StartOn(Line::Tcp);
    ClickAfter(3, h.app->MAINP->buttonConnect);
    RunLive();
    EXPECT_EQ(probe.frames, 3);
    EXPECT_EQ(h.app->RunFlag, 0);
    EXPECT_EQ(h.app->link.LinkOk(), 1);  // ended, not failed
}

TEST_F(LiveRulesTest, OverLongAnswerOnTheSerialLineEndsTheLoopInTimeout) {
    StartOn(Line::Serial);
    h.model.scheduleFault(CmdGetData, 3, {sim::FaultKind::LongAnswer, 40});
    probe.at = 2;  // no action: only the ten-frame bound
    RunLive();
    EXPECT_EQ(probe.frames, 2);
    EXPECT_TRUE(h.InFailureState());
}

TEST(LiveRules, InitialColoursOfRows15To44RepeatRows0To14) {
    AppHarness h;
    const auto& c = h.app->colourSpace.RowIndicatorColours;
    EXPECT_EQ(c[0], 0xFF0000);
    EXPECT_EQ(c[14], 0x800000);
    for (int i = 15; i < kRowIndicatorColours; ++i) EXPECT_EQ(c[static_cast<std::size_t>(i)], c[static_cast<std::size_t>(i % 15)]) << i;
}

}  // namespace
}  // namespace varnek::apptest
