// The per-frame graphs: the zoom arithmetic case by case, the square zoom of the small pair
// graph, what each SOURCE view changes, and the side views of the 3-D modes. A fresh program
// without a sensor, offscreen.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QTest>
#include <optional>

#include "../../toolkit/PlotPixels.h"
#include "app/App.h"
#include "app/display/DataPanel.h"
#include "app/display/SidesViewPanel.h"
#include "app/graphs/SignalGraphs.h"
#include "core/Popups.h"
#include "toolkit/Graph.h"
#include "toolkit/QueuedReplot.h"
#include "toolkit/StripChart.h"
#include "toolkit/ValueRing.h"

namespace varnek {
namespace {

using Row = std::array<Word, kCttValuesPerRow>;

TEST(ZoomArithmeticTest, SpanAndCentreOfOneAxis) {
    struct Case {
        AxisExtent scanned;
        int c;
        int span, centre;
    };
    const Case cases[] = {
        {{10000, 0}, 5000, 10000, 5000},   // no taught row: 0..10000 after the swap
        {{900, 1100}, 3000, 2100, 1950},   // right of every figure: stretched to the point
        {{4900, 5100}, 1000, 4100, 3050},  // left of every figure
        {{1001, 1004}, 1002, 3, 1002},     // odd span: the half truncates
        {{-30, 50}, 0, 80, 10},            // edges below zero
        {{0, 131070}, 65535, 131070, 65535},
    };
    for (const Case& c : cases) {
        const AxisSpan s = SpanOf(Ordered(c.scanned), c.c);
        EXPECT_EQ(s.span, c.span) << c.scanned.lo << ".." << c.scanned.hi << " c " << c.c;
        EXPECT_EQ(s.centre, c.centre) << c.scanned.lo << ".." << c.scanned.hi << " c " << c.c;
    }
}

TEST(ZoomArithmeticTest, SquareViewTakesTheWiderSpanAndA25Margin) {
    const auto v = SquareView({2100, 1950}, {200, 2000});
    EXPECT_EQ(v[0], (AxisLimits{875, 3025}));
    EXPECT_EQ(v[1], (AxisLimits{925, 3075}));
    const auto odd = SquareView({0, 7}, {3, 100});  // h = 3 / 2 = 1
    EXPECT_EQ(odd[0], (AxisLimits{-19, 33}));
    EXPECT_EQ(odd[1], (AxisLimits{74, 126}));
}

TEST(ZoomArithmeticTest, RgbChartRangeFromTheHistory) {
    struct Case {
        std::vector<double> values;
        AxisLimits range;
    };
    const Case cases[] = {
        {{0, 0, 0}, {0, 15}},
        {{100, 4000, 2000}, {85, 4015}},
        {{4095.9, 10.7}, {0, 4110}},      // extremes truncated; the low end stops at 0
        {{5000, 6000}, {4081, 6015}},     // the smallest starts at 4096
        {{65535, 65535}, {4081, 65550}},
    };
    for (const Case& c : cases) EXPECT_EQ(RgbChartRange(c.values), c.range) << c.values[0];
}

class SignalGraphsTest : public ::testing::Test {
protected:
    void SetRows(std::initializer_list<Row> rows) {
        app.link.ctt.CttValues = {};
        int r = 0;
        for (const Row& w : rows) app.link.ctt.CttValues[static_cast<std::size_t>(r++)] = w;
    }
    void Frame(Word source, Word mode, Word x, Word y, Word intensity) {
        app.DATAP->selectSource->SetValue(source);
        app.link.settings[Calcmode] = mode;
        app.link.live.X = x;
        app.link.live.Y = y;
        app.link.live.Int = intensity;
        UpdateSignalGraphs(app);
    }
    static std::pair<QCPRange, QCPRange> Ranges(const Graph* g) {
        return {g->axisRange(Axis::X), g->axisRange(Axis::Y)};
    }

