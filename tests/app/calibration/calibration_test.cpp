// Calibration as the operator runs it against the simulated sensor: the white-light correction
// from its confirmations to the live mode that follows, the cube-root table as the sensor stores
// it, the offsets measured, sent and read, and which words each echo check compares.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "AppHarness.h"
#include "app/MainPanel.h"
#include "app/Navigation.h"
#include "app/acquisition/Acquisition.h"
#include "app/calibration/CalibrationPanels.h"
#include "app/display/DataPanel.h"
#include "toolkit/StripChart.h"
#include "toolkit/WordSpin.h"

namespace varnek::apptest {
namespace {

using Factors = std::array<Word, 3>;

const QString kSendPower = QStringLiteral(
    " Make sure, that the sensor shines on a WHITE target! \n Select a proper POWER value that the "
    "RAW DATAS are within the dynamic range.  \n Repeat as long as the intensity for the RAW DATAS "
    "is NOT OK.");
const QString kConfirmCalculation =
    QStringLiteral(" Are you sure, that you have selected \n the right calibration parameters? ");
const QString kPassed = QStringLiteral(
    " Calibration successful! \n Calibration factors were sent to the EEPROM of the sensor. \n GO "
    "mode will be activated. ");
const QString kDeltaTooHigh = QStringLiteral(
    " The maximum delta of the raw data values RED,GREEN and BLUE is to high. \n Calibration is "
    "not "
    "possible. \n Verify, that the sensor shines on a WHITE target! \n Increase MAXIMUM DELTA OF "
    "RAW DATAS! ");
const QString kOutOfRange = QStringLiteral(
    " One of the calibration factor is out of range. \n Calibration is not possible. \n Verify, "
    "that the senor shines on a WHITE target! \n Choose a proper POWER value. ");

// A pop-up as "kind TITLE: text", so that a difference prints readably.
std::string Said(const char* kind, const char* title, const QString& text) {
    return QStringLiteral("%1 %2: %3")
        .arg(QLatin1String(kind), QLatin1String(title), text)
        .toStdString();
}
std::string Confirm(const char* title, const QString& text) {
    return Said("confirm", title, text);
}
std::string Message(const char* title, const QString& text) {
    return Said("message", title, text);
}
std::vector<std::string> Seen(const QList<ScriptedPopups::Shown>& shown) {
    std::vector<std::string> out;
    for (const ScriptedPopups::Shown& s : shown)
        out.push_back(QStringLiteral("%1 %2: %3").arg(s.kind, s.title, s.text).toStdString());
    return out;
}

// Stops the live mode after its first frame, from the loop's pause as an operator's click
// between two frames arrives.
class StopLiveMode : public LiveFrameProbe {
public:
    explicit StopLiveMode(AppHarness& h) : h_(h) {}
    void FrameShown(double) override {
        if (++frames == 1)
            QTimer::singleShot(
                0, [this] { QTest::mouseClick(h_.app->MAINP->buttonStop, Qt::LeftButton); });
    }
    int frames = 0;

private:
    AppHarness& h_;
};

// The cube-root table: entry i = trunc(1000 * (16 i)^(1/3)).
std::array<Word, 256> CubeRoots() {
    std::array<Word, 256> t{};
    for (int i = 0; i < 256; ++i)
        t[static_cast<std::size_t>(i)] = static_cast<Word>(1000.0 * std::pow(16.0 * i, 1.0 / 3.0));
    return t;
}

QList<Word> TableFrames() {
    return QList<Word>{CmdTableStart} + Repeat(CmdTableWrite, 19);
}

class CalibrationTest : public ::testing::Test {
protected:
    void SetUp() override {
        h.app->live.probe = &liveMode;
        // The real pauses are pinned in one test; the others would only slow the suite down.
        h.app->CALIBP1->pauses = {0, 0, 0};
    }

