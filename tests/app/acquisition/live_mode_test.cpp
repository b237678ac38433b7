// Live mode as the operator runs it: Go (F11) and Stop (F12), what ends the loop, a sensor that
// stops answering, and what one frame shows on the displays.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <functional>

#include "AppHarness.h"
#include "app/MainPanel.h"
#include "app/Startup.h"
#include "app/acquisition/Acquisition.h"
#include "app/calibration/CalibrationPanels.h"
#include "app/connection/ConnectionPanel.h"
#include "app/display/DataPanel.h"
#include "app/display/LiveDisplay.h"
#include "app/settings/SettingsPanel.h"
#include "app/settings/TeachTablePanel.h"
#include "sim/WireWords.h"
#include "toolkit/Led.h"
#include "toolkit/TableCells.h"
#include "toolkit/ValueRing.h"
#include "toolkit/WordSpin.h"
#include "toolkit/WordTable.h"

namespace varnek::apptest {
namespace {

// Runs `action` inside the live loop after the n-th good frame, from the loop's pause (a
// zero timer), as an operator's click between two frames arrives.
class FrameHook : public LiveFrameProbe {
public:
    // Counts every frame the loop reports. When the count reaches `at`, the action is queued on a
    // zero-delay timer instead of being called here, so it runs in the pause before the next
    // request. With the default `at` of -1 the count, which starts at 1, never matches, so nothing
    // fires.
    void FrameShown(double) override {
        ++frames;
        if (frames == at && action) QTimer::singleShot(0, [this] { action(); });
    }
    int frames = 0;
    int at = -1;
    std::function<void()> action;
};

class LiveModeTest : public ::testing::Test {
protected:
    // The probe is set before any Start, so every frame of every test in this fixture is counted.
    void SetUp() override { h.app->live.probe = &hook; }

    // Connects over the given line, requires a working link and activates the main window so that
    // later key clicks reach the application.
    void StartOn(Line line) {
        h.Start(line);
        ASSERT_EQ(h.app->link.LinkOk(), 1);
        QWidget* main = h.app->MAINP.get();
        main->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(main));
    }
    // Presses F11 and returns when the loop has ended.
    void RunLive() {
        // F11 goes to the focused widget, or to the main panel when nothing has focus. The check
        // passes once the spy has seen Go's clicked signal, either already during keyClick or
        // within 5 s after it.
        QPushButton* go = h.app->MAINP->buttonGo;
        QSignalSpy clicked(go, &QPushButton::clicked);
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus != nullptr ? focus : h.app->MAINP.get(), Qt::Key_F11);
        ASSERT_TRUE(clicked.count() > 0 || clicked.wait(5000));
    }
    // Resets the count, so the Stop click comes after the n-th frame of the next run rather than
    // counting earlier runs.
    void StopAfter(int frames) {
        hook.frames = 0;
        hook.at = frames;
        hook.action = [this] { QTest::mouseClick(h.app->MAINP->buttonStop, Qt::LeftButton); };
    }
    // Counts only data requests received by the simulated sensor since the last clearReceived.
    int DataRequests() const { return static_cast<int>(h.commands().count(CmdGetData)); }

    // Clearing received commands after the connection keeps its own traffic out of the count. With
    // Stop after frame 5, exactly five data requests must have gone out: the click in the pause
    // must not let a sixth request start.
    void StopBetweenFrames(Line line) {
        StartOn(line);
        h.model.clearReceived();
        StopAfter(5);
        RunLive();
        EXPECT_EQ(hook.frames, 5);
        EXPECT_EQ(DataRequests(), 5);
        EXPECT_EQ(h.app->RunFlag, 0);
        EXPECT_TRUE(h.app->MAINP->buttonGo->isEnabled());  // busy state over
        // Nothing more goes out once the loop has ended.
        QTest::qWait(50);
        EXPECT_EQ(DataRequests(), 5);
    }

    AppHarness h;
    FrameHook hook;
};