    QTemporaryDir dir;
    ScriptedPopups popups;
    App app{popups, dir.path()};
};

TEST_F(SignalGraphsTest, SmallPairGraphZoomsSquareAroundTaughtRowsAndThePoint) {
    struct Case {
        const char* what;
        Word mode;
        std::initializer_list<Row> rows;
        Word x, y;
        QCPRange xRange, yRange;
    };
    const Row row{1000, 2000, 100, 300, 5};
    const Case cases[] = {
        {"no taught row", 0, {}, 5000, 3000, {-25, 10025}, {-25, 10025}},
        {"point right of every circle", 0, {row}, 3000, 2000, {875, 3025}, {925, 3075}},
        {"rows with both values <= 10 ignored", 0, {{10, 10, 5000, 5000, 0}, row}, 1000, 2000,
         {875, 1125}, {1875, 2125}},
        {"radius CTO in mode 1", 1, {row}, 1000, 2000, {875, 1125}, {1875, 2125}},
        {"radius TOL in mode 2", 2, {row}, 1000, 2000, {675, 1325}, {1675, 2325}},
        {"radius TOL in mode 3", 3, {row}, 1000, 2000, {675, 1325}, {1675, 2325}},
        {"either value above 10 counts", 0, {{11, 0, 0, 0, 0}}, 11, 0, {-14, 36}, {-25, 25}},
        {"largest words", 2, {{65535, 65535, 65535, 65535, 65535}}, 65535, 65535,
         {-25, 131095}, {-25, 131095}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetRows(c.rows);
        Frame(3, c.mode, c.x, c.y, 777);
        EXPECT_EQ(Ranges(app.DATAP->pairGraphSmall), std::make_pair(c.xRange, c.yRange));
        EXPECT_EQ(app.DATAP->pairGraphSmall->cursorPosition(1), QPointF(c.x, c.y));
        EXPECT_EQ(app.DATAP->bandGraph->cursorPosition(1), QPointF(777, 50));
    }
}

TEST_F(SignalGraphsTest, EachSourceDrivesOnlyItsOwnView) {
    // Frame k of the histories: (k, 1000 + k, 2000 + k).
    for (int k = 0; k < kHistoryFrames; ++k)
        for (int v = 0; v < 3; ++v) {
            app.live.RgbHistory[static_cast<std::size_t>(3 * k + v)] = 1000.0 * v + k;
            app.live.IntensityBandHistory[static_cast<std::size_t>(3 * k + v)] = 5000.0 + 1000.0 * v + k;
        }
    QList<double> expected[3];
    for (int v = 0; v < 3; ++v)
        for (int k = 0; k < kHistoryFrames; ++k) expected[v].append(1000.0 * v + k);

    DataPanel& d = *app.DATAP;
    const auto largeAxes = Ranges(d.pairGraphLarge);
    const auto smallAxes = Ranges(d.pairGraphSmall);
    struct Seen {
        qint64 rgbSamples, intensitySamples;
        std::optional<QPointF> large, small, band;
    };
    const auto seen = [&d] {
        return Seen{d.rgbStrip->sampleCount(), d.intensityStrip->sampleCount(),
                    d.pairGraphLarge->cursorPosition(1), d.pairGraphSmall->cursorPosition(1),
                    d.bandGraph->cursorPosition(1)};
    };
    const Seen before = seen();

    Frame(0, 0, 100, 200, 300);
    Frame(0, 0, 100, 200, 300);  // exactly the last 100 frames: nothing of the first call stays
    Seen now = seen();
    EXPECT_EQ(now.rgbSamples, before.rgbSamples + 2 * kHistoryFrames);
    EXPECT_EQ(d.rgbStrip->PointsPerScreen(), 101);
    for (int t = 1; t <= 3; ++t) EXPECT_EQ(d.rgbStrip->traceValues(t), expected[t - 1]);
    EXPECT_EQ(now.intensitySamples, before.intensitySamples);
    EXPECT_EQ(now.large, before.large);

    Frame(1, 0, 100, 200, 300);
    now = seen();
    EXPECT_EQ(now.large, QPointF(100, 200));
    EXPECT_EQ(Ranges(d.pairGraphLarge), largeAxes);  // only the cursor moves
    EXPECT_EQ(Ranges(d.pairGraphSmall), smallAxes);
    EXPECT_EQ(now.small, before.small);
    EXPECT_EQ(now.intensitySamples, before.intensitySamples);

    Frame(2, 0, 101, 201, 301);
    now = seen();
    EXPECT_EQ(now.intensitySamples, before.intensitySamples + kHistoryFrames);
    EXPECT_EQ(d.intensityStrip->PointsPerScreen(), 101);
    EXPECT_EQ(d.intensityStrip->traceValues(2).last(), 6099.0);  // upper band limit, newest
    EXPECT_EQ(now.large, QPointF(100, 200));
    EXPECT_EQ(now.small, before.small);

    Frame(3, 0, 102, 202, 302);
    now = seen();
    EXPECT_EQ(now.small, QPointF(102, 202));
    EXPECT_EQ(now.band, QPointF(302, 50));
    EXPECT_EQ(now.rgbSamples, before.rgbSamples + 2 * kHistoryFrames);
    EXPECT_EQ(now.intensitySamples, before.intensitySamples + kHistoryFrames);

    Frame(7, 0, 103, 203, 303);  // no such view: nothing moves
    const Seen after = seen();
    EXPECT_EQ(after.small, now.small);
    EXPECT_EQ(after.large, now.large);
    EXPECT_EQ(after.rgbSamples, now.rgbSamples);
}

TEST_F(SignalGraphsTest, SideViewsFollowEveryFrameIn3DModesEvenWhenHidden) {
    SidesViewPanel& s = *app.P3SIDESVIEW;
    s.hide();
    SetRows({{1000, 2000, 3000, 100, 0}});

    Frame(0, 0, 1000, 2000, 3000);  // 2-D mode: the side views are left alone
    EXPECT_EQ(s.SideRgbChart->sampleCount(), 0);
    EXPECT_EQ(s.SideXY->cursorPosition(1), QPointF(0, 0));

    for (Word source : {0, 1, 2, 3}) {
        for (Word mode : {2, 3}) {
            SCOPED_TRACE(testing::Message() << "SOURCE " << source << " mode " << mode);
            const qint64 samples = s.SideRgbChart->sampleCount();
            Frame(source, mode, 1000, 2000, 3000);
            EXPECT_EQ(s.SideRgbChart->sampleCount(), samples + kHistoryFrames);
            EXPECT_EQ(s.SideRgbChart->PointsPerScreen(), 101);
            EXPECT_EQ(s.SideRgbChart->axisRange(Axis::Y), QCPRange(0, 15));  // history all zero
            EXPECT_EQ(Ranges(s.SideXY), std::make_pair(QCPRange(875, 1125), QCPRange(1875, 2125)));
            EXPECT_EQ(Ranges(s.SideXZ), std::make_pair(QCPRange(875, 1125), QCPRange(2875, 3125)));
            EXPECT_EQ(Ranges(s.SideYZ), std::make_pair(QCPRange(1875, 2125), QCPRange(2875, 3125)));
            EXPECT_EQ(s.SideXY->cursorPosition(1), QPointF(1000, 2000));
            EXPECT_EQ(s.SideXZ->cursorPosition(1), QPointF(1000, 3000));
            EXPECT_EQ(s.SideYZ->cursorPosition(1), QPointF(2000, 3000));
        }
    }
    EXPECT_FALSE(s.isVisible());

    // A point above the intensity extent widens both side views that show intensity.
    Frame(0, 2, 1000, 2000, 4000);
    // Intensity 2900..4000: span 1100, centre 3450; both views 1100 + 50 wide.
    EXPECT_EQ(Ranges(s.SideXZ), std::make_pair(QCPRange(425, 1575), QCPRange(2875, 4025)));
    EXPECT_EQ(Ranges(s.SideXY), std::make_pair(QCPRange(875, 1125), QCPRange(1875, 2125)));
}

// The strip charts are drawn at most once per screen refresh, not on every frame; after a burst
// of frames the refresh that follows the last one shows that frame, on the data panel and in
// the side views alike.
TEST_F(SignalGraphsTest, StripChartsShowTheLastFrameOfABurstAfterOneRefresh) {
    app.DATAP->window()->show();  // the main window that holds the data panel
    app.DATAP->show();
    app.DATAP->rgbStripPlot->show();  // the view of SOURCE 0
    app.P3SIDESVIEW->show();
    QCustomPlot* plots[] = {app.DATAP->rgbStripPlot, app.P3SIDESVIEW->SideRgbChart->plot()};
    QueuedReplot* replots[2];
    for (int i = 0; i < 2; ++i) {
        replots[i] = plots[i]->findChild<QueuedReplot*>();
        ASSERT_NE(replots[i], nullptr);
    }
    const auto drawn = [&] { return !replots[0]->pending() && !replots[1]->pending(); };
    // Frame k: red at 1000 + 100 * k all over the window, green and blue at 3000.
    for (int k = 0; k < 6; ++k) {
        for (std::size_t i = 0; i < app.live.RgbHistory.size(); ++i)
            app.live.RgbHistory[i] = i % 3 == 0 ? 1000.0 + 100.0 * k : 3000.0;
        Frame(0, 2, 1000, 2000, 3000);
        QCoreApplication::processEvents();
    }
    for (QCustomPlot* plot : plots) EXPECT_TRUE(plot->isVisible());
    ASSERT_TRUE(QTest::qWaitFor(drawn));
    // The plots' own buffers hold the last frame (grabbing a plot paints what they hold).
    for (QCustomPlot* plot : plots) {
        SCOPED_TRACE(plot->accessibleName().toStdString());
        EXPECT_TRUE(plottest::RedNear(*plot, 50, 1500));
        EXPECT_FALSE(plottest::RedNear(*plot, 50, 1400));
    }
}

}  // namespace
}  // namespace varnek
