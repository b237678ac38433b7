// Rules held against the whole program and the simulated sensor: Go drawing the teach-table
// figures before its first frame, intensity band limits kept as signed 16-bit words, every word
// of a row echo compared during Send, the identification over TCP waiting its own time-out,
// and the trace window keeping the newest lines in their order when it overflows.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <functional>
#include <vector>

#include "AppHarness.h"
#include "app/MainPanel.h"
#include "app/acquisition/Acquisition.h"
#include "app/display/DataPanel.h"
#include "app/settings/SettingsPanel.h"
#include "app/settings/TeachTablePanel.h"
#include "app/trace/TraceWindow.h"
#include "core/SensorExchanges.h"
#include "toolkit/Graph.h"
#include "toolkit/ValueRing.h"
#include "toolkit/WordSpin.h"
#include "toolkit/WordTable.h"

namespace varnek::apptest {
namespace {

// Runs `look` from the pause after the first live frame, then ends the loop.
class FirstFrame : public LiveFrameProbe {
public:
    void FrameShown(double) override {
        if (++frames == 1) QTimer::singleShot(0, look);
    }
    int frames = 0;
    std::function<void()> look;
};

class LivePinsTest : public ::testing::Test {
protected:
    void SetUp() override {
        h.Start(Line::Tcp);
        ASSERT_EQ(h.app->link.LinkOk(), 1);
        h.app->live.probe = &probe;
        QWidget* main = h.app->MAINP.get();
        main->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(main));
    }
    void TearDown() override { h.app->live.probe = nullptr; }

    // Presses F11, runs `look` after the first frame and returns when the loop has ended.
    void GoAndLookAtTheFirstFrame(std::function<void()> look) {
        probe.frames = 0;
        probe.look = [this, look] {
            look();
            QTest::mouseClick(h.app->MAINP->buttonStop, Qt::LeftButton);
        };
        QPushButton* go = h.app->MAINP->buttonGo;
        QSignalSpy clicked(go, &QPushButton::clicked);
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus != nullptr ? focus : h.app->MAINP.get(), Qt::Key_F11);
        ASSERT_TRUE(clicked.count() > 0 || clicked.wait(5000));
        ASSERT_GE(probe.frames, 1);
    }

    AppHarness h;
    FirstFrame probe;
};

std::vector<QRectF> Arcs(const Graph* g) {
    std::vector<QRectF> boxes;
    for (int plot : g->plotHandles())
        if (g->plotKind(plot) == Graph::PlotKind::Arc) boxes.push_back(g->plotBounds(plot));
    return boxes;
}

std::vector<QRectF> Rectangles(const Graph* g) {
    std::vector<QRectF> boxes;
    for (int plot : g->plotHandles())
        if (g->plotKind(plot) == Graph::PlotKind::Rectangle) boxes.push_back(g->plotBounds(plot));
    return boxes;
}

bool Contains(const std::vector<QRectF>& boxes, const QRectF& box) {
    return std::find(boxes.begin(), boxes.end(), box) != boxes.end();
}

// A teach-table row changed in the grid is drawn by Go before the first frame: its circle on
// the small pair graph, its band on the intensity band graph.
TEST_F(LivePinsTest, GoDrawsTheTeachTableFiguresBeforeTheFirstFrame) {
    Commit(h.app->PARAP->calcmode, 0);
    TeachTablePanel& t = *h.app->TTP;
    Commit(t.editNo, 3);
    // Row 3 (grid row 4): X 1000, Y 2000, CTO 50, INT 1500, ITO 100.
    const Word row[5] = {1000, 2000, 50, 1500, 100};
    for (int column = 1; column <= 5; ++column) EditCell(t.gridCtt, column, 4, row[column - 1]);
    const QRectF circle(QPointF(950, 1950), QPointF(1050, 2050));
    const QRectF band(QPointF(1400, 0), QPointF(1600, 100));
    ASSERT_FALSE(Contains(Arcs(h.app->DATAP->pairGraphSmall), circle));
    ASSERT_FALSE(Contains(Rectangles(h.app->DATAP->bandGraph), band));

    std::vector<QRectF> arcs, rectangles;
    GoAndLookAtTheFirstFrame([&] {
        arcs = Arcs(h.app->DATAP->pairGraphSmall);
        rectangles = Rectangles(h.app->DATAP->bandGraph);
    });
    EXPECT_TRUE(Contains(arcs, circle));
    EXPECT_EQ(arcs.size(), std::size_t{3 * kCttRows});  // the thick circle of every row
    EXPECT_EQ(rectangles, std::vector<QRectF>{band});
}