TEST_F(LiveModeTest, StopBetweenTwoFramesSendsNoFurtherRequestTcp) { StopBetweenFrames(Line::Tcp); }
TEST_F(LiveModeTest, StopBetweenTwoFramesSendsNoFurtherRequestSerial) { StopBetweenFrames(Line::Serial); }

// No Stop click here: committing a teach-table cell during the loop must end it on its own.
// RunLive returning after exactly three data requests shows that.
TEST_F(LiveModeTest, TeachTableEditStopsTheLoop) {
    StartOn(Line::Tcp);
    // Opens the teach-table panel first so its grid can take focus inside the action.
    QTest::mouseClick(h.app->MAINP->buttonTeachTable, Qt::LeftButton);
    hook.at = 3;
    hook.action = [this] {
        WordTable* grid = h.app->TTP->gridCtt;
        grid->setFocus();
        grid->setCurrentCell(0, 0);
        for (const char* key : {"7", "7"}) QTest::keyClicks(QApplication::focusWidget(), key);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    };
    h.model.clearReceived();
    RunLive();
    EXPECT_EQ(GetTableCellVal(h.app->TTP->gridCtt, 1, 1), 77);
    EXPECT_EQ(DataRequests(), 3);
}

// The timer starts in the pause after frame 2, just before the third request. That request meets
// the NoAnswer fault, so the loop ends only after the 3.0 s answer time-out. The 3600 ms bound
// allows 600 ms of slack.
TEST_F(LiveModeTest, SilentSensorGivesTimeoutAfterTheRealAnswerTimeAndGoWorksAgain) {
    StartOn(Line::Tcp);
    h.app->transport.answerTimeout = 3.0;  // the protocol's own time-out
    QElapsedTimer sinceLastFrame;
    hook.at = 2;
    hook.action = [&] {
        h.model.setFaultForCommand(CmdGetData, {sim::FaultKind::NoAnswer});
        sinceLastFrame.start();
    };
    RunLive();
    const qint64 ms = sinceLastFrame.elapsed();
    EXPECT_GE(ms, 3000);
    EXPECT_LT(ms, 3600);
    EXPECT_TRUE(h.InFailureState());
    EXPECT_TRUE(h.app->MAINP->buttonGo->isEnabled());

    // The operator presses F11 again once the sensor answers: frames flow at once.
    h.model.clearFaults();
    h.model.clearReceived();
    StopAfter(2);
    RunLive();
    EXPECT_EQ(hook.frames, 2);
    EXPECT_EQ(DataRequests(), 2);
}

// Closing the main panel from inside the loop's pause must both end the loop and request quit
// exactly once. No third data request may follow.
TEST_F(LiveModeTest, ClosingTheMainPanelEndsTheLoopAndTheProgram) {
    StartOn(Line::Tcp);
    QSignalSpy quit(h.app.get(), &App::quitRequested);
    hook.at = 2;
    hook.action = [this] { h.app->MAINP->close(); };
    h.model.clearReceived();
    RunLive();
    EXPECT_EQ(quit.count(), 1);
    EXPECT_EQ(DataRequests(), 2);
}

// No noise and a fixed colour make every answer predictable. The 450 ms delay pushed after frame 2
// makes the third answer arrive only after the loop has failed.
TEST_F(LiveModeTest, LateSerialAnswerIsFlushedBeforeTheNextRequest) {
    StartOn(Line::Serial);
    h.model.setNoise(0);
    h.model.setObjectColour({1000, 1000, 1000});
    // The third answer comes after the time-out has ended the loop.
    hook.at = 2;
    hook.action = [this] { h.model.pushFault({sim::FaultKind::Delay, 450}); };
    RunLive();
    ASSERT_TRUE(h.InFailureState());
    // The colour changes after the late answer was built, so that answer still carries 1000 while
    // every new one carries 3000.
    h.model.setObjectColour({3000, 2000, 1000});
    // Waits up to 2 s for the late answer's bytes to land in the serial queue, so the next run
    // starts with stale bytes waiting.
    QTRY_VERIFY_WITH_TIMEOUT(h.app->transport.SerialBytesQueued() >= 36, 2000);

    StopAfter(1);
    RunLive();
    // Red of 3000 rather than 1000 shows the stale queued answer was discarded before the new
    // request, not read as its reply.
    EXPECT_EQ(h.app->link.live.Red, 3000);
    EXPECT_EQ(h.app->DATAP->dispRed->text(), QStringLiteral("3000"));
}

