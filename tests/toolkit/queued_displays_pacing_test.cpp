// Paced displays: written faster than the screen refreshes, they are set together at most once
// per interval, so every paint shows one write on all of them, and the newest write is on
// screen once events have run for one interval after it.
#include <gtest/gtest.h>

#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <array>
#include <chrono>
#include <functional>
#include <vector>

#include "EventTime.h"
#include "PaintSpy.h"
#include "toolkit/Led.h"
#include "toolkit/NumberDisplay.h"
#include "toolkit/QueuedDisplays.h"

namespace varnek {
namespace {

using namespace std::chrono_literals;

constexpr auto kRefresh = 16ms;

using eventtime::RunEventsFor;

class PacedDisplaysTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto* layout = new QVBoxLayout(&window);
        for (auto*& e : numbers) {
            e = new QLineEdit(QStringLiteral("0"), &window);
            layout->addWidget(e);
        }
        label = new QLabel(QStringLiteral("0"), &window);
        bar = new QProgressBar(&window);
        bar->setRange(0, 1000);
        lamp = new Led(&window);
        layout->addWidget(label);
        layout->addWidget(bar);
        layout->addWidget(lamp);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        queue.SetPaced(true);
    }
    // One frame: every display gets the frame's number (the lamp: whether it is odd).
    void Write(int frame) {
        for (QLineEdit* e : numbers) queue.Number(e, frame);
        queue.Number(label, frame);
        queue.Bar(bar, frame);
        queue.Lamp(lamp, frame % 2 != 0);
    }
    // The frame all displays show, or -1 when they show different frames.
    int Shown() const {
        const int frame = numbers[0]->text().toInt();
        for (QLineEdit* e : numbers)
            if (e->text().toInt() != frame) return -1;
        if (label->text().toInt() != frame || bar->value() != frame || lamp->IsOn() != (frame % 2 != 0))
            return -1;
        return frame;
    }

    QWidget window;
    std::array<QLineEdit*, 3> numbers{};
    QLabel* label = nullptr;
    QProgressBar* bar = nullptr;
    Led* lamp = nullptr;
    QueuedDisplays queue;
};

TEST_F(PacedDisplaysTest, EveryPaintShowsOneFrameAndTheLastFrameIsShownWithinARefresh) {
    // At every paint of any display, what all of them show.
    std::vector<int> painted;
    const painttest::PaintSpy spy({numbers[0], numbers[1], numbers[2], label, bar, lamp},
                                  [&] { painted.push_back(Shown()); });

    // Frames every 5 ms, three or more to a refresh, each written whole between event passes.
    constexpr int kFrames = 40;
    const int frame = eventtime::WriteFrames(kFrames, 5ms, [&](int f) { Write(f); });

    ASSERT_EQ(frame, kFrames);
    RunEventsFor(kRefresh + 4ms);
    EXPECT_EQ(Shown(), kFrames);
    EXPECT_EQ(queue.Pending(), 0);
    ASSERT_FALSE(painted.empty());
    for (std::size_t i = 0; i < painted.size(); ++i) EXPECT_NE(painted[i], -1) << "paint " << i;
    for (std::size_t i = 1; i < painted.size(); ++i) EXPECT_GE(painted[i], painted[i - 1]) << "paint " << i;
}

TEST_F(PacedDisplaysTest, FlushSetsAtOnceAndUnpacedWritesAreSetInTheNextPass) {
    Write(7);
    queue.Flush();
    EXPECT_EQ(Shown(), 7);
    Write(8);  // paced: set by the pacer, within a refresh
    RunEventsFor(kRefresh + 4ms);
    EXPECT_EQ(Shown(), 8);

    queue.SetPaced(false);
    Write(9);
    Write(10);
    QCoreApplication::processEvents();
    EXPECT_EQ(Shown(), 10);
}

// Paced, a display hidden in a shown window (a number of another view) keeps the newest value it
// was given until it is shown, and shows that value from its first paint; a Flush or the end of
// pacing sets it at once; a closed window's displays are set as ever; and a value that waited
// never replaces a newer one set meanwhile.
TEST_F(PacedDisplaysTest, HiddenDisplayShowsTheNewestValueFromItsFirstPaint) {
    QLineEdit* hidden = numbers[2];
    hidden->hide();
    QStringList painted;  // the hidden display's text at each of its paints
    const painttest::PaintSpy spy({hidden}, [&] { painted.append(hidden->text()); });

    Write(1);
    RunEventsFor(kRefresh + 4ms);
    EXPECT_EQ(numbers[0]->text(), QStringLiteral("1"));
    EXPECT_EQ(hidden->text(), QStringLiteral("0"));  // waits: nobody sees it
    Write(2);
    RunEventsFor(kRefresh + 4ms);
    hidden->show();
    RunEventsFor(kRefresh + 4ms);
    EXPECT_EQ(Shown(), 2);
    ASSERT_FALSE(painted.isEmpty());
    for (const QString& t : painted) EXPECT_EQ(t, QStringLiteral("2"));

    hidden->hide();
    Write(3);
    queue.Flush();  // whoever reads the displays
    EXPECT_EQ(Shown(), 3);
    Write(4);
    RunEventsFor(kRefresh + 4ms);
    EXPECT_EQ(hidden->text(), QStringLiteral("3"));
    queue.SetPaced(false);  // the loop has ended
    EXPECT_EQ(Shown(), 4);

    // Waiting while the window is open, then the window is closed: the next value is set at
    // once, and the older one that waited does not come back when the window opens again.
    queue.SetPaced(true);
    Write(5);
    RunEventsFor(kRefresh + 4ms);
    EXPECT_EQ(hidden->text(), QStringLiteral("4"));
    window.hide();
    Write(6);
    RunEventsFor(kRefresh + 4ms);
    EXPECT_EQ(hidden->text(), QStringLiteral("6"));
    window.show();
    hidden->show();
    RunEventsFor(kRefresh + 4ms);
    EXPECT_EQ(Shown(), 6);
}

// Paced, a live number in view is drawn, not set: every paint shows the newest write and its text
// follows at Flush and when the pacing ends; unpaced, it is set as any display.
TEST_F(PacedDisplaysTest, LiveNumberIsDrawnWhilePacedAndItsTextFollowsAtFlushAndAtTheEnd) {
    auto* live = new LiveNumber(&window);
    live->setText(QStringLiteral("0"));
    window.layout()->addWidget(live);
    live->show();
    QStringList painted;  // what the live number shows at each of its paints
    const painttest::PaintSpy spy({live}, [&] { painted.append(live->Shown()); });

    queue.Number(live, 1);
    Write(1);
    RunEventsFor(kRefresh + 4ms);
    EXPECT_EQ(Shown(), 1);
    EXPECT_EQ(live->Shown(), QStringLiteral("1"));
    EXPECT_TRUE(live->Behind());  // drawn; nobody read the text
    ASSERT_FALSE(painted.isEmpty());
    EXPECT_EQ(painted.back(), QStringLiteral("1"));
    queue.Flush();
    EXPECT_EQ(live->text(), QStringLiteral("1"));

    queue.Number(live, 2);
    RunEventsFor(kRefresh + 4ms);
    EXPECT_EQ(live->text(), QStringLiteral("1"));
    queue.SetPaced(false);  // the loop has ended
    EXPECT_EQ(live->text(), QStringLiteral("2"));
    EXPECT_FALSE(live->Behind());

    queue.Number(live, 3);
    QCoreApplication::processEvents();
    EXPECT_EQ(live->text(), QStringLiteral("3"));
    EXPECT_FALSE(live->Behind());
}

}  // namespace
}  // namespace varnek
