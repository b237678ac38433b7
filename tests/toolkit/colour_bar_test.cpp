// The R/G/B level bars: drawn by themselves, they look as the style-sheeted progress bars they
// replace, and the screen shows the newest value once events have run for one refresh, also
// when the value creeps by less than a chunk of the style per write.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QProgressBar>
#include <QScreen>
#include <QTest>
#include <QVBoxLayout>
#include <chrono>
#include <utility>
#include <vector>

#include "EventTime.h"
#include "PaintSpy.h"
#include "toolkit/ColourBar.h"
#include "toolkit/ColourPatch.h"
#include "toolkit/QueuedDisplays.h"

namespace varnek {
namespace {

using namespace std::chrono_literals;

constexpr int kMaximum = 4095;
const QColor kGreen(0x00, 0xc0, 0x00);

using eventtime::RunEventsFor;

// What the window holds now: what was painted, not what a paint would draw (the offscreen
// platform reads its backing store).
QImage OnScreen(QWidget& window) { return window.screen()->grabWindow(window.winId()).toImage(); }

TEST(ColourBarTest, LooksLikeTheStyleSheetedBarItReplaces) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* sheeted = new QProgressBar(&window);
    sheeted->setRange(0, kMaximum);
    sheeted->setTextVisible(false);
    sheeted->setStyleSheet(QStringLiteral("QProgressBar::chunk { background: #00c000; }"));
    auto* bar = new ColourBar(kGreen, kMaximum, &window);
    layout->addWidget(sheeted);
    layout->addWidget(bar);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(bar->sizeHint(), sheeted->sizeHint());
    EXPECT_EQ(bar->minimumSizeHint(), sheeted->minimumSizeHint());
    EXPECT_EQ(bar->maximum(), kMaximum);
    EXPECT_FALSE(bar->isTextVisible());
    EXPECT_TRUE(bar->styleSheet().isEmpty());
    for (int width : {278, 709}) {
        window.resize(width + 20, 80);
        QCoreApplication::processEvents();
        ASSERT_EQ(bar->size(), sheeted->size());
        for (int value = 0; value <= kMaximum; value += value < 40 ? 1 : 37) {
            sheeted->setValue(value);
            bar->setValue(value);
            ASSERT_EQ(bar->grab().toImage(), sheeted->grab().toImage()) << "width " << width << " value " << value;
        }
        sheeted->setValue(kMaximum);
        bar->setValue(kMaximum);
        EXPECT_EQ(bar->grab().toImage(), sheeted->grab().toImage()) << "width " << width;
    }
}

// A bar beside a number display, written together through the paced displays by frames that
// come faster than the screen refreshes and move the bar by one to a few pixels each.
class ColourBarOnScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto* layout = new QVBoxLayout(&window);
        number = new QLineEdit(QStringLiteral("0"), &window);
        bar = new ColourBar(kGreen, kMaximum, &window);
        layout->addWidget(number);
        layout->addWidget(bar);
        window.resize(740, 80);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        queue.SetPaced(true);
    }
    // The value the window shows in the bar: read from where the chunk ends on the screen.
    int ShownEdge() const {
        const QImage shown = OnScreen(const_cast<QWidget&>(window)).copy(bar->geometry());
        const int y = shown.height() / 2;
        int edge = 0;
        while (edge < shown.width() && shown.pixelColor(edge, y) == kGreen) ++edge;
        return edge;
    }

    QWidget window;
    QLineEdit* number = nullptr;
    ColourBar* bar = nullptr;
    QueuedDisplays queue;
};