// A peer that answers every request with 170 and the echoed command, and a data request with
// one fixed frame whose 16 payload words all differ.
class FixedFramePeer : public QObject {
public:
    // Listens on localhost and appends incoming bytes to buffer_. A partial request stays there
    // until the rest arrives, and each whole request gets one answer.
    explicit FixedFramePeer(sim::FrameWords frame) : frame_(frame) {
        server_.listen(QHostAddress::LocalHost);
        QObject::connect(&server_, &QTcpServer::newConnection, this, [this] {
            QTcpSocket* s = server_.nextPendingConnection();
            QObject::connect(s, &QTcpSocket::readyRead, this, [this, s] {
                buffer_ += s->readAll();
                while (buffer_.size() >= sim::kBytesPerFrame) {
                    const QByteArray request = buffer_.left(sim::kBytesPerFrame);
                    buffer_.remove(0, sim::kBytesPerFrame);
                    sim::FrameWords answer = sim::toWords(request);
                    // A data request's echo is replaced entirely by the fixed frame. The header
                    // word is then set on every answer, this one included.
                    if (answer[1] == CmdGetData) answer = frame_;
                    answer[0] = sim::kAnswerHeader;
                    s->write(sim::toBytes(answer));
                }
            });
        });
    }
    // The server listens on a port the system picks, so the test reads it back here to write it
    // into the settings file.
    quint16 port() const { return server_.serverPort(); }

private:
    QTcpServer server_;
    QByteArray buffer_;
    sim::FrameWords frame_;
};

TEST_F(LiveModeTest, OneFrameIsShownFieldByFieldFromItsWords) {
    // Words 2..17: R G B X Y INT C-No rawR rawG rawB TEMP GRP TRIG deltaC extra1 extra2.
    const sim::FrameWords frame = {170,  CmdGetData, 4001, 3002, 2003, 1004, 1105, 906,
                                   12,   3107,       3208, 3309, 41,   7,    1,    0xFFFE,
                                   5555, 6666};
    FixedFramePeer peer(frame);
    // Points the program's TCP settings at the local peer before startup, so the only frame it can
    // receive is the fixed one.
    h.writeFile("ComSettings.cfg", "1\r\n1\r\n1\r\n127.0.0.1\r\n" + QByteArray::number(peer.port()) + "\r\n");
    StartProgram(*h.app);
    h.app->MAINP->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(h.app->MAINP.get()));
    Commit(h.app->PARAP->evalmode, 3);
    StopAfter(1);
    RunLive();

    // Word 15 is 0xFFFE, which is read as a signed value, so DeltaC comes out as -2.
    const LiveData& l = h.app->link.live;
    const std::pair<int, int> fields[] = {
        {l.Red, 4001},   {l.Green, 3002},    {l.Blue, 2003},     {l.X, 1004},
        {l.Y, 1105},     {l.Int, 906},       {l.ColorNo, 12},    {l.RawRed, 3107},
        {l.RawGreen, 3208}, {l.RawBlue, 3309}, {l.Temp, 41},     {l.GroupNo, 7},
        {l.TriggerState, 1}, {l.DeltaC, -2}, {l.LiveExtra1, 5555}, {l.LiveExtra2, 6666}};
    for (std::size_t i = 0; i < std::size(fields); ++i)
        EXPECT_EQ(fields[i].first, fields[i].second) << "field " << i;

    const DataPanel& d = *h.app->DATAP;
    const std::pair<QLineEdit*, const char*> shown[] = {
        {d.dispRed, "4001"}, {d.dispGreen, "3002"}, {d.dispBlue, "2003"},  {d.dispX, "1004"},
        {d.dispY, "1105"},   {d.dispInt, "906"},    {d.dispColorNo, "12"}, {d.dispTemp, "41"},
        {d.dispGroup, "7"},  {d.dispDeltaC, "-2"}};
    for (const auto& [display, text] : shown) EXPECT_EQ(display->text(), QLatin1String(text));
    EXPECT_EQ(d.barRed->value(), 4001);
    EXPECT_TRUE(d.ledTrig->IsOn());
    EXPECT_EQ(h.app->COLBIGP->number->text(), QStringLiteral("12"));
    EXPECT_EQ(h.app->GRPBIGP->number->text(), QStringLiteral("7"));
    const CalibrationPanel& c = *h.app->CALIBP1;
    EXPECT_EQ(c.rawDisplays[0]->text(), QStringLiteral("3107"));
    EXPECT_EQ(c.rawDisplays[2]->text(), QStringLiteral("3309"));
    // 202 is 3309 − 3107, rawBlue minus rawRed of this frame.
    EXPECT_EQ(c.dispRawDelta->text(), QStringLiteral("202"));
    // Each value is divided by 16 and truncated, so 4001/16 gives 250, 3002/16 gives 187 and
    // 2003/16 gives 125.
    EXPECT_EQ(h.app->live.CurrentColour, MakeColor(250, 187, 125));
}

