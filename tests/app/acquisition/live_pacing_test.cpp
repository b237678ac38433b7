// Live mode sets its displays at most once per screen refresh: every paint shows one frame on
// all the displays of the data panel, the shown frame is never older than a refresh, and
// when the loop ends the last frame is on screen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <array>
#include <chrono>
#include <utility>
#include <vector>

#include "../../toolkit/EventTime.h"
#include "../../toolkit/PaintSpy.h"
#include "AppHarness.h"
#include "app/MainPanel.h"
#include "app/acquisition/Acquisition.h"
#include "app/display/DataPanel.h"
#include "core/Events.h"
#include "toolkit/ColourBar.h"
#include "toolkit/ElidedText.h"
#include "toolkit/Led.h"
#include "toolkit/ValueRing.h"

namespace varnek::apptest {
namespace {

// What the data panel shows of one frame: the numbers of the displays in view as drawn (those of
// another view are set when they are shown), the TRIG lamp and the colour patch.
struct Shown {
    QStringList numbers;
    bool trig = false;
    Rgb patch = 0;
    bool operator==(const Shown&) const = default;
};

std::array<const QLineEdit*, 9> Numbers(const DataPanel& d) {
    return {d.dispRed, d.dispGreen, d.dispBlue, d.dispX, d.dispY, d.dispInt, d.dispColorNo, d.dispDeltaC, d.dispTemp};
}

Shown ShownOn(const DataPanel& d) {
    Shown s;
    for (const QLineEdit* e : Numbers(d)) s.numbers.append(e->isVisible() ? ShownText(e) : QString());
    s.trig = d.ledTrig->IsOn();
    s.patch = d.PatchColour();
    return s;
}

// The whole frame, every number.
Shown FrameOf(const App& app) {
    const LiveData& l = app.link.live;
    Shown s;
    for (int v : {int(l.Red), int(l.Green), int(l.Blue), int(l.X), int(l.Y), int(l.Int),
                  int(l.ColorNo), int(l.DeltaC), int(l.Temp)})
        s.numbers.append(QString::number(v));
    s.trig = l.TriggerState != 0;
    s.patch = app.live.CurrentColour;
    return s;
}

// Whether the panel shows `frame` now, on the displays in view.
bool ShowsFrame(const DataPanel& d, Shown frame) {
    const auto numbers = Numbers(d);
    for (std::size_t i = 0; i < numbers.size(); ++i)
        if (!numbers[i]->isVisible()) frame.numbers[static_cast<qsizetype>(i)].clear();
    return ShownOn(d) == frame;
}

// Records every frame with its time, checks at each frame how old the shown frame is, and
// clicks Stop after `stopAt` frames.
class PacingProbe : public LiveFrameProbe {
public:
    explicit PacingProbe(App& app) : app_(app) {}
    void FrameShown(double) override {
        frames.push_back(FrameOf(app_));
        times.push_back(Timer());
        const int j = static_cast<int>(frames.size()) - 1;
        // Everything that was due by the end of the pause before this frame has been set. The
        // pause lasts at least 10 ms after the frame before; a frame is due at most a refresh
        // (16 ms, 2 ms for rounding and timer slack) after it was written.
        if (j >= 1) {
            int due = -1;
            for (int i = 0; i < j; ++i)
                if (times[static_cast<std::size_t>(i)] + 0.018 <= times[static_cast<std::size_t>(j - 1)] + 0.010) due = i;
            if (due >= 0 && NewestShown(j) < due) ++stale;
        }
        if (j + 1 == stopAt)
            QTimer::singleShot(0, [this] { QTest::mouseClick(app_.MAINP->buttonStop, Qt::LeftButton); });
        if (j + 1 == nextViewAt)  // the operator picks the next SOURCE view
            QTimer::singleShot(0, [this] { QTest::keyClick(app_.DATAP->selectSource, Qt::Key_Down); });
    }
    // The newest frame before `before` that the panel shows now, -1 when none.
    int NewestShown(int before) const {
        for (int i = before - 1; i >= 0; --i)
            if (ShowsFrame(*app_.DATAP, frames[static_cast<std::size_t>(i)])) return i;
        return -1;
    }
    std::vector<Shown> frames;
    std::vector<double> times;
    int stale = 0;
    int stopAt = 60;
    int nextViewAt = -1;

private:
    App& app_;
};

// A live run over TCP against a simulated sensor whose frames all differ (noise 8), watched by
// the probe.
class LivePacingTest : public ::testing::Test {
protected:
    void Start() {
        h.app->live.probe = &probe;
        h.Start(Line::Tcp);
        ASSERT_EQ(h.app->link.LinkOk(), 1);
        h.model.setNoise(8);  // every frame differs from the one before
    }
    void TearDown() override { h.app->live.probe = nullptr; }

    AppHarness h;
    PacingProbe probe{*h.app};
};

TEST_F(LivePacingTest, EveryPaintShowsOneFrameAndTheLastIsShownWhenTheLoopEnds) {
    ASSERT_NO_FATAL_FAILURE(Start());
    DataPanel& d = *h.app->DATAP;
    h.app->MAINP->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(h.app->MAINP.get()));

    // At every paint of a display of the data panel: what the panel shows, and whether it is
    // one whole frame.
    int paints = 0, mixed = 0;
    QString firstMix;
    const auto onPaint = [&] {
        ++paints;
        bool whole = false;
        for (const Shown& f : probe.frames) whole = whole || ShowsFrame(d, f);
        if (!whole && !probe.frames.empty() && mixed++ == 0)
            firstMix = ShownOn(d).numbers.join(QLatin1Char(' ')) + QStringLiteral(" after frame %1").arg(probe.frames.size());
    };
    const painttest::PaintSpy spy({d.dispRed, d.dispGreen, d.dispBlue, d.dispX, d.dispY, d.dispInt,
                                   d.dispColorNo, d.dispDeltaC, d.dispTemp, d.ledTrig, d.colourPatch},
                                  onPaint);