// The limits of the selected row's band are held as signed 16-bit words: a sum above 32767
// comes out negative and is not clamped to 4095, a difference above 32767 becomes 0.
TEST_F(LivePinsTest, BandLimitsAboveSignedRangeAreHeldAsSigned16Bit) {
    struct Case {
        Word calcmode, centre, tolerance;
        double upper, lower;
    } const cases[] = {
        {0, 30000, 5000, 35000 - 65536, 25000},     // columns 4 and 5
        {1, 40000, 100, 40100 - 65536, 0},
        {2, 32767, 1, 32768 - 65536, 32766},        // columns 3 and 4
        {3, 65535, 65535, 131070 - 131072, 0},
    };
    TeachTablePanel& t = *h.app->TTP;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.calcmode);
        Commit(h.app->PARAP->calcmode, c.calcmode);
        Commit(t.editNo, 6);
        const int column = c.calcmode < 2 ? 4 : 3;
        EditCell(t.gridCtt, column, 7, c.centre);
        EditCell(t.gridCtt, column + 1, 7, c.tolerance);
        double upper = 0, lower = 0;
        GoAndLookAtTheFirstFrame([&] {
            upper = h.app->live.IntensityBandHistory[298];
            lower = h.app->live.IntensityBandHistory[299];
        });
        EXPECT_EQ(upper, c.upper);
        EXPECT_EQ(lower, c.lower);
    }
}

// A row echo that differs from the row sent in any one word, the group word included, ends
// the Send in "TIMEOUT" after that row.
TEST(LivePins, RowEchoIsComparedInAllItsWordsDuringSend) {
    const struct {
        const char* name;
        int word;
    } words[] = {{"command", 1}, {"row index", 2}, {"first value", 3},
                 {"fifth value", 7}, {"group", 8}};
    for (const auto& w : words) {
        SCOPED_TRACE(w.name);
        AppHarness h;
        h.Start(Line::Tcp);
        ASSERT_EQ(h.app->link.LinkOk(), 1);
        h.model.clearReceived();
        h.model.scheduleFault(CmdSendRow, 5, {sim::FaultKind::AlterWord, w.word, 0x0100});
        QTest::mouseClick(h.app->MAINP->buttonSend, Qt::LeftButton);
        EXPECT_EQ(h.commands(), QList<Word>{CmdSendHeader} + Repeat(CmdSendRow, 5));
        EXPECT_TRUE(h.InFailureState());
    }
}

// The sensor answers the identification after 4 s: beyond the 3.0 s of every other answer,
// within the 5.0 s that the identification over TCP waits.
TEST(LivePins, IdentificationOverTcpWaitsItsOwnTimeOut) {
    AppHarness h;
    h.app->transport.answerTimeout = Seconds(timeouts::kAnswer);
    h.app->transport.identifyTcpTimeout = Seconds(timeouts::kIdentifyTcp);
    h.model.setIdText("VARNEK CS-1 SN 0815");
    h.model.setFaultForCommand(CmdGetId, {sim::FaultKind::Delay, 4000});
    h.Start(Line::Tcp);
    EXPECT_EQ(h.app->link.LinkOk(), 1);
    EXPECT_TRUE(h.StatusIs(QStringLiteral("VARNEK CS-1 SN 0815")));
    EXPECT_EQ(h.commands(), QList<Word>({CmdTrigRec, CmdGetId, CmdGetHeader}) + Repeat(CmdGetRow, 15));
}

// After an overflow the list holds the newest 10,000 lines, oldest first and none twice,
// whether the overflow happened among the collected reports, in the list, or in both.
TEST(LivePins, TraceWindowKeepsTheNewestLinesInOrderAfterAnOverflow) {
    const int max = TraceWindow::kMaxLines;
    const struct {
        const char* name;
        int inList;     // lines added to the list first
        int collected;  // then collected in one batch
    } cases[] = {
        {"collected beyond the capacity", 0, max + 5},
        {"list full, a few more", max - 3, 10},
        {"both", 7, max + 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppHarness h;
        TraceWindow& trace = *h.app->TRACEW;
        TraceEvent e;
        int n = 0;
        for (int i = 0; i < c.inList; ++i) {
            e.command = static_cast<Word>(n++);
            trace.Trace(e);
        }
        trace.AppendPending();
        for (int i = 0; i < c.collected; ++i) {
            e.command = static_cast<Word>(n++);
            trace.Trace(e);
        }
        trace.AppendPending();
        ASSERT_EQ(trace.model->rowCount(), max);
        int wrong = 0;
        for (int row = 0; row < max; ++row)
            wrong += trace.model->event(row).command != static_cast<Word>(n - max + row);
        EXPECT_EQ(wrong, 0);
        EXPECT_EQ(trace.model->event(0).command, static_cast<Word>(n - max));
    }
}

}  // namespace
}  // namespace varnek::apptest