// ----- UpdateLiveDisplays and PushHistories, one frame at a time -----------------------------

class LiveDisplayTest : public ::testing::Test {
protected:
    // Starts without a sensor, so displays are driven directly through UpdateLiveDisplays, one
    // frame per Show.
    void SetUp() override { h.StartOffline(); }
    void Show(const LiveData& live) {
        h.app->link.live = live;
        UpdateLiveDisplays(*h.app);
        QCoreApplication::processEvents();  // as the loop's pause does
    }
    QString Leds() const {
        QString bits;
        // Reads LED 3 down to LED 0, most significant bit first, so colour number 12 reads "1100".
        for (int i = 3; i >= 0; --i) bits += h.app->DATAP->outputLeds[static_cast<std::size_t>(i)]->IsOn() ? '1' : '0';
        return bits;
    }
    AppHarness h;
};

// In mode 3 the numbers 0 to 15 show their four bits, while 16 and 255 light all four. The mode-1
// case follows 255 and expects those LEDs to stay "1111".
TEST_F(LiveDisplayTest, OutputLedsShowColourNumberBitsOnlyInEvaluationModeThree) {
    struct Case {
        Word evalmode, colorNo;
        const char* leds;
    } const cases[] = {
        {3, 12, "1100"}, {3, 5, "0101"}, {3, 15, "1111"}, {3, 0, "0000"},
        {3, 16, "1111"}, {3, 255, "1111"},
        {1, 3, "1111"},  // another mode leaves the LEDs as they were
    };
    for (const Case& c : cases) {
        h.app->link.settings[Evalmode] = c.evalmode;
        LiveData live;
        live.ColorNo = c.colorNo;
        Show(live);
        EXPECT_EQ(Leds(), QLatin1String(c.leds)) << c.evalmode << " " << c.colorNo;
    }
}

TEST_F(LiveDisplayTest, DeltaCIsSignedAndCurrentColourTruncates) {
    LiveData live;
    // 0xFFFF cast to a signed 16-bit value is -1, which the display must show with its sign.
    live.DeltaC = static_cast<std::int16_t>(0xFFFF);
    live.Red = live.Green = live.Blue = 4095;
    Show(live);
    EXPECT_EQ(h.app->DATAP->dispDeltaC->text(), QStringLiteral("-1"));
    EXPECT_EQ(h.app->live.CurrentColour, 0xFFFFFF);
    EXPECT_EQ(h.app->DATAP->PatchColour(), 0xFFFFFF);
    live.Red = 15;
    live.Green = 16;
    live.Blue = 65535;  // beyond the range: shown as it comes, the bar at its end
    Show(live);
    // 15/16 truncates to 0 and 16/16 gives 1. 65535/16 is 4095, which ends at 0xFF.
    EXPECT_EQ(h.app->live.CurrentColour, MakeColor(0, 1, 0xFF));
    EXPECT_EQ(h.app->DATAP->dispBlue->text(), QStringLiteral("65535"));
    EXPECT_EQ(h.app->DATAP->barBlue->value(), 4095);
}

