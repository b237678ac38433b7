// The history plot as the operator meets it: the outline drawn with a break where the file
// has a gap, the wheel and a drag moving the time axis only (every rect alike), Shift and a
// drag selecting a time range, and the picture written without a window.
#include "toolkit/HistoryPlot.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>

namespace varnek {
namespace {

// 2013-05-03 14:00:00 on the plain calendar.
constexpr RecordTime kStart = 1367589600;

// Two runs of one line a second, 60 lines each, an hour apart. Red alternates 1000/1010 and
// Int 500/520 line by line, so every stretch of either run has the same value extent.
QByteArray TwoRuns() {
    QByteArray bytes = "DATE\tTIME\tRED\tGREEN\tBLUE\tX s\tY i\tINT M\tCOLOR\tdelta C\tTEMP\t\r\n";
    for (int run = 0; run < 2; ++run)
        for (int i = 0; i < 60; ++i) {
            const int minute = run * 60;
            bytes += QStringLiteral("05-03-2013\t%1:%2:%3\t%4\t2000\t300\t3000\t2900\t%5\t%6\t-3\t35\r\n")
                         .arg(14 + minute / 60)
                         .arg(minute % 60, 2, 10, QLatin1Char('0'))
                         .arg(i, 2, 10, QLatin1Char('0'))
                         .arg(i % 2 ? 1010 : 1000)
                         .arg(i % 2 ? 520 : 500)
                         .arg(run + 1)
                         .toLatin1();
        }
    return bytes;
}

class HistoryPlotTest : public ::testing::Test {
protected:
    void SetUp() override {
        const QByteArray bytes = TwoRuns();
        history.Feed(bytes.constData(), std::size_t(bytes.size()));
        history.Finish();
        ASSERT_EQ(history.size(), 120u);
        plot.resize(900, 700);
        plot.setNotAntialiasedElements(QCP::aeAll);  // pure pen colours on the screen
        plot.SetHistory(&history);
        plot.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&plot));
        plot.replot(QCustomPlot::rpImmediateRefresh);
    }

    QCPAxis* time(HistoryGroup g) { return plot.rect(g)->axis(QCPAxis::atBottom); }
    QCPAxis* value(HistoryGroup g) { return plot.rect(g)->axis(QCPAxis::atLeft); }
    // Whether the column of pixels at time `t` in the rect of `s` holds the colour of `s`.
    bool DrawnAt(RecordSignal s, double t) {
        const QImage shown = plot.grab().toImage();
        QCPAxisRect* r = plot.rect(GroupOf(s));
        const int x = qRound(r->axis(QCPAxis::atBottom)->coordToPixel(t));
        const QColor colour = plot.graphOf(s)->pen().color();
        for (int y = r->top(); y <= r->bottom(); ++y)
            if (shown.pixelColor(x, y) == colour) return true;
        return false;
    }
    void Mouse(QEvent::Type type, QPoint at, Qt::MouseButtons buttons,
               Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QMouseEvent e(type, at, plot.mapToGlobal(at),
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, modifiers);
        QApplication::sendEvent(&plot, &e);
    }
    void Drag(QPoint from, QPoint to, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        Mouse(QEvent::MouseButtonPress, from, Qt::LeftButton, modifiers);
        Mouse(QEvent::MouseMove, (from + to) / 2, Qt::LeftButton, modifiers);
        Mouse(QEvent::MouseMove, to, Qt::LeftButton, modifiers);
        Mouse(QEvent::MouseButtonRelease, to, Qt::NoButton, modifiers);
        plot.replot(QCustomPlot::rpImmediateRefresh);
    }
    QPoint InRect(HistoryGroup g, double xFraction) {
        const QRect r = plot.rect(g)->rect();
        return {r.left() + int(r.width() * xFraction), r.center().y()};
    }

    RecordHistory history;
    HistoryPlot plot;
};

TEST_F(HistoryPlotTest, OutlineIsBrokenAtTheGapAndDrawnOnBothSides) {
    // The red graph: the lines of both runs, and a NaN between them.
    const QCPGraphDataContainer& red = *plot.graphOf(RecordSignal::Red)->data();
    int breaks = 0;
    for (auto p = red.constBegin(); p != red.constEnd(); ++p) {
        if (!std::isnan(p->value)) continue;
        ++breaks;
        EXPECT_GT(p->key, double(kStart + 59));
        EXPECT_LT(p->key, double(kStart + 3600));
    }
    EXPECT_EQ(breaks, 1);
    // On the screen: drawn within each run, nothing across the hour between them.
    EXPECT_TRUE(DrawnAt(RecordSignal::Red, kStart + 30.3));
    EXPECT_TRUE(DrawnAt(RecordSignal::Red, kStart + 3630.3));
    EXPECT_FALSE(DrawnAt(RecordSignal::Red, kStart + 1800));
    EXPECT_FALSE(DrawnAt(RecordSignal::Int, kStart + 1800));
    EXPECT_TRUE(DrawnAt(RecordSignal::Int, kStart + 30.3));
}