    void StartOn(Line line) {
        h.Start(line);
        ASSERT_EQ(h.app->link.LinkOk(), 1);
        QWidget* main = h.app->MAINP.get();
        main->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(main));
        h.model.clearReceived();
        h.popups.shown.clear();
        h.statusShown.clear();
    }
    sim::SensorEndpoint& Sensor() const {
        return h.tcp ? static_cast<sim::SensorEndpoint&>(*h.tcp) : *h.pty;
    }
    CalibrationPanel& White() const { return *h.app->CALIBP1; }
    OffsetPanel& Offsets() const { return *h.app->CALIBP2; }
    Factors Fields() const {
        return {White().editCFR->GetValue(), White().editCFG->GetValue(),
                White().editCFB->GetValue()};
    }
    Factors OffsetFields() const {
        return {Offsets().editRedOffset->GetValue(), Offsets().editGreenOffset->GetValue(),
                Offsets().editBlueOffset->GetValue()};
    }
    QStringList OffsetDisplays() const {
        return {Offsets().dispRedOffset->text(), Offsets().dispGreenOffset->text(),
                Offsets().dispBlueOffset->text()};
    }
    void ShowWhitePanel() { QTest::mouseClick(h.app->MAINP->buttonCalibrate, Qt::LeftButton); }
    // The offset panel; the way in through the password is the access tests' subject.
    void ShowOffsetPanel() { SwitchPanel(*h.app, kPanelOffset); }
    // Types into a field as the operator does, without Enter.
    static void TypeInto(QWidget* field, const QString& keys) {
        field->setFocus();
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(field, keys);
    }
    // CALCULATE CALIBRATION FACTORS, both confirmations answered yes; returns when the live
    // mode that follows has ended.
    void Calculate() {
        h.popups.confirmAnswers = {1, 1};
        QTest::mouseClick(White().buttonCalcCF, Qt::LeftButton);
    }
    std::vector<std::string> Popups() const { return Seen(h.popups.shown); }
    bool TimeoutShown() const {
        for (const StatusShown& s : h.statusShown)
            if (s.text == QLatin1String("TIMEOUT")) return true;
        return false;
    }