    QSignalSpy clicked(h.app->MAINP->buttonGo, &QPushButton::clicked);
    QTest::keyClick(h.app->MAINP.get(), Qt::Key_F11);
    ASSERT_TRUE(clicked.count() > 0 || clicked.wait(10000));

    ASSERT_EQ(static_cast<int>(probe.frames.size()), probe.stopAt);
    EXPECT_GT(paints, 0);
    EXPECT_EQ(mixed, 0) << firstMix.toStdString();
    EXPECT_EQ(probe.stale, 0);
    // The loop has returned: the last frame is set, without waiting for the next refresh, on
    // the displays of the other views too.
    EXPECT_TRUE(ShowsFrame(d, probe.frames.back()));
    const LiveData& last = h.app->link.live;
    const std::array<int, 9> values = {last.Red, last.Green, last.Blue, last.X, last.Y, last.Int,
                                       last.ColorNo, last.DeltaC, last.Temp};
    for (std::size_t i = 0; i < values.size(); ++i)
        EXPECT_EQ(Numbers(d)[i]->text(), QString::number(values[i])) << "display " << i;
}

// The operator picks another SOURCE view while the loop runs: the numbers that appear (X, Y,
// INT, out of sight until then) show the newest frame from their first paint, beside the others.
TEST_F(LivePacingTest, NumbersOfAViewPickedDuringTheLoopShowTheNewestFrameFromTheirFirstPaint) {
    probe.stopAt = 50;
    probe.nextViewAt = 20;
    ASSERT_NO_FATAL_FAILURE(Start());
    DataPanel& d = *h.app->DATAP;
    ASSERT_EQ(d.selectSource->GetValue(), 0);
    ASSERT_FALSE(d.dispX->isVisible());
    h.app->MAINP->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(h.app->MAINP.get()));

    int paints = 0, mixed = 0;
    QString firstMix;
    const painttest::PaintSpy spy({d.dispX, d.dispY, d.dispInt}, [&] {
        ++paints;
        bool whole = false;
        for (const Shown& f : probe.frames) whole = whole || ShowsFrame(d, f);
        if (!whole && mixed++ == 0) firstMix = ShownOn(d).numbers.join(QLatin1Char(' '));
    });

    QSignalSpy clicked(h.app->MAINP->buttonGo, &QPushButton::clicked);
    QTest::keyClick(h.app->MAINP.get(), Qt::Key_F11);
    ASSERT_TRUE(clicked.count() > 0 || clicked.wait(10000));

    ASSERT_EQ(static_cast<int>(probe.frames.size()), probe.stopAt);
    EXPECT_EQ(d.selectSource->GetValue(), 1);
    EXPECT_TRUE(d.dispX->isVisible());
    EXPECT_GT(paints, 0);
    EXPECT_EQ(mixed, 0) << firstMix.toStdString();
    EXPECT_EQ(probe.stale, 0);
    EXPECT_EQ(ShownOn(d), probe.frames.back());  // every number in view
}

// The R/G/B bars move by a pixel or two from frame to frame (noise 8 of 4095): after the loop
// ends and events have run for one refresh, the window shows each bar at the last frame's
// value, to the pixel, and every paint of a bar showed the value of the number beside it.
TEST_F(LivePacingTest, BarsOnScreenShowTheLastFrameToThePixel) {
    probe.stopAt = 40;
    ASSERT_NO_FATAL_FAILURE(Start());
    DataPanel& d = *h.app->DATAP;
    const std::array<std::pair<QProgressBar*, QLineEdit*>, 3> bars{
        {{d.barRed, d.dispRed}, {d.barGreen, d.dispGreen}, {d.barBlue, d.dispBlue}}};
    ASSERT_TRUE(d.barRed->isVisible());
    int mixed = 0;
    const painttest::PaintSpy spy({d.barRed, d.barGreen, d.barBlue}, [&] {
        for (const auto& [bar, number] : bars) mixed += ShownValue(bar) != ShownText(number).toInt();
    });

    QSignalSpy clicked(h.app->MAINP->buttonGo, &QPushButton::clicked);
    QTest::keyClick(h.app->MAINP.get(), Qt::Key_F11);
    ASSERT_TRUE(clicked.count() > 0 || clicked.wait(10000));
    ASSERT_EQ(static_cast<int>(probe.frames.size()), probe.stopAt);
    eventtime::RunEventsFor(std::chrono::milliseconds(20));

    const LiveData& last = h.app->link.live;
    // What the window holds now: what was painted (the offscreen platform reads its backing
    // store), not what a paint would draw.
    QWidget* top = d.window();
    const QImage window = top->screen()->grabWindow(top->winId()).toImage();
    const int values[] = {last.Red, last.Green, last.Blue};
    for (std::size_t i = 0; i < bars.size(); ++i) {
        auto* bar = qobject_cast<ColourBar*>(bars[i].first);
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(bar->value(), values[i]);
        const QImage shown = window.copy(QRect(bar->mapTo(top, QPoint(0, 0)), bar->size()));
        int edge = 0;
        while (edge < shown.width() && shown.pixelColor(edge, shown.height() / 2) == bar->Colour()) ++edge;
        EXPECT_EQ(edge, bar->ChunkRect(values[i]).width()) << "bar " << i << " at " << values[i];
    }
    EXPECT_EQ(mixed, 0);
}

}  // namespace
}  // namespace varnek::apptest