TEST_F(HistoryPlotTest, WheelAndDragMoveTheTimeAxisOnlyAndEveryRectAlike) {
    const QCPRange all = plot.timeRange();
    const QCPRange redValues = value(HistoryGroup::Rgb)->range();
    const QCPRange intValues = value(HistoryGroup::Int)->range();

    // Wheel up over the INT rect: zoomed in around the mouse.
    const QPoint at = InRect(HistoryGroup::Int, 0.25);
    const double under = time(HistoryGroup::Int)->pixelToCoord(at.x());
    QWheelEvent wheel(at, plot.mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&plot, &wheel);
    plot.replot(QCustomPlot::rpImmediateRefresh);
    const QCPRange zoomed = plot.timeRange();
    EXPECT_LT(zoomed.size(), all.size() * 0.95);
    EXPECT_NEAR(time(HistoryGroup::Int)->pixelToCoord(at.x()), under, all.size() / 500);
    for (int g = 0; g < kHistoryGroupCount; ++g) {
        EXPECT_EQ(time(HistoryGroup(g))->range(), zoomed) << g;
    }
    // The values in view have the same extent as before, so the value axes stay.
    EXPECT_EQ(value(HistoryGroup::Rgb)->range(), redValues);
    EXPECT_EQ(value(HistoryGroup::Int)->range(), intValues);

    // A drag to the right over the R G B rect: earlier times come into view, same span.
    Drag(InRect(HistoryGroup::Rgb, 0.5), InRect(HistoryGroup::Rgb, 0.7));
    const QCPRange panned = plot.timeRange();
    EXPECT_NEAR(panned.size(), zoomed.size(), 1e-6 * zoomed.size());
    EXPECT_LT(panned.lower, zoomed.lower - zoomed.size() * 0.1);
    for (int g = 0; g < kHistoryGroupCount; ++g) EXPECT_EQ(time(HistoryGroup(g))->range(), panned);
    EXPECT_EQ(value(HistoryGroup::Rgb)->range(), redValues);
    EXPECT_EQ(value(HistoryGroup::Int)->range(), intValues);

    // Wheeled far in, the view stops at 20 s (the times are whole seconds), in every rect.
    for (int i = 0; i < 40; ++i) QApplication::sendEvent(&plot, &wheel);
    plot.replot(QCustomPlot::rpImmediateRefresh);
    EXPECT_NEAR(plot.timeRange().size(), 20, 1e-6);
    for (int g = 0; g < kHistoryGroupCount; ++g)
        EXPECT_EQ(time(HistoryGroup(g))->range(), plot.timeRange()) << g;
}

TEST_F(HistoryPlotTest, ShiftDragSelectsATimeRangeAndShiftClickClearsIt) {
    QSignalSpy selected(&plot, &HistoryPlot::rangeSelected);
    QSignalSpy cleared(&plot, &HistoryPlot::selectionCleared);
    const QCPRange view = plot.timeRange();
    const QPoint from = InRect(HistoryGroup::XY, 0.2), to = InRect(HistoryGroup::Temp, 0.6);
    const double t0 = time(HistoryGroup::XY)->pixelToCoord(from.x());
    const double t1 = time(HistoryGroup::XY)->pixelToCoord(to.x());
    Drag(from, to, Qt::ShiftModifier);

    EXPECT_EQ(plot.timeRange(), view);  // no pan
    ASSERT_EQ(selected.count(), 1);
    EXPECT_DOUBLE_EQ(selected[0][0].toDouble(), t0);
    EXPECT_DOUBLE_EQ(selected[0][1].toDouble(), t1);
    ASSERT_TRUE(plot.hasSelection());
    EXPECT_EQ(plot.selection(), QCPRange(t0, t1));
    // The band: shaded in every rect between the two times, not outside.
    const QImage shown = plot.grab().toImage();
    const QRect cno = plot.rect(HistoryGroup::ColorNo)->rect();
    const int inside = (from.x() + to.x()) / 2, outside = to.x() + 20;
    const int y = cno.top() + 3;  // above the C-No steps
    EXPECT_NE(shown.pixelColor(inside, y), shown.pixelColor(outside, y));

    Drag(to, to, Qt::ShiftModifier);
    EXPECT_EQ(cleared.count(), 1);
    EXPECT_FALSE(plot.hasSelection());
    EXPECT_EQ(selected.count(), 1);
}

TEST_F(HistoryPlotTest, HiddenGroupsGiveTheirRoomToTheOthers) {
    const int intHeight = plot.rect(HistoryGroup::Int)->rect().height();
    for (HistoryGroup g : {HistoryGroup::Rgb, HistoryGroup::XY, HistoryGroup::Temp,
                           HistoryGroup::ColorNo, HistoryGroup::DeltaC})
        plot.SetGroupVisible(g, false);
    plot.replot(QCustomPlot::rpImmediateRefresh);
    EXPECT_GT(plot.rect(HistoryGroup::Int)->rect().height(), 4 * intHeight);
    EXPECT_TRUE(plot.graphOf(RecordSignal::Red)->data()->isEmpty());
    EXPECT_FALSE(plot.graphOf(RecordSignal::Int)->data()->isEmpty());
}

TEST(HistoryPicture, WrittenWithoutAWindowAtTheAskedSizeOrTheFaultSaid) {
    RecordHistory h;
    const QByteArray bytes = TwoRuns();
    h.Feed(bytes.constData(), std::size_t(bytes.size()));
    h.Finish();
    QTemporaryDir dir;
    QString error;
    ASSERT_TRUE(RenderHistoryPicture(h, kStart, kStart + 3700, AllRecordSignals(), {640, 480},
                                     dir.filePath("h.png"), &error))
        << error.toStdString();
    EXPECT_EQ(QImage(dir.filePath("h.png"), "PNG").size(), QSize(640, 480));
    ASSERT_TRUE(RenderHistoryPicture(h, kStart, kStart + 3700, AllRecordSignals(), {640, 480},
                                     dir.filePath("h.pdf"), &error));
    QFile pdf(dir.filePath("h.pdf"));
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    EXPECT_TRUE(pdf.read(5) == "%PDF-");
    EXPECT_FALSE(RenderHistoryPicture(h, kStart, kStart + 3700, AllRecordSignals(), {640, 480},
                                      dir.filePath("no/such/dir/h.png"), &error));
    EXPECT_FALSE(error.isEmpty());
}

}  // namespace
}  // namespace varnek