TEST_F(ColourBarOnScreenTest, ScreenShowsTheNewestValueOneRefreshAfterTheLastFrame) {
    // At each paint of either display: the bar's value and the number, which must be one frame.
    std::vector<std::pair<int, int>> painted;
    const painttest::PaintSpy spy({number, bar}, [&] { painted.emplace_back(bar->Shown(), number->text().toInt()); });

    // Frames every 5 ms, creeping up by 1 to 9 counts (up to about a pixel and a half), below
    // the 9-pixel step at which a plain progress bar repaints by itself.
    constexpr int kFrames = 40;
    constexpr int kStart = 2000;
    const int frames = eventtime::WriteFrames(kFrames, 5ms, [&](int frame) {
        const int value = kStart + 5 * frame + (frame % 3 == 0 ? 4 : 0);
        queue.Number(number, value);
        queue.Bar(bar, value);
    });
    ASSERT_EQ(frames, kFrames);
    RunEventsFor(16ms + 4ms);

    const int newest = kStart + 5 * kFrames + (kFrames % 3 == 0 ? 4 : 0);
    EXPECT_EQ(bar->Shown(), newest);
    EXPECT_EQ(number->text().toInt(), newest);
    EXPECT_EQ(ShownEdge(), bar->ChunkRect(newest).width());
    // Drawn while paced; its value follows when the displays are flushed.
    EXPECT_TRUE(bar->Behind());
    queue.Flush();
    EXPECT_EQ(bar->value(), newest);
    EXPECT_FALSE(bar->Behind());
    const QImage shown = OnScreen(window).copy(bar->geometry()).convertToFormat(QImage::Format_RGB32);
    const QImage drawn = bar->grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(shown, drawn);
    ASSERT_FALSE(painted.empty());
    for (std::size_t i = 0; i < painted.size(); ++i)
        EXPECT_EQ(painted[i].first, painted[i].second) << "paint " << i;
}

TEST_F(ColourBarOnScreenTest, APixelOfChangeIsShownAndOnlyTheChangedColumnsArePainted) {
    bar->setValue(2000);
    RunEventsFor(16ms + 4ms);
    ASSERT_EQ(ShownEdge(), bar->ChunkRect(2000).width());

    // Up by one pixel's worth, then down by two: each shown at the next pass, painting only
    // the columns between the old and the new edge; set, then drawn (as paced displays do).
    const int step = kMaximum / bar->width() + 1;
    for (const auto& [value, drawn] : {std::pair{2000 + step, false}, std::pair{2000 - 2 * step, false},
                                      std::pair{2000 + step, true}, std::pair{2000 - 2 * step, true}}) {
        SCOPED_TRACE(drawn ? "drawn" : "set");
        const QRect before = bar->ChunkRect(bar->Shown());
        QRegion paintedRegion;
        struct Spy : QObject {
            QRegion* region;
            bool eventFilter(QObject*, QEvent* e) override {
                if (e->type() == QEvent::Paint) *region += static_cast<QPaintEvent*>(e)->region();
                return false;
            }
        } spy;
        spy.region = &paintedRegion;
        bar->installEventFilter(&spy);
        if (drawn) bar->Draw(value);
        else bar->setValue(value);
        RunEventsFor(16ms + 4ms);
        bar->removeEventFilter(&spy);
        EXPECT_EQ(bar->Shown(), value);
        const QRect after = bar->ChunkRect(value);
        ASSERT_NE(after.width(), before.width());
        EXPECT_EQ(ShownEdge(), after.width()) << value;
        EXPECT_EQ(paintedRegion, QRegion(after).xored(QRegion(before))) << value;
    }
}

// The colour patch beside them: drawn by itself, it looks as the framed patch with a filled
// background that it replaces, for any colour and after any number of changes.
TEST(ColourPatchTest, LooksLikeAFramedPatchWithAFilledBackground) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* filled = new QFrame(&window);
    filled->setAutoFillBackground(true);
    auto* patch = new ColourPatch(&window);
    for (QFrame* f : {filled, static_cast<QFrame*>(patch)}) {
        f->setFixedSize(60, 24);
        f->setFrameShape(QFrame::Box);
        layout->addWidget(f);
    }
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    for (const QRgb colour : {0x000000u, 0xffffffu, 0xff0000u, 0x12ab34u, 0x0000ffu, 0x000000u}) {
        SCOPED_TRACE(colour);
        QPalette palette = filled->palette();
        palette.setColor(QPalette::Window, QColor(colour));
        filled->setPalette(palette);
        patch->SetColour(QColor(colour));
        QCoreApplication::processEvents();
        EXPECT_EQ(patch->Colour(), QColor(colour));
        EXPECT_EQ(window.grab(patch->geometry()).toImage(), window.grab(filled->geometry()).toImage());
    }
}

}  // namespace
}  // namespace varnek