    AppHarness h;
    StopLiveMode liveMode{h};
};

// ----- The calculation, end to end --------------------------------------------------------

struct CalculationCase {
    const char* what;
    Line line;
    sim::Rgb raw;           // the white target's raw readings
    const char* maxDelta;   // typed into its field (without Enter); nullptr keeps the default
    QList<int> lostFrames;  // data requests of the averaging (1..100) that get no answer
    bool factorSendLost;
    std::string verdict;  // the message after the two confirmations; empty: none
    Factors fields;       // the factor fields afterwards
    bool factorsSent;     // the fields went to the sensor (CmdSendCF)
    bool tableSent;
    bool liveMode;        // the live mode followed
};
void PrintTo(const CalculationCase& c, std::ostream* os) {
    *os << c.what;
}

// The factor fields before the calculation, and the factors the sensor holds: a calculation
// that is declined, refused or ended leaves both as they were.
constexpr Factors kBefore{1010, 1020, 1030};
constexpr sim::Rgb kSensorFactors{980, 1010, 1040};

QList<int> FramesFrom(int first) {
    QList<int> frames;
    for (int n = first; n <= 100; ++n) frames.append(n);
    return frames;
}

std::vector<CalculationCase> CalculationCases() {
    const std::string passed = Message("CALIBRATION PASSED!", kPassed);
    return {
        {"accepted; delta 200 equals the default maximum", Line::Tcp, {1000, 1100, 900}, nullptr,
         {}, false, passed, {1024, 930, 1137}, true, true, true},
        {"accepted over the serial line", Line::Serial, {1000, 1100, 900}, nullptr, {}, false,
         passed, {1024, 930, 1137}, true, true, true},
        {"red too bright: factor 731 refused, nothing sent", Line::Tcp, {1400, 1000, 1000}, "400",
         {}, false, Message("ATTENTION!", kOutOfRange), kBefore, false, false, true},
        {"delta one above the typed maximum: refused, nothing sent", Line::Tcp, {1000, 1100, 900},
         "199", {}, false, Message("ATTENTION!", kDeltaTooHigh), kBefore, false, false, true},
        {"a lost frame ends the averaging", Line::Tcp, {1000, 1100, 900}, nullptr, {50}, false,
         "", kBefore, false, false, false},
        {"sensor gone from the 30th frame on: ends after the first time-out", Line::Serial,
         {1000, 1100, 900}, nullptr, FramesFrom(30), false, "", kBefore, false, false, false},
        {"unacknowledged factor send: no success message, no table, live mode all the same",
         Line::Tcp, {1000, 1100, 900}, nullptr, {}, true, "", {1024, 930, 1137}, true, false, true},
    };
}

class CalculationTest : public CalibrationTest,
                        public ::testing::WithParamInterface<CalculationCase> {};

TEST_P(CalculationTest, OnlyAcceptedFactorsReachTheSensor) {
    const CalculationCase& c = GetParam();
    StartOn(c.line);
    h.model.setObjectRaw(c.raw);
    h.model.setCalibrationFactors(kSensorFactors);
    for (int n : c.lostFrames) h.model.scheduleFault(CmdGetData, n, {sim::FaultKind::NoAnswer});
    if (c.factorSendLost) h.model.scheduleFault(CmdSendCF, 1, {sim::FaultKind::NoAnswer});
    ShowWhitePanel();
    White().editCFR->SetValue(kBefore[0]);
    White().editCFG->SetValue(kBefore[1]);
    White().editCFB->SetValue(kBefore[2]);
    if (c.maxDelta != nullptr) TypeInto(White().editMaxDelta, QString::fromLatin1(c.maxDelta));

    Calculate();

    std::vector<std::string> popups{Confirm("SEND POWER", kSendPower),
                                    Confirm("CONFIRM CALCULATION!", kConfirmCalculation)};
    if (!c.verdict.empty()) popups.push_back(c.verdict);
    EXPECT_EQ(Popups(), popups);
    EXPECT_EQ(Fields(), c.fields);
    const sim::Rgb held =
        c.factorsSent ? sim::Rgb{c.fields[0], c.fields[1], c.fields[2]} : kSensorFactors;
    EXPECT_EQ(h.model.calibrationFactors(), held);
    const int averaged = c.lostFrames.isEmpty() ? 100 : c.lostFrames.first();
    const QList<Word> expected = Repeat(CmdGetData, averaged) +
                                 (c.factorsSent ? QList<Word>{CmdSendCF} : QList<Word>{}) +
                                 (c.tableSent ? TableFrames() : QList<Word>{}) +
                                 (c.liveMode ? QList<Word>{CmdGetData} : QList<Word>{});
    EXPECT_EQ(h.commands(), expected);
    EXPECT_EQ(liveMode.frames, c.liveMode ? 1 : 0);
    EXPECT_EQ(TimeoutShown(), !c.lostFrames.isEmpty() || c.factorSendLost);
    if (!c.lostFrames.isEmpty()) {
        EXPECT_TRUE(h.InFailureState());
    }
    EXPECT_TRUE(White().buttonCalcCF->isEnabled());  // busy state over
    EXPECT_EQ(ButtonColour(White().buttonCalcCF), kLightGrey);
    if (c.tableSent) {
        EXPECT_EQ(h.model.cubeRootTable(), CubeRoots());
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, CalculationTest, ::testing::ValuesIn(CalculationCases()));

// The mean raw delta is the mean of each frame's own spread, not the spread of the means:
// frames that alternate between two targets, each with a spread of 200, whose means (1100,
// 1000, 1100) spread by only 100. A maximum of 200 passes, 199 refuses.
TEST_F(CalibrationTest, MeanDeltaIsTheMeanOfEachFramesSpread) {
    StartOn(Line::Tcp);
    const sim::Rgb even{1000, 1000, 1200}, odd{1200, 1000, 1000};
    bool oddNext = true;
    QObject::connect(&Sensor(), &sim::SensorEndpoint::frameReceived, h.app.get(),
                     [&](const QByteArray& bytes) {
                         if (sim::wordAt(bytes, 1) != CmdGetData) return;
                         h.model.setObjectRaw(oddNext ? odd : even);
                         oddNext = !oddNext;
                     });
    ShowWhitePanel();
    const struct {
        const char* maxDelta;
        std::string verdict;
        Factors fields;
    } cases[] = {
        {"200", Message("CALIBRATION PASSED!", kPassed), {930, 1024, 930}},
        {"199", Message("ATTENTION!", kDeltaTooHigh), kBefore},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.maxDelta);
        h.model.setObjectRaw(even);
        oddNext = true;
        h.popups.shown.clear();
        liveMode.frames = 0;  // the live mode that follows ends after its first frame
        White().editCFR->SetValue(kBefore[0]);
        White().editCFG->SetValue(kBefore[1]);
        White().editCFB->SetValue(kBefore[2]);
        TypeInto(White().editMaxDelta, QString::fromLatin1(c.maxDelta));
        Calculate();
        EXPECT_EQ(Seen(h.popups.messages()), std::vector<std::string>{c.verdict});
        EXPECT_EQ(Fields(), c.fields);
    }
}

// What the live mode shows of a frame: the numbers of the data panel, its colour patch, the
// histories and the strip charts.
struct LiveView {
    QStringList numbers;
    Rgb patch = 0;
    std::array<double, kHistoryValues> rgbHistory{}, bandHistory{};
    qint64 rgbSamples = 0, bandSamples = 0;
    bool operator==(const LiveView&) const = default;
};
void PrintTo(const LiveView& v, std::ostream* os) {
    *os << v.numbers.join(QLatin1Char(' ')).toStdString() << " patch " << v.patch << " samples "
        << v.rgbSamples << "/" << v.bandSamples;
}
LiveView ViewOf(App& app) {
    app.live.displays.Flush();
    const DataPanel& d = *app.DATAP;
    LiveView v;
    for (const QLineEdit* e : {d.dispRed, d.dispGreen, d.dispBlue, d.dispX, d.dispY, d.dispInt,
                               d.dispColorNo, d.dispDeltaC, d.dispGroup, d.dispTemp})
        v.numbers.append(e->text());
    v.patch = d.PatchColour();
    v.rgbHistory = app.live.RgbHistory;
    v.bandHistory = app.live.IntensityBandHistory;
    v.rgbSamples = d.rgbStrip->sampleCount();
    v.bandSamples = d.intensityStrip->sampleCount();
    return v;
}

// The averaging shows its frames on the white-light panel only: the data panel and the graphs
// keep what they showed until the live mode that follows shows its first frame.
TEST_F(CalibrationTest, AveragingLeavesTheDataPanelAndTheGraphsAlone) {
    StartOn(Line::Tcp);
    h.model.setObjectRaw({1000, 1100, 900});
    ShowWhitePanel();
    const LiveView before = ViewOf(*h.app);
    LiveView averaged;
    QString rawShown;
    QObject::connect(&Sensor(), &sim::SensorEndpoint::frameReceived, h.app.get(),
                     [&](const QByteArray& bytes) {
                         if (sim::wordAt(bytes, 1) != CmdSendCF) return;
                         averaged = ViewOf(*h.app);
                         rawShown = White().rawDisplays[1]->text();
                     });
    Calculate();
    ASSERT_EQ(liveMode.frames, 1);
    EXPECT_EQ(rawShown, QStringLiteral("1100"));  // the averaged frames were shown here
    EXPECT_EQ(averaged, before);
    EXPECT_NE(ViewOf(*h.app), before);  // and the live mode's frame there
}

// The frames of a calculation as the sensor received them, all 18 words. Words a command does
// not fill keep what the frame before left in them.
TEST_F(CalibrationTest, CalculationFramesArriveWhole) {
    StartOn(Line::Tcp);
    // A send leaves the settings in the words that the data requests carry.
    QTest::mouseClick(h.app->MAINP->buttonSend, Qt::LeftButton);
    h.model.clearReceived();
    h.model.setObjectRaw({1000, 1100, 900});
    ShowWhitePanel();
    Calculate();
    const QList<sim::ReceivedFrame>& rx = h.model.received();
    ASSERT_EQ(h.commands(), Repeat(CmdGetData, 100) + QList<Word>{CmdSendCF} + TableFrames() +
                                QList<Word>{CmdGetData});
    for (const sim::ReceivedFrame& f : rx) ASSERT_TRUE(f.isFrame());
    const sim::FrameWords lastData = sim::toWords(rx[99].bytes);
    ASSERT_NE(std::count(lastData.begin() + 5, lastData.end(), Word{0}), 13)
        << "the words left over must show";
    const auto withTail = [&lastData](std::initializer_list<Word> head) {
        sim::FrameWords w = lastData;
        std::copy(head.begin(), head.end(), w.begin());
        return w;
    };
    EXPECT_EQ(sim::toWords(rx[100].bytes), withTail({85, CmdSendCF, 1024, 930, 1137}));
    EXPECT_EQ(sim::toWords(rx[101].bytes), withTail({85, CmdTableStart, 5888, 930, 1137}));
    const std::array<Word, 256> roots = CubeRoots();
    for (int b = 0; b < 19; ++b) {
        SCOPED_TRACE(testing::Message() << "table block " << b);
        sim::FrameWords expected{85, CmdTableWrite, Word(5888 + 14 * b), Word(b < 18 ? 14 : 4)};
        for (int k = 4; k < 18; ++k) {
            // The last block carries 4 entries; behind them stay entries 242-251 of block 17.
            const int entry = b < 18 ? 14 * b + k - 4 : (k < 8 ? 252 + k - 4 : 242 + k - 8);
            expected[static_cast<std::size_t>(k)] = roots[static_cast<std::size_t>(entry)];
        }
        EXPECT_EQ(sim::toWords(rx[102 + b].bytes), expected);
    }
}

TEST_F(CalibrationTest, CubeRootTableArrivesWholeInNineteenFrames) {
    StartOn(Line::Tcp);
    ShowOffsetPanel();
    QTest::mouseClick(Offsets().buttonSendOffset, Qt::LeftButton);
    const std::array<Word, 256> table = h.model.cubeRootTable();
    EXPECT_EQ(table, CubeRoots());
    // Perfect cubes (inputs 64, 512, 1728) come out one below: the exponent lies under 1/3.
    const std::pair<int, Word> anchors[] = {{0, 0},     {1, 2519},    {4, 3999},
                                            {32, 7999}, {108, 11999}, {255, 15979}};
    for (const auto& [i, value] : anchors)
        EXPECT_EQ(table[static_cast<std::size_t>(i)], value) << "entry " << i;
    // Address and count of each frame: 14 entries from 5888 on, the last 4 from 6140.
    QList<std::pair<Word, Word>> blocks;
    for (const sim::ReceivedFrame& f : h.model.received())
        if (f.command() == CmdTableWrite) blocks.append({f.word(2), f.word(3)});
    ASSERT_EQ(blocks.size(), 19);
    for (int b = 0; b < 18; ++b) EXPECT_EQ(blocks[b], (std::pair<Word, Word>(5888 + 14 * b, 14)));
    EXPECT_EQ(blocks[18], (std::pair<Word, Word>(6140, 4)));
}

TEST_F(CalibrationTest, AveragingRunsAHundredFramesBlinking) {
    StartOn(Line::Tcp);
    h.model.setObjectRaw(sim::SensorModel::whiteTarget());
    ShowWhitePanel();
    QList<Rgb> colourAtFrame;
    QObject::connect(&Sensor(), &sim::SensorEndpoint::frameReceived, h.app.get(),
                     [&](const QByteArray& bytes) {
                         if (sim::wordAt(bytes, 1) == CmdGetData)
                             colourAtFrame.append(ButtonColour(White().buttonCalcCF));
                     });
    Calculate();
    ASSERT_EQ(colourAtFrame.size(), 101);  // 100 averaged, then the live mode's one
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(colourAtFrame[i], (i / 5) % 2 == 0 ? kRed : kLightGrey) << "frame " << i;
    EXPECT_EQ(h.popups.messages().value(0).title, QStringLiteral("CALIBRATION PASSED!"));
    EXPECT_EQ(liveMode.frames, 1);
}

// F12, or a click on STOP, during the averaging ends the calculation: nothing is evaluated or
// sent, and no live mode follows.
TEST_F(CalibrationTest, StopEndsTheAveragingAndNothingIsSent) {
    StartOn(Line::Tcp);
    h.model.setObjectRaw({1000, 1100, 900});
    h.model.setCalibrationFactors(kSensorFactors);
    ShowWhitePanel();
    for (const bool byKey : {true, false}) {
        SCOPED_TRACE(byKey ? "F12" : "click on STOP");
        h.model.clearReceived();
        h.popups.shown.clear();
        int frames = 0;
        const QMetaObject::Connection stopper = QObject::connect(
            &Sensor(), &sim::SensorEndpoint::frameReceived, h.app.get(),
            [&](const QByteArray&) {
                if (++frames != 20) return;
                QTimer::singleShot(0, [this, byKey] {
                    QWidget* focus = QApplication::focusWidget();
                    if (byKey)
                        QTest::keyClick(focus != nullptr ? focus : h.app->MAINP.get(),
                                        Qt::Key_F12);
                    else
                        QTest::mouseClick(h.app->MAINP->buttonStop, Qt::LeftButton);
                });
            });
        Calculate();
        QObject::disconnect(stopper);
        EXPECT_EQ(h.commands(), Repeat(CmdGetData, 20));  // the averaging's pass ended
        EXPECT_EQ(Popups(), (std::vector<std::string>{
                                Confirm("SEND POWER", kSendPower),
                                Confirm("CONFIRM CALCULATION!", kConfirmCalculation)}));
        EXPECT_EQ(h.model.calibrationFactors(), kSensorFactors);
        EXPECT_EQ(Fields(), (Factors{1024, 1024, 1024}));
        EXPECT_EQ(liveMode.frames, 0);
        EXPECT_EQ(h.app->RunFlag, 0);
        EXPECT_TRUE(White().buttonCalcCF->isEnabled());
        EXPECT_EQ(ButtonColour(White().buttonCalcCF), kLightGrey);
    }
}

TEST_F(CalibrationTest, NoAtEitherConfirmationSendsNothing) {
    StartOn(Line::Tcp);
    h.model.setObjectRaw({1000, 1100, 900});
    h.model.setCalibrationFactors(kSensorFactors);
    ShowWhitePanel();
    // No to "SEND POWER": nothing happens.
    h.popups.confirmAnswers = {0};
    QTest::mouseClick(White().buttonCalcCF, Qt::LeftButton);
    EXPECT_TRUE(h.commands().isEmpty());
    EXPECT_EQ(Popups(), std::vector<std::string>{Confirm("SEND POWER", kSendPower)});

    // No to "CONFIRM CALCULATION!": no averaging and nothing sent; the factor fields (1024 as
    // nothing was read) do not replace the sensor's factors. The live mode starts.
    h.popups.shown.clear();
    h.popups.confirmAnswers = {1, 0};
    QTest::mouseClick(White().buttonCalcCF, Qt::LeftButton);
    EXPECT_EQ(Seen(h.popups.messages()),
              std::vector<std::string>{
                  Message("INFO!", QStringLiteral("Please insert the right values and press \n "
                                                  "CALCULATE CALIBRATION FACTORS again."))});
    EXPECT_EQ(h.commands(), QList<Word>{CmdGetData});
    EXPECT_EQ(liveMode.frames, 1);
    EXPECT_EQ(Fields(), (Factors{1024, 1024, 1024}));
    EXPECT_EQ(h.model.calibrationFactors(), kSensorFactors);
}

TEST_F(CalibrationTest, ClosingTheProgramDuringTheAveragingEndsTheCalculation) {
    StartOn(Line::Tcp);
    ShowWhitePanel();
    QSignalSpy quit(h.app.get(), &App::quitRequested);
    int frames = 0;
    QObject::connect(&Sensor(), &sim::SensorEndpoint::frameReceived, h.app.get(),
                     [&](const QByteArray&) {
                         if (++frames == 30)
                             QTimer::singleShot(0, [this] { h.app->MAINP->close(); });
                     });
    Calculate();
    EXPECT_EQ(quit.count(), 1);
    EXPECT_EQ(h.commands(), Repeat(CmdGetData, 30));  // nothing sent, no live mode left running
    EXPECT_EQ(liveMode.frames, 0);
}

// The protocol's own pauses: 0.5 s after the factors and after the table, 0.2 s after the
// table's opening frame, plain waits that process no events; 10 ms between averaged frames.
TEST_F(CalibrationTest, RealPausesOfTheCalculation) {
    StartOn(Line::Tcp);
    h.app->CALIBP1->pauses = {};
    h.model.setObjectRaw({1000, 1100, 900});
    ShowWhitePanel();
    // Started when the factors arrive: it can only fire once events are processed again.
    double timerFired = 0;
    QObject::connect(&Sensor(), &sim::SensorEndpoint::frameReceived, h.app.get(),
                     [&](const QByteArray& bytes) {
                         if (sim::wordAt(bytes, 1) == CmdSendCF)
                             QTimer::singleShot(100, [&] { timerFired = sim::SensorModel::now(); });
                     });
    Calculate();
    QList<double> at;  // arrival of each request
    for (const sim::ReceivedFrame& f : h.model.received()) at.append(f.time);
    ASSERT_EQ(at.size(), 100 + 1 + 20 + 1);
    const double sendCf = at[100], tableStart = at[101], firstWrite = at[102], lastWrite = at[120],
                 live = at[121];
    EXPECT_GE(at[99] - at[0], 99 * 0.010);
    EXPECT_GE(tableStart - sendCf, 0.5);
    EXPECT_LT(tableStart - sendCf, 0.9);
    EXPECT_GE(firstWrite - tableStart, 0.2);
    EXPECT_LT(firstWrite - tableStart, 0.6);
    EXPECT_GE(live - lastWrite, 0.5);
    EXPECT_LT(live - lastWrite, 0.9);
    EXPECT_GE(timerFired - sendCf, 0.5);  // the wait handled no events
}

// ----- Help -------------------------------------------------------------------------------

TEST_F(CalibrationTest, EveryControlExplainsItselfOnARightClick) {
    h.StartOffline();
    const CalibrationPanel& w = White();
    const OffsetPanel& o = Offsets();
    const QString factor = QStringLiteral(" Edit Box for the calibration factor. ");
    const QString raw = QStringLiteral(" Displays the RAW values of RED, GREEN and BLUE.");
    const QString bars = QStringLiteral(
        " Displays the calibrated values of RED, GREEN and BLUE. \n Formula: CALIBRATED DATA = "
        "(RAW "
        "DATA * CF) / 1024 ");
    const QString offset = QStringLiteral(" Edit Box for the offset values. ");
    const QString shown = QStringLiteral(" Displays the offset values. ");
    const std::pair<QWidget*, QString> cases[] = {
        {w.buttonCalcCF, " Calculate the calibration factors for RED, GREEN and BLUE. "},
        {w.buttonSendCF,
         " Calibration factors for RED,GREEN and BLUE will be send to the EEPROM of the sensor."},
        {w.buttonGetCF,
         " Calibration factors for RED,GREEN and BLUE will be read from the sensor."},
        {w.editCFR, factor},
        {w.editCFG, factor},
        {w.editCFB, factor},
        {w.editSetValue, " Choose the setvalue for RED,GREEN and BLUE. "},
        {w.editMaxDelta, " Choose the maximum DELTA value of RED,GREEN and BLUE. "},
        {w.rawDisplays[0], raw},
        {w.rawDisplays[1], raw},
        {w.rawDisplays[2], raw},
        {w.rawBars[0], bars},
        {w.rawBars[1], bars},
        {w.rawBars[2], bars},
        {w.dispRawDelta,
         " Displays the delta of the raw values of RED, GREEN and BLUE. \n Delta is the peak to "
         "peak "
         "value of the lowest number of RED, GREEN or BLUE \n and the highest number of RED, GREEN "
         "or "
         "BLUE of the RAW-DATAS."},
        {o.buttonCalcOffset, " Detect the offset values for RED, GREEN and BLUE. "},
        {o.buttonSendOffset,
         " Offset values for RED,GREEN and BLUE will be send to the EEPROM of the sensor."},
        {o.buttonGetOffset, " Offset values for RED,GREEN and BLUE will be read from the sensor."},
        {o.editRedOffset, offset},
        {o.editGreenOffset, offset},
        {o.editBlueOffset, offset},
        {o.dispRedOffset, shown},
        {o.dispGreenOffset, shown},
        {o.dispBlueOffset, shown},
    };
    for (const auto& [control, text] : cases) {
        const auto help = h.app->help.helpFor(control);
        ASSERT_TRUE(help.has_value()) << text.toStdString();
        EXPECT_EQ(help->first, QStringLiteral("INFO!"));
        EXPECT_EQ(help->second, text);
    }
    // A real right click shows it and starts nothing.
    ShowWhitePanel();
    QTest::mouseClick(w.buttonCalcCF, Qt::RightButton);
    EXPECT_EQ(Popups(), std::vector<std::string>{Message("INFO!", cases[0].second)});
}

// ----- Offsets ----------------------------------------------------------------------------

TEST_F(CalibrationTest, OffsetsMeasuredEditedAndSent) {
    StartOn(Line::Tcp);
    h.model.setDarkLevels({40, 50, 60});
    ShowOffsetPanel();
    const auto confirmShown =
        Confirm("CALCULATE OFFSET", QStringLiteral("Make sure that transmitter is off. POWER=0."));

    h.popups.confirmAnswers = {0};
    QTest::mouseClick(Offsets().buttonCalcOffset, Qt::LeftButton);
    EXPECT_EQ(Popups(), std::vector<std::string>{confirmShown});
    EXPECT_TRUE(h.commands().isEmpty());

    h.popups.confirmAnswers = {1};
    QTest::mouseClick(Offsets().buttonCalcOffset, Qt::LeftButton);
    EXPECT_EQ(h.commands(), QList<Word>{CmdGetOffset});
    const sim::Rgb measured = h.model.offsets();
    EXPECT_EQ(OffsetFields(), (Factors{measured[0], measured[1], measured[2]}));
    const QStringList shown{QString::number(measured[0]), QString::number(measured[1]),
                            QString::number(measured[2])};
    EXPECT_EQ(OffsetDisplays(), shown);

    // A typed value (no Enter) is what goes out; the displays keep the measurement.
    h.model.clearReceived();
    TypeInto(Offsets().editGreenOffset, QStringLiteral("77"));
    QTest::mouseClick(Offsets().buttonSendOffset, Qt::LeftButton);
    EXPECT_EQ(h.model.offsets(), (sim::Rgb{measured[0], 77, measured[2]}));
    EXPECT_EQ(h.commands(), QList<Word>{CmdSendOffset} + TableFrames());
    EXPECT_EQ(h.app->link.LinkOk(), 1);
    EXPECT_EQ(OffsetDisplays(), shown);
    EXPECT_TRUE(Offsets().buttonSendOffset->isEnabled());
}

TEST_F(CalibrationTest, OffsetsSentOverTheSerialLine) {
    StartOn(Line::Serial);
    ShowOffsetPanel();
    Offsets().editRedOffset->SetValue(11);
    Offsets().editGreenOffset->SetValue(12);
    Offsets().editBlueOffset->SetValue(13);
    QTest::mouseClick(Offsets().buttonSendOffset, Qt::LeftButton);
    EXPECT_EQ(h.model.offsets(), (sim::Rgb{11, 12, 13}));
    EXPECT_EQ(h.model.cubeRootTable(), CubeRoots());
    EXPECT_EQ(h.app->link.LinkOk(), 1);
}

TEST_F(CalibrationTest, ReadingFillsTheFieldsOfBothPanelsButNotTheOffsetDisplays) {
    StartOn(Line::Tcp);
    ShowOffsetPanel();
    Offsets().dispRedOffset->setText(QStringLiteral("3"));
    const QStringList displays = OffsetDisplays();
    struct Read {
        QPushButton* button;
        bool onOffsetPanel;
    } const reads[] = {{Offsets().buttonGetOffset, true}, {White().buttonGetCF, false}};
    Word base = 900;
    for (const Read& r : reads) {
        r.onOffsetPanel ? ShowOffsetPanel() : ShowWhitePanel();
        h.model.clearReceived();
        h.model.setCalibrationFactors({base, Word(base + 1), Word(base + 2)});
        h.model.setOffsets({Word(base % 100), Word(base % 100 + 1), 65535});
        QTest::mouseClick(r.button, Qt::LeftButton);
        EXPECT_EQ(h.commands(), QList<Word>{CmdGetCF});
        EXPECT_EQ(Fields(), (Factors{base, Word(base + 1), Word(base + 2)}));
        EXPECT_EQ(OffsetFields(), (Factors{Word(base % 100), Word(base % 100 + 1), 65535}));
        EXPECT_EQ(OffsetDisplays(), displays);
        base += 200;
    }
}

// An answer that is not 36 bytes ends in the failure state with the fields as they were; the
// header and the echoed command of a read are not compared. Over the serial line, where an
// over-long answer is seen as such.
TEST_F(CalibrationTest, ReadAnswersAreCheckedOnlyForTheirLength) {
    StartOn(Line::Serial);
    struct Case {
        sim::FaultKind fault;
        bool taken;
    } const cases[] = {
        {sim::FaultKind::NoAnswer, false},   {sim::FaultKind::ShortAnswer, false},
        {sim::FaultKind::LongAnswer, false}, {sim::FaultKind::WrongHeader, true},
        {sim::FaultKind::WrongEcho, true},
    };
    Word value = 100;
    for (const Case& c : cases) {
        for (const bool measure : {false, true}) {
            SCOPED_TRACE(testing::Message()
                         << "fault " << int(c.fault) << (measure ? " measure" : " read"));
            ShowOffsetPanel();
            h.statusShown.clear();
            ++value;
            h.model.setDarkLevels({value, value, value});
            h.model.setOffsets({value, value, value});
            h.model.pushFault({c.fault});
            const Factors before = OffsetFields();
            if (measure) h.popups.confirmAnswers = {1};
            QTest::mouseClick(measure ? Offsets().buttonCalcOffset : Offsets().buttonGetOffset,
                              Qt::LeftButton);
            // What a measurement gives lies within its noise of the dark levels.
            const Word got = Offsets().editRedOffset->GetValue();
            if (c.taken) {
                EXPECT_NEAR(got, value, 3);
                EXPECT_FALSE(TimeoutShown());
            } else {
                EXPECT_EQ(OffsetFields(), before);
                EXPECT_TRUE(h.InFailureState());
            }
            EXPECT_TRUE(Offsets().buttonGetOffset->isEnabled());
        }
    }
}

// Which words each echo check compares, shown with answers whose one word was altered.
TEST_F(CalibrationTest, EchoChecksCompareExactlyTheirWords) {
    StartOn(Line::Tcp);
    struct Case {
        const char* what;
        bool factors;  // SEND CF (else SEND OFFSET, which the table follows)
        Command altered;
        int nth, word;
        bool acknowledged;
        int tableWrites;
    } const cases[] = {
        {"offset echo with other offsets", false, CmdSendOffset, 1, 2, true, 19},
        {"offset echo with another command", false, CmdSendOffset, 1, 1, false, 0},
        {"factor echo with another blue factor", true, CmdSendCF, 1, 4, false, 0},
        {"factor echo with another word 5", true, CmdSendCF, 1, 5, true, 0},
        {"table start echo with another address", false, CmdTableStart, 1, 2, true, 19},
        {"table start echo with another command", false, CmdTableStart, 1, 1, false, 0},
        {"first table frame with another last entry", false, CmdTableWrite, 1, 17, false, 1},
        {"last table frame with another last entry", false, CmdTableWrite, 19, 7, false, 19},
        {"last table frame with another word behind its entries", false, CmdTableWrite, 19, 8, true,
         19},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.factors ? ShowWhitePanel() : ShowOffsetPanel();
        h.model.clearReceived();
        h.statusShown.clear();
        h.model.scheduleFault(c.altered, c.nth, {sim::FaultKind::AlterWord, c.word, 0x0100});
        QTest::mouseClick(c.factors ? White().buttonSendCF : Offsets().buttonSendOffset,
                          Qt::LeftButton);
        EXPECT_EQ(h.app->link.LinkOk(), c.acknowledged ? 1 : 0);
        EXPECT_EQ(TimeoutShown(), !c.acknowledged);
        if (!c.acknowledged) {
            EXPECT_TRUE(h.InFailureState());
        }
        EXPECT_EQ(h.commands().count(CmdTableWrite), c.tableWrites);
    }
}

}  // namespace
}  // namespace varnek::apptest