// Each frame shifts the RGB history by three values and appends R, G, B. The band history's last
// three slots hold INT, upper and lower. Upper is centre plus tolerance capped at 4095, and lower
// is centre minus tolerance floored at 0: 4000 + 200 gives 4095, and 100 − 300 gives 0.
TEST_F(LiveDisplayTest, HistoriesShiftOneFrameAndClampTheBand) {
    TeachTablePanel& t = *h.app->TTP;
    struct Case {
        Word calcmode, centre, tolerance;
        double upper, lower;
    } const cases[] = {
        {0, 4000, 200, 4095, 3800},  // columns 4 and 5 in the 2-D modes
        {1, 100, 300, 400, 0},
        {2, 4000, 200, 4095, 3800},  // columns 3 and 4 in the 3-D modes
        {3, 2000, 100, 2100, 1900},
    };
    Word frame = 0;
    for (const Case& c : cases) {
        h.app->PARAP->calcmode->SetValue(c.calcmode);
        // Selects teach-table row 6, whose cells sit in grid row 7.
        t.editNo->SetValue(6);
        const int column = c.calcmode < 2 ? 4 : 3;
        SetTableCellVal(t.gridCtt, column, 7, c.centre);
        SetTableCellVal(t.gridCtt, column + 1, 7, c.tolerance);
        // A copy taken before the frame, to check that the old values moved three places toward
        // the front.
        const auto before = h.app->live.RgbHistory;
        LiveData live;
        live.Red = ++frame;
        live.Green = 100 + frame;
        live.Blue = 200 + frame;
        live.Int = 300 + frame;
        Show(live);
        const auto& rgb = h.app->live.RgbHistory;
        const auto& band = h.app->live.IntensityBandHistory;
        EXPECT_TRUE(std::equal(before.begin() + 3, before.end(), rgb.begin()));
        EXPECT_EQ(rgb[297], frame);
        EXPECT_EQ(rgb[299], 200 + frame);
        EXPECT_EQ(band[297], 300 + frame);
        EXPECT_EQ(band[298], c.upper) << c.calcmode;
        EXPECT_EQ(band[299], c.lower) << c.calcmode;
    }
    // After only four frames the oldest slot of the history still holds its starting zero.
    EXPECT_EQ(h.app->live.RgbHistory[0], 0.0);  // the first 99 frames begin with zeros
}

// The big colour-number display is written while hidden. A left double-click opens it, a right
// double-click on the group display does not open its big display, and a right click on the open
// big display closes it.
TEST_F(LiveDisplayTest, BigDisplaysOpenOnDoubleClickAndFollowEveryFrame) {
    DataPanel& d = *h.app->DATAP;
    LiveData live;
    live.ColorNo = 255;
    live.GroupNo = 9;
    Show(live);  // written while hidden
    EXPECT_EQ(h.app->COLBIGP->number->text(), QStringLiteral("255"));
    EXPECT_FALSE(h.app->COLBIGP->isVisible());
    QTest::mouseDClick(d.dispColorNo, Qt::LeftButton);
    EXPECT_TRUE(h.app->COLBIGP->isVisible());
    QTest::mouseDClick(d.dispGroup, Qt::RightButton);
    EXPECT_FALSE(h.app->GRPBIGP->isVisible());
    QTest::mouseClick(h.app->COLBIGP.get(), Qt::RightButton);
    EXPECT_FALSE(h.app->COLBIGP->isVisible());
}

}  // namespace
}  // namespace varnek::apptest
