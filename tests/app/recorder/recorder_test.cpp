// The data recorder as the operator uses it: the record file chosen in the dialog, interval
// recordings (a fixed number of lines, stop during the wait, a sensor that stops answering),
// manual records during the live mode, triggered recordings over TCP and a serial line with
// every kind of input, and the graph panel that shows what was recorded.
#include "app/recorder/Recorder.h"

#include <gtest/gtest.h>
#include <qcustomplot.h>

#include <QDateTime>
#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <ctime>
#include <functional>

#include "AppHarness.h"
#include "app/MainPanel.h"
#include "app/acquisition/Acquisition.h"
#include "app/display/DataPanel.h"
#include "app/graphs/GraphPanel.h"
#include "app/recorder/RecorderPanel.h"
#include "app/settings/SettingsPanel.h"
#include "core/Events.h"
#include "toolkit/Graph.h"
#include "toolkit/QtPopups.h"
#include "toolkit/ValueRing.h"
#include "toolkit/WordSpin.h"

namespace varnek::apptest {
namespace {

const QString kSure = QStringLiteral("Are you sure, that you have selected the right file name?");
const QString kSaved = QStringLiteral("File has been saved!");

QString Warning(int blanks) {
    return QStringLiteral(" Make sure, that the file is not opened by any other program.") +
           QString(blanks, QLatin1Char(' ')) + QStringLiteral("\n Otherwise it can not be saved.");
}

// Runs `action` from the live loop's pause after the n-th shown frame.
class FrameHook : public LiveFrameProbe {
public:
    void FrameShown(double) override {
        ++frames;
        if (action) action(frames);
    }
    int frames = 0;
    std::function<void(int)> action;
};

class RecorderTest : public ::testing::Test {
protected:
    RecorderPanel& rec() { return *h.app->RECP; }
    GraphPanel& graphs() { return *h.app->GRAPHP; }
    sim::SensorEndpoint* sensor() {
        return h.tcp ? static_cast<sim::SensorEndpoint*>(h.tcp.get()) : h.pty.get();
    }

    void StartOn(Line line) {
        h.Start(line);
        ASSERT_EQ(h.app->link.LinkOk(), 1);
        sensor()->setTriggerPeriodMs(0);  // trigger events only when a test fires them
        OpenRecorder();
    }
    void StartOffline() {
        h.StartOffline();
        OpenRecorder();
    }
    void OpenRecorder() { QTest::mouseClick(h.app->MAINP->buttonRecorder, Qt::LeftButton); }
    static void Click(QAbstractButton* b) { QTest::mouseClick(b, Qt::LeftButton); }
    // Types a number into a field and presses Enter.
    static void Type(WordSpin* field, const char* digits) {
        field->selectAll();
        QTest::keyClicks(field, QString::fromLatin1(digits));
        QTest::keyClick(field, Qt::Key_Return);
    }
    // Data lines of a record file (the title line left out), without their line ends.
    QList<QByteArray> DataLines(const QString& path) const {
        QFile f(path);
        QList<QByteArray> lines;
        if (!f.open(QIODevice::ReadOnly)) return lines;
        for (const QByteArray& l : f.readAll().split('\n'))
            if (!l.isEmpty() && !l.startsWith("DATE\t"))
                lines << l.chopped(l.endsWith('\r') ? 1 : 0);
        return lines;
    }
    // The columns after date and time.
    static QByteArray Values(const QByteArray& line) { return line.split('\t').mid(2).join('\t'); }
    QString defaultFile() const { return h.path("RecordFile.dat"); }
    QList<double> RequestTimes(Word command) const {
        QList<double> times;
        for (const auto& f : h.model.received())
            if (f.isFrame() && f.command() == command) times << f.time;
        return times;
    }
    QList<ScriptedPopups::Shown> Shown() const { return h.popups.shown; }
    // The x values of the red record graph (its segments join into one plot).
    QList<double> RedGraphXs() {
        const Graph& red = *graphs().graphs[RedGraph];
        QList<double> xs;
        if (red.plotCount() == 0) return xs;
        for (const QPointF& point : red.plotPoints(red.plotHandles().first())) xs << point.x();
        return xs;
    }
    // Handles events until `condition` holds or `ms` have passed.
    static bool WaitFor(const std::function<bool()>& condition, int ms = 2000) {
        QElapsedTimer clock;
        clock.start();
        while (!condition() && clock.elapsed() < ms) WaitForEvents(std::chrono::milliseconds(20));
        return condition();
    }

    AppHarness h;
};

// ----- Panel ----------------------------------------------------------------------------------

TEST_F(RecorderTest, EachModeShowsItsControls) {
    StartOffline();
    RecorderPanel& p = rec();
    struct Case {
        Word mode;
        bool interval, values, recorded, running, startStop, manual, trig;
    } const cases[] = {
        {FixedCountMode, true, true, true, false, true, false, false},
        {ContinuousMode, true, false, false, true, true, false, false},
        {ManualMode, false, false, true, false, false, true, false},
        {TriggeredMode, false, false, false, true, false, false, true},
    };
    for (const Case& c : cases) {
        Commit(p.selectDataRec, c.mode);
        const auto shown = [&p](QWidget* w) { return w->isVisibleTo(&p); };
        EXPECT_EQ(shown(p.editInterval), c.interval) << c.mode;
        for (QWidget* w :
             {static_cast<QWidget*>(p.editRecVal), static_cast<QWidget*>(p.recordTimeBox),
              static_cast<QWidget*>(p.dispRemaining)})
            EXPECT_EQ(shown(w), c.values) << c.mode;
        EXPECT_EQ(shown(p.dispRecordedValues), c.recorded) << c.mode;
        EXPECT_EQ(shown(p.dispRunningCount), c.running) << c.mode;
        EXPECT_EQ(shown(p.buttonStartRecord), c.startStop) << c.mode;
        EXPECT_EQ(shown(p.buttonStopRecord), c.startStop) << c.mode;
        EXPECT_EQ(shown(p.buttonManualRecord), c.manual) << c.mode;
        EXPECT_EQ(shown(p.buttonStartTrigRec), c.trig) << c.mode;
        EXPECT_EQ(shown(p.buttonStopTrigRec), c.trig) << c.mode;
        for (QWidget* w :
             {static_cast<QWidget*>(p.selectDataRec), static_cast<QWidget*>(p.buttonSelRecFile),
              static_cast<QWidget*>(p.dispRecFile)})
            EXPECT_TRUE(shown(w)) << c.mode;
    }
}

TEST_F(RecorderTest, RecordTimeOfIntervalTimesValues) {
    StartOffline();
    RecorderPanel& p = rec();
    struct Case {
        const char* interval;
        const char* values;
        const char* shown[4];  // days, hours, minutes, seconds
    } const cases[] = {
        {"43200", "6", {"3", "0", "0", "0"}},  // 3 days; 86400 s is beyond a 16-bit interval
        {"3661", "1", {"0", "1", "1", "1"}},
        {"65535", "65535", {"49708", "18", "3", "45"}},
    };
    for (const Case& c : cases) {
        Type(p.editInterval, c.interval);
        Type(p.editRecVal, c.values);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(p.dispRecordTime[static_cast<std::size_t>(i)]->text(),
                      QLatin1String(c.shown[i]))
                << c.interval << " x " << c.values << ", display " << i;
        EXPECT_EQ(p.dispRemaining->text(), QLatin1String(c.values));
        EXPECT_EQ(p.dispRecordedValues->text(), QStringLiteral("0"));
    }
}

TEST_F(RecorderTest, FileDialogChoosesNewOrEmptiedFilesAndKeepsThePreviousOtherwise) {
    StartOffline();
    RecorderPanel& p = rec();
    const QString start = h.app->recorder.RecordFilePath;
    h.writeFile("Old.dat", "old line\r\n");
    const QByteArray title =
        "DATE\tTIME\tRED\tGREEN\tBLUE\tX s\tY i\tINT M\tCOLOR\tdelta C\tTEMP\t\r\n";
    struct Case {
        const char* name;
        FileSelection answer;
        int confirm;
        QString path;             // RecordFilePath afterwards
        QList<QString> messages;  // texts of the messages shown
        const char* file;         // the chosen file afterwards
        QByteArray content;
    } const cases[] = {
        {"cancelled",
         {},
         0,
         start,
         {QStringLiteral("No filename was choosen! \nRecording will not be done! ")},
         "Old.dat",
         "old line\r\n"},
        {"existing, not confirmed",
         {1, h.path("Old.dat")},
         0,
         start,
         {},
         "Old.dat",
         "old line\r\n"},
        {"existing, confirmed",
         {1, h.path("Old.dat")},
         1,
         h.path("Old.dat"),
         {Warning(36)},
         "Old.dat",
         title},
        {"new", {2, h.path("New.dat")}, 0, h.path("New.dat"), {}, "New.dat", title},
    };
    for (const Case& c : cases) {
        h.popups.shown.clear();
        h.popups.fileAnswers = {c.answer};
        h.popups.confirmAnswers = {c.confirm};
        Click(p.buttonSelRecFile);
        EXPECT_EQ(h.popups.lastFileRequest.title, QStringLiteral("FILENAME!")) << c.name;
        EXPECT_EQ(h.popups.lastFileRequest.filter, QStringLiteral("*.dat")) << c.name;
        EXPECT_EQ(h.popups.lastFileRequest.defaultFileName, QStringLiteral("RecordFile.dat"))
            << c.name;
        EXPECT_EQ(h.app->recorder.RecordFilePath, c.path) << c.name;
        EXPECT_EQ(p.dispRecFile->text(), c.path) << c.name;
        QList<QString> texts;
        for (const auto& m : h.popups.messages()) {
            texts << m.text;
            EXPECT_EQ(m.title, QStringLiteral("ATTENTION!")) << c.name;
        }
        EXPECT_EQ(texts, c.messages) << c.name;
        EXPECT_EQ(h.readFile(c.file), c.content) << c.name;
    }
}

// ----- Interval recording ---------------------------------------------------------------------

TEST_F(RecorderTest, FixedCountRecordsItsLinesOneIntervalApart) {
    StartOn(Line::Tcp);
    RecorderPanel& p = rec();
    Type(p.editInterval, "1");
    Type(p.editRecVal, "3");
    // While each line is recorded: the start button red, the fields locked.
    QList<bool> lockedWhileRecording;
    QObject::connect(p.dispRecordedValues, &QLineEdit::textChanged, &p, [&] {
        lockedWhileRecording << (ButtonColour(p.buttonStartRecord) == kRed &&
                                 p.editInterval->isReadOnly() && p.editRecVal->isReadOnly() &&
                                 Dimmed(p.selectDataRec));
    });
    h.model.clearReceived();
    h.popups.shown.clear();
    h.popups.confirmAnswers = {1};
    Click(p.buttonStartRecord);

    // Into the start-up default file, which did not exist: created without a title line.
    EXPECT_FALSE(h.readFile("RecordFile.dat").startsWith("DATE"));
    EXPECT_EQ(DataLines(defaultFile()).size(), 3);
    EXPECT_EQ(p.dispRecordedValues->text(), QStringLiteral("3"));
    EXPECT_EQ(p.dispRemaining->text(), QStringLiteral("0"));
    const QList<double> times = RequestTimes(CmdGetData);
    ASSERT_EQ(times.size(), 3);
    for (int i = 1; i < 3; ++i) {
        EXPECT_GE(times[i] - times[i - 1], 0.99);
        EXPECT_LT(times[i] - times[i - 1], 1.5);
    }
    EXPECT_EQ(lockedWhileRecording, QList<bool>({true, true, true}));
    ASSERT_EQ(Shown().size(), 3);
    EXPECT_EQ(Shown()[0].text, kSure);
    EXPECT_EQ(Shown()[1].text, Warning(34));
    EXPECT_EQ(Shown()[2].title, QStringLiteral("INFO!"));
    EXPECT_EQ(Shown()[2].text, kSaved);
    EXPECT_EQ(ButtonColour(p.buttonStartRecord), kLightGrey);
    EXPECT_FALSE(p.editInterval->isReadOnly());
    EXPECT_FALSE(Dimmed(p.buttonStartRecord));
}

TEST_F(RecorderTest, StopDuringTheWaitEndsTheRecordingWithoutAFurtherLine) {
    StartOn(Line::Tcp);
    RecorderPanel& p = rec();
    Type(p.editInterval, "2");
    Type(p.editRecVal, "5");
    QObject::connect(p.dispRecordedValues, &QLineEdit::textChanged, &p, [&](const QString& text) {
        if (text == QLatin1String("1")) QTimer::singleShot(0, [&p] { Click(p.buttonStopRecord); });
    });
    h.model.clearReceived();
    h.popups.confirmAnswers = {1};
    QElapsedTimer took;
    took.start();
    Click(p.buttonStartRecord);
    EXPECT_LT(took.elapsed(), 1000);  // well inside the 2 s interval
    EXPECT_EQ(DataLines(defaultFile()).size(), 1);
    EXPECT_EQ(RequestTimes(CmdGetData).size(), 1);
    EXPECT_EQ(p.dispRemaining->text(), QStringLiteral("4"));
    EXPECT_EQ(h.popups.messages().last().text, kSaved);
}

// A line claims a measurement at its time: an exchange that failed writes none.
TEST_F(RecorderTest, TimeoutWritesNoLineAndEndsTheRecording) {
    StartOn(Line::Tcp);
    RecorderPanel& p = rec();
    h.writeFile("Chosen.dat", "lines of another recording\r\n");
    h.popups.fileAnswers = {{1, h.path("Chosen.dat")}};
    h.popups.confirmAnswers = {1};
    Click(p.buttonSelRecFile);
    Type(p.editInterval, "1");

    h.model.setObjectColour({1000, 2000, 3000});
    Type(p.editRecVal, "1");
    h.popups.confirmAnswers = {1};
    Click(p.buttonStartRecord);

    // A second recording into the same file: one good frame, then the sensor stops answering.
    h.model.setObjectColour({1111, 2222, 3333});
    h.model.scheduleFault(CmdGetData, 2, {sim::FaultKind::NoAnswer});
    Type(p.editRecVal, "3");
    h.popups.shown.clear();
    h.popups.confirmAnswers = {1};
    Click(p.buttonStartRecord);

    const QByteArray file = h.readFile("Chosen.dat");
    EXPECT_TRUE(file.startsWith("DATE\tTIME\t"));
    EXPECT_EQ(file.count("DATE"), 1);
    const QList<QByteArray> lines = DataLines(h.path("Chosen.dat"));
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(Values(lines[0]).startsWith("1000\t2000\t3000\t"));
    EXPECT_TRUE(Values(lines[1]).startsWith("1111\t2222\t3333\t"));
    EXPECT_EQ(RequestTimes(CmdGetData).size(), 3);  // nothing asked after the failure
    EXPECT_TRUE(h.InFailureState());
    EXPECT_EQ(p.dispRecordedValues->text(), QStringLiteral("1"));
    EXPECT_EQ(p.dispRemaining->text(), QStringLiteral("2"));
    EXPECT_EQ(h.popups.messages().last().text, kSaved);
    EXPECT_FALSE(Dimmed(p.buttonStartRecord));
}

// An answer that comes whole but is no data frame is no measurement either: no line from it.
TEST_F(RecorderTest, AnswerThatIsNoDataFrameWritesNoLineAndEndsTheRecording) {
    StartOn(Line::Tcp);
    RecorderPanel& p = rec();
    h.popups.fileAnswers = {{1, h.path("Chosen.dat")}};
    h.popups.confirmAnswers = {1};
    Click(p.buttonSelRecFile);
    Type(p.editInterval, "1");

    h.model.setObjectColour({1111, 2222, 3333});
    h.model.scheduleFault(CmdGetData, 2, {sim::FaultKind::WrongHeader});
    Type(p.editRecVal, "3");
    h.popups.confirmAnswers = {1};
    Click(p.buttonStartRecord);

    const QList<QByteArray> lines = DataLines(h.path("Chosen.dat"));
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(Values(lines[0]).startsWith("1111\t2222\t3333\t"));
    EXPECT_EQ(RequestTimes(CmdGetData).size(), 2);  // nothing asked after the failure
    EXPECT_TRUE(h.InFailureState());
    EXPECT_EQ(p.dispRecordedValues->text(), QStringLiteral("1"));
}

// ----- Manual records, the record graphs ------------------------------------------------------

TEST_F(RecorderTest, ManualRecordsDuringLiveModeAddOneSegmentPerLine) {
    StartOn(Line::Tcp);
    RecorderPanel& p = rec();
    Commit(p.selectDataRec, ManualMode);
    FrameHook hook;
    h.app->live.probe = &hook;
    hook.action = [&](int frame) {
        if (frame <= 3) {
            QTimer::singleShot(0, [&p] { Click(p.buttonManualRecord); });
            h.model.setObjectColour({Word(1000 + 100 * frame), Word(500 + frame), Word(300)});
        } else {
            QTimer::singleShot(0, [this] { Click(h.app->MAINP->buttonStop); });
        }
    };
    h.model.setObjectColour({1000, 500, 300});
    Click(h.app->MAINP->buttonGo);
    h.app->live.probe = nullptr;

    EXPECT_EQ(p.dispRecordedValues->text(), QStringLiteral("3"));
    const QList<QByteArray> lines = DataLines(defaultFile());
    ASSERT_EQ(lines.size(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(Values(lines[i]).startsWith(QByteArray::number(1000 + 100 * i) + '\t'))
            << lines[i].constData();

    const Rgb colours[kRecordGraphCount] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFF0000,
                                            0x00FF00, 0x008080, 0x008080};
    for (int g = 0; g < kRecordGraphCount; ++g) {
        const Graph& graph = *graphs().graphs[static_cast<std::size_t>(g)];
        ASSERT_EQ(graph.plotCount(), 1) << g;  // the segments join into one plot
        const int plot = graph.plotHandles().first();
        EXPECT_EQ(graph.plotColour(plot), colours[g]) << g;
        EXPECT_EQ(graph.plotPoints(plot).last().x(), 2.0) << g;  // the fourth frame is not recorded
    }
    const Graph& red = *graphs().graphs[RedGraph];
    EXPECT_EQ(red.plotPoints(red.plotHandles().first()).first(), QPointF(0, 1000));
    EXPECT_EQ(red.plotPoints(red.plotHandles().first()).last(), QPointF(2, 1200));
    EXPECT_EQ(graphs().valueDisplays[RedGraph]->text(), QStringLiteral("1200"));

    // A mode change clears the graphs.
    Commit(p.selectDataRec, FixedCountMode);
    EXPECT_EQ(red.plotCount(), 0);
}

TEST_F(RecorderTest, FileThatCannotBeOpenedIsSkippedLineByLine) {
    StartOffline();
    RecorderPanel& p = rec();
    ASSERT_TRUE(QDir(h.dir.path()).mkdir(QStringLiteral("share")));
    const QString path = h.path("share/Record.dat");
    h.popups.fileAnswers = {{2, path}};
    Click(p.buttonSelRecFile);
    Commit(p.selectDataRec, ManualMode);

    ASSERT_TRUE(QDir(h.path("share")).removeRecursively());  // the share went away
    Click(p.buttonManualRecord);
    Click(p.buttonManualRecord);
    EXPECT_EQ(p.dispRecordedValues->text(), QStringLiteral("2"));
    EXPECT_FALSE(QFile::exists(path));

    ASSERT_TRUE(QDir(h.dir.path()).mkdir(QStringLiteral("share")));  // and is back
    Click(p.buttonManualRecord);
    EXPECT_EQ(p.dispRecordedValues->text(), QStringLiteral("3"));
    const QList<QByteArray> lines = DataLines(path);
    ASSERT_EQ(lines.size(), 1);
    // No frame has been received: the start values.
    EXPECT_EQ(Values(lines[0]), QByteArray("0\t0\t0\t0\t0\t0\t0\t0\t0"));
    EXPECT_FALSE(Dimmed(p.buttonManualRecord));
}

// ----- Triggered recording --------------------------------------------------------------------

// Plays the sensor's side of a triggered recording from inside the recording loop: each step
// sends its bytes once the program has taken in those of the step before (`taken`); after the
// last one STOP TRIG is clicked. Gives up after a few seconds, so a fault cannot hang the suite.
class TriggerScript : public QObject {
public:
    struct Step {
        std::function<void()> send;
        std::function<bool()> taken;
    };
    TriggerScript(sim::SensorModel& model, QList<Step> steps, QAbstractButton* stop)
        : model_(model), steps_(std::move(steps)), stop_(stop) {
        connect(&timer_, &QTimer::timeout, this, [this] { Tick(); });
        timer_.start(2);
        clock_.start();
    }
    bool timedOut = false;
    int stepsDone = 0;

private:
    void Tick() {
        if (clock_.elapsed() > 5000) {
            timedOut = true;
            Finish();
        } else if (!model_.triggeredStreaming()) {
            return;  // the sensor has not been switched on yet
        } else if (!sent_) {
            steps_[stepsDone].send();
            sent_ = true;
        } else if (steps_[stepsDone].taken()) {
            sent_ = false;
            if (++stepsDone == steps_.size()) Finish();
        }
    }
    void Finish() {
        timer_.stop();
        QTest::mouseClick(stop_, Qt::LeftButton);
    }
    sim::SensorModel& model_;
    QList<Step> steps_;
    QAbstractButton* stop_;
    QTimer timer_;
    QElapsedTimer clock_;
    bool sent_ = false;
};

// The sensor triggers once; when that frame has been recorded, STOP TRIG is clicked.
std::unique_ptr<TriggerScript> OneTrigger(sim::SensorModel& model, sim::SensorEndpoint* sensor,
                                          RecorderPanel& p) {
    return std::make_unique<TriggerScript>(
        model,
        QList<TriggerScript::Step>{
            {[sensor] { sensor->triggerNow(); },
             [&p] { return p.dispRunningCount->text() == QLatin1String("1"); }}},
        p.buttonStopTrigRec);
}

class TriggeredRecordingTest : public RecorderTest, public ::testing::WithParamInterface<Line> {};

TEST_P(TriggeredRecordingTest, RecordsWholeFramesWithTheHeaderAndSurvivesAnyInput) {
    const bool tcp = GetParam() == Line::Tcp;
    StartOn(GetParam());
    RecorderPanel& p = rec();
    Commit(p.selectDataRec, TriggeredMode);
    Transport& t = h.app->transport;
    const auto lines = [&p] { return p.dispRunningCount->text().toInt(); };
    const auto trigger = [this](sim::TriggerEvent e) {
        h.model.pushTriggerEvent(e);
        sensor()->triggerNow();
    };
    constexpr int kGarbage = 3000;
    TriggerScript script(
        h.model,
        {
            {[&] { trigger({sim::TriggerKind::Frame}); }, [&] { return lines() == 1; }},
            {[&] { trigger({sim::TriggerKind::ForeignHeader}); },
             [&] { return h.app->link.image[image::kDataFrame] == kFrameHeaderValue; }},
            // Over TCP both frames are taken at once; in a serial queue they are dropped.
            {[&] {
                 trigger({sim::TriggerKind::Together, 2});
             },
             [&] { return tcp ? lines() == 3 : t.RxRemaining == -kFrameBytes; }},
            {[&] { trigger({sim::TriggerKind::Frame}); }, [&] { return lines() == (tcp ? 4 : 2); }},
            {[&] { sensor()->sendGarbage(kGarbage); },
             [&] {
                 return tcp ? t.RxRemaining == kFrameBytes - kGarbage % kFrameBytes
                            : t.RxRemaining != 0;
             }},
        },
        p.buttonStopTrigRec);
    h.model.clearReceived();
    h.popups.shown.clear();
    h.popups.confirmAnswers = {1};
    Click(p.buttonStartTrigRec);

    EXPECT_FALSE(script.timedOut) << "steps done: " << script.stepsDone;
    const int expected = tcp ? 4 : 2;
    const QList<QByteArray> recorded = DataLines(defaultFile());
    ASSERT_EQ(recorded.size(), expected);
    for (const QByteArray& l : recorded)
        EXPECT_TRUE(Values(l).startsWith("2000\t1500\t800\t")) << l.constData();
    EXPECT_EQ(lines(), expected);
    EXPECT_EQ(graphs().valueDisplays[BlueGraph]->text(), QStringLiteral("800"));
    // Switched on, nothing asked while waiting, switched off.
    EXPECT_TRUE(WaitFor([this] { return h.commands().size() >= 2; }));
    EXPECT_EQ(h.commands(), QList<Word>({CmdTrigRec, CmdTrigRec}));
    EXPECT_EQ(h.model.received().first().word(2), 1);
    EXPECT_EQ(h.model.received().last().word(2), 0);
    EXPECT_FALSE(h.model.triggeredStreaming());
    ASSERT_EQ(Shown().size(), 3);
    EXPECT_EQ(Shown()[0].text, kSure);
    EXPECT_EQ(Shown()[1].text, Warning(42));
    EXPECT_EQ(Shown()[2].text, kSaved);
    EXPECT_EQ(ButtonColour(p.buttonStartTrigRec), kLightGrey);
    EXPECT_FALSE(Dimmed(p.buttonStartTrigRec));
}

INSTANTIATE_TEST_SUITE_P(Lines, TriggeredRecordingTest, ::testing::Values(Line::Tcp, Line::Serial),
                         [](const auto& info) {
                             return info.param == Line::Tcp ? "Tcp" : "Serial";
                         });

// "File has been saved!" only when the file took every line; otherwise the operator learns
// how many lines of how many it did not take, and which file it is.
TEST_F(RecorderTest, LinesTheFileDidNotTakeAreReportedInsteadOfSaved) {
    StartOn(Line::Tcp);
    RecorderPanel& p = rec();
    ASSERT_TRUE(QDir(h.dir.path()).mkdir(QStringLiteral("share")));
    const QString path = h.path("share/Record.dat");
    h.popups.fileAnswers = {{2, path}};
    Click(p.buttonSelRecFile);
    Type(p.editInterval, "1");
    const auto removeShare = [this] { ASSERT_TRUE(QDir(h.path("share")).removeRecursively()); };
    struct Case {
        const char* name;
        Word mode;
        QAbstractButton* start;
        const char* values;
        int removeAfter;  // lines; -1: never
        QString message;
    } const cases[] = {
        {"every line written", FixedCountMode, p.buttonStartRecord, "2", -1, kSaved},
        {"folder removed after the first line", FixedCountMode, p.buttonStartRecord, "3", 1,
         QStringLiteral(" 2 of 3 lines could not be written to the record file \n %1 ")},
        {"folder gone before the recording", FixedCountMode, p.buttonStartRecord, "2", 0,
         QStringLiteral(" 2 of 2 lines could not be written to the record file \n %1 ")},
        {"triggered, folder gone", TriggeredMode, p.buttonStartTrigRec, "", 0,
         QStringLiteral(" 1 of 1 lines could not be written to the record file \n %1 ")},
    };
    for (const Case& c : cases) {
        QDir(h.dir.path()).mkdir(QStringLiteral("share"));
        Commit(p.selectDataRec, c.mode);
        if (c.mode == FixedCountMode) Type(p.editRecVal, c.values);
        if (c.removeAfter == 0) removeShare();
        QObject context;
        QObject::connect(p.dispRecordedValues, &QLineEdit::textChanged, &context,
                         [&](const QString& text) {
                             if (c.removeAfter > 0 && text.toInt() == c.removeAfter) removeShare();
                         });
        std::unique_ptr<TriggerScript> script;
        if (c.mode == TriggeredMode) script = OneTrigger(h.model, sensor(), p);
        h.popups.shown.clear();
        h.popups.confirmAnswers = {1};
        Click(c.start);

        ASSERT_FALSE(h.popups.messages().isEmpty()) << c.name;
        const ScriptedPopups::Shown last = h.popups.messages().last();
        const bool saved = c.message == kSaved;
        EXPECT_EQ(last.title, saved ? QStringLiteral("INFO!") : QStringLiteral("ATTENTION!"))
            << c.name;
        EXPECT_EQ(last.text, saved ? kSaved : c.message.arg(path)) << c.name;
        if (script) {
            EXPECT_FALSE(script->timedOut) << c.name;
        }
    }
}

// Closing the recorder panel switches the triggered transmission off with a frame that awaits
// no answer. Written while a recording waits, it must leave that wait alone: no line from the
// bytes of an earlier answer, no real answer thrown away.
TEST_P(TriggeredRecordingTest, ClosingThePanelDuringARecordingMakesNoLineUp) {
    StartOn(GetParam());
    RecorderPanel& p = rec();
    h.model.setObjectColour({1234, 2345, 3456});
    h.app->transport.answerTimeout = 3.0;  // the protocol's own time-out
    // What the operator clicks once the sensor has received a frame of `command` with `value`
    // in word 2 (any value when negative).
    struct Step {
        Word command;
        int value;
        QAbstractButton* click;
    };
    struct Case {
        const char* name;
        Word mode;
        QAbstractButton* start;
        QList<Step> steps;
        int lines;  // all of them with the sensor's values
    } const cases[] = {
        // Switched on, closed before any trigger, then stopped with the main Stop button.
        {"triggered, no trigger yet",
         TriggeredMode,
         p.buttonStartTrigRec,
         {{CmdTrigRec, 1, p.buttonClose}, {CmdTrigRec, 0, h.app->MAINP->buttonStop}},
         0},
        // One value whose answer comes 1.5 s late; closed while the answer is awaited.
        {"interval, answer late",
         FixedCountMode,
         p.buttonStartRecord,
         {{CmdGetData, -1, p.buttonClose}},
         1},
    };
    h.model.scheduleFault(CmdGetData, 1, {sim::FaultKind::Delay, 1500});
    for (const Case& c : cases) {
        OpenRecorder();
        Commit(p.selectDataRec, c.mode);
        Type(p.editInterval, "1");
        Type(p.editRecVal, "1");
        QFile::remove(defaultFile());
        h.popups.shown.clear();
        h.popups.confirmAnswers = {1};
        QObject context;
        QObject::connect(sensor(), &sim::SensorEndpoint::frameReceived, &context, [&] {
            const sim::ReceivedFrame& f = h.model.received().last();
            for (const Step& step : c.steps)
                if (f.isFrame() && f.command() == step.command &&
                    (step.value < 0 || f.word(2) == step.value))
                    QTimer::singleShot(0, &context, [&step] { Click(step.click); });
        });
        Click(c.start);

        const QList<QByteArray> lines = DataLines(defaultFile());
        EXPECT_EQ(lines.size(), c.lines) << c.name;
        for (const QByteArray& l : lines)
            EXPECT_TRUE(Values(l).startsWith("1234\t2345\t3456\t"))
                << c.name << ": " << l.constData();
        EXPECT_FALSE(p.isVisible()) << c.name;
        EXPECT_EQ(h.popups.messages().last().text, kSaved) << c.name;
        EXPECT_FALSE(Dimmed(c.start)) << c.name;
    }
}

TEST_F(RecorderTest, ClosingThePanelSwitchesTheTriggeredTransmissionOff) {
    StartOn(Line::Tcp);
    h.model.setTriggeredStreaming(true);  // as a sensor left streaming by an earlier session
    h.model.clearReceived();
    Click(rec().buttonClose);
    EXPECT_TRUE(WaitFor([this] { return !h.commands().isEmpty(); }));
    EXPECT_EQ(h.commands(), QList<Word>({CmdTrigRec}));
    EXPECT_EQ(h.model.received().first().word(2), 0);
    EXPECT_FALSE(h.model.triggeredStreaming());
    EXPECT_FALSE(rec().isVisible());
}

// ----- Rules of the start buttons, the mode selector and the clock ----------------------------

// Each start asks first. An interval start has cleared the record graphs before it asks, also
// when the answer is no; a triggered start continues them from the last sample.
TEST_F(RecorderTest, StartButtonsAskFirstAndOnlyTheIntervalStartClearsTheGraphs) {
    StartOn(Line::Tcp);
    RecorderPanel& p = rec();
    Type(p.editInterval, "1");
    Type(p.editRecVal, "1");
    // One recording of one line, started with `start` and answered `confirm`.
    const auto record = [&](QAbstractButton* start, int confirm) {
        std::unique_ptr<TriggerScript> script;
        if (start == p.buttonStartTrigRec && confirm == 1)
            script = OneTrigger(h.model, sensor(), p);
        h.popups.confirmAnswers = {confirm};
        Click(start);
        if (script) {
            EXPECT_FALSE(script->timedOut);
        }
    };
    struct Case {
        const char* name;
        Word mode;
        QAbstractButton* start;
        int confirm;
        QList<double> xs;  // of the record graph afterwards; a single sample is drawn twice
        QList<Word> asked;
        int lines;
    } const cases[] = {
        {"interval, yes", FixedCountMode, p.buttonStartRecord, 1, {0, 0}, {CmdGetData}, 1},
        {"interval, no", FixedCountMode, p.buttonStartRecord, 0, {}, {}, 0},
        {"triggered, yes",
         TriggeredMode,
         p.buttonStartTrigRec,
         1,
         {0, 0, 1},
         {CmdTrigRec, CmdTrigRec},
         1},
        {"triggered, no", TriggeredMode, p.buttonStartTrigRec, 0, {0, 0}, {}, 0},
    };
    for (const Case& c : cases) {
        Commit(p.selectDataRec, c.mode);
        record(c.start, 1);  // the graphs hold one sample
        ASSERT_EQ(RedGraphXs(), QList<double>({0, 0})) << c.name;
        EXPECT_TRUE(WaitFor([this] { return !h.model.triggeredStreaming(); })) << c.name;
        const qsizetype linesBefore = DataLines(defaultFile()).size();
        h.model.clearReceived();
        h.popups.shown.clear();
        record(c.start, c.confirm);

        EXPECT_EQ(RedGraphXs(), c.xs) << c.name;
        EXPECT_TRUE(WaitFor([&] { return h.commands().size() >= c.asked.size(); })) << c.name;
        EXPECT_EQ(h.commands(), c.asked) << c.name;
        EXPECT_EQ(DataLines(defaultFile()).size() - linesBefore, c.lines) << c.name;
        if (c.confirm == 0) {
            ASSERT_EQ(Shown().size(), 1) << c.name;  // the question only: no warning, no "saved"
            EXPECT_EQ(Shown()[0].text, kSure) << c.name;
            EXPECT_FALSE(Dimmed(c.start)) << c.name;
        }
    }
}

// Switching to manual mode starts its count again: record, switch away and back, record -> 1.
TEST_F(RecorderTest, SwitchingToManualModeRestartsTheRecordedCount) {
    StartOffline();
    RecorderPanel& p = rec();
    Commit(p.selectDataRec, ManualMode);
    Click(p.buttonManualRecord);
    Click(p.buttonManualRecord);
    EXPECT_EQ(p.dispRecordedValues->text(), QStringLiteral("2"));
    Commit(p.selectDataRec, TriggeredMode);
    Commit(p.selectDataRec, ManualMode);
    EXPECT_EQ(p.dispRecordedValues->text(), QStringLiteral("0"));
    Click(p.buttonManualRecord);
    EXPECT_EQ(p.dispRecordedValues->text(), QStringLiteral("1"));
}

// The live mode shows frames, it does not record them: the record graphs and their value
// displays stay as the last record left them.
TEST_F(RecorderTest, LiveModeAloneLeavesTheRecordGraphsAlone) {
    StartOn(Line::Tcp);
    RecorderPanel& p = rec();
    Commit(p.selectDataRec, ManualMode);
    Click(p.buttonManualRecord);  // no frame yet: the start values
    Click(p.buttonManualRecord);
    ASSERT_EQ(RedGraphXs(), QList<double>({0, 0, 1}));
    const Graph& red = *graphs().graphs[RedGraph];
    const QList<QPointF> points = red.plotPoints(red.plotHandles().first());

    FrameHook hook;
    h.app->live.probe = &hook;
    hook.action = [this](int frame) {
        if (frame == 3) QTimer::singleShot(0, [this] { Click(h.app->MAINP->buttonStop); });
    };
    h.model.setObjectColour({1000, 500, 300});
    Click(h.app->MAINP->buttonGo);
    h.app->live.probe = nullptr;
    ASSERT_GE(hook.frames, 3);

    ASSERT_EQ(red.plotCount(), 1);
    EXPECT_EQ(red.plotPoints(red.plotHandles().first()), points);
    EXPECT_EQ(graphs().valueDisplays[RedGraph]->text(), QStringLiteral("0"));
}

// Cycles start one interval apart, counted from the start of the cycle's request: a late
// answer does not push the next request back, and a cycle longer than the interval is followed
// at once by the next. Checked on the times the sensor received the requests; each bound keeps
// half a second or more from the nearest time the rule allows and from the nearest time a
// recording that counted from the answer would give (which the sensor's delay makes certain).
TEST_F(RecorderTest, CyclesStartOneIntervalApartAlsoWhenTheSensorAnswersLate) {
    StartOn(Line::Tcp);
    RecorderPanel& p = rec();
    h.app->transport.answerTimeout = 3.0;  // the protocol's own time-out
    Type(p.editInterval, "1");
    struct Case {
        const char* name;
        QList<int> delaysMs;  // of the answers, request by request
        double minGap, maxGap;
    } const cases[] = {
        // From the answer on: 1.6 s or more.
        {"every answer 0.6 s late", {600, 600, 600}, 0.99, 1.55},
        // From the answer on: 2.5 s or more.
        {"first cycle 1.5 s long", {1500, 0}, 1.5, 2.0},
    };
    for (const Case& c : cases) {
        for (int i = 0; i < c.delaysMs.size(); ++i)
            if (c.delaysMs[i] > 0)
                h.model.scheduleFault(CmdGetData, i + 1, {sim::FaultKind::Delay, c.delaysMs[i]});
        Type(p.editRecVal, QByteArray::number(c.delaysMs.size()).constData());
        h.model.clearReceived();
        h.popups.confirmAnswers = {1};
        Click(p.buttonStartRecord);

        const QList<double> times = RequestTimes(CmdGetData);
        ASSERT_EQ(times.size(), c.delaysMs.size()) << c.name;
        for (int i = 1; i < times.size(); ++i) {
            EXPECT_GE(times[i] - times[i - 1], c.minGap) << c.name << ", request " << i;
            EXPECT_LT(times[i] - times[i - 1], c.maxGap) << c.name << ", request " << i;
        }
        EXPECT_FALSE(h.InFailureState()) << c.name;
    }
}

// Sets the time zone for the life of the object and restores the one before.
class TimeZone {
public:
    explicit TimeZone(const char* tz) {
        if (const char* old = std::getenv("TZ")) old_ = old;
        setenv("TZ", tz, 1);
        tzset();
    }
    ~TimeZone() {
        if (old_.isNull())
            unsetenv("TZ");
        else
            setenv("TZ", old_.constData(), 1);
        tzset();
    }

private:
    QByteArray old_;
};

// Date and time of a line are the computer's local ones: under a zone 14 hours ahead of UTC
// they are UTC plus 14 hours, which differs from UTC in the date or the hour at any time.
TEST_F(RecorderTest, LinesCarryTheLocalDateAndTime) {
    StartOffline();
    RecorderPanel& p = rec();
    Commit(p.selectDataRec, ManualMode);
    const TimeZone zone("VTZ-14");  // POSIX form: 14 hours east of Greenwich
    const auto local = [] {
        return QDateTime::currentDateTimeUtc().addSecs(14 * 3600).toString(
            QStringLiteral("MM-dd-yyyy\tHH:mm:ss"));
    };
    const QString before = local();
    Click(p.buttonManualRecord);
    const QString after = local();
    const QList<QByteArray> lines = DataLines(defaultFile());
    ASSERT_EQ(lines.size(), 1);
    const QString stamp = QString::fromLatin1(lines[0].left(19));
    // MM-dd-yyyy sorts by time within one year; a New Year's Eve run may see both years.
    EXPECT_TRUE(stamp == before || stamp == after ||
                (before.mid(6, 4) == after.mid(6, 4) && before < stamp && stamp < after))
        << stamp.toStdString() << " not between " << before.toStdString() << " and "
        << after.toStdString();
}

// The record-file dialog starts in the folder of the current record file and confirms with
// "OK" also while a folder is selected in it.
TEST_F(RecorderTest, FileDialogStartsInTheRecordFilesFolderAndConfirmsWithOk) {
    StartOffline();
    RecorderPanel& p = rec();
    ASSERT_TRUE(QDir(h.dir.path()).mkpath(QStringLiteral("records/sub")));
    h.popups.fileAnswers = {{2, h.path("records/Mine.dat")}};
    Click(p.buttonSelRecFile);
    EXPECT_EQ(QDir(h.popups.lastFileRequest.defaultDirectory).absolutePath().toStdString(),
              QDir(h.dir.path()).absolutePath().toStdString());
    Click(p.buttonSelRecFile);  // cancelled: the file stays
    const FileSelectRequest asked = h.popups.lastFileRequest;
    EXPECT_EQ(QDir(asked.defaultDirectory).absolutePath().toStdString(),
              QDir(h.path("records")).absolutePath().toStdString());

    // The real dialog with what the recorder asked for.
    QString startedIn;
    QStringList buttonTexts;
    bool folderSeen = false;
    QTimer::singleShot(0, [&] {
        QFileDialog* dialog = nullptr;
        (void)QTest::qWaitFor([&dialog] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* d = qobject_cast<QFileDialog*>(w); d != nullptr && d->isVisible())
                    dialog = d;
            return dialog != nullptr;
        });
        if (dialog == nullptr) return;
        startedIn = dialog->directory().absolutePath();
        QPushButton* accept = nullptr;
        auto* box = dialog->findChild<QDialogButtonBox*>();
        for (QAbstractButton* b : box->buttons())
            if (box->buttonRole(b) == QDialogButtonBox::AcceptRole)
                accept = qobject_cast<QPushButton*>(b);
        buttonTexts << accept->text();
        auto* list = dialog->findChild<QListView*>(QStringLiteral("listView"));
        QModelIndex folder;
        folderSeen = QTest::qWaitFor([&] {
            const QAbstractItemModel* m = list->model();
            for (int r = 0; r < m->rowCount(list->rootIndex()); ++r)
                if (m->index(r, 0, list->rootIndex()).data() == QStringLiteral("sub"))
                    folder = m->index(r, 0, list->rootIndex());
            return folder.isValid();
        });
        if (folderSeen) {
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                              list->visualRect(folder).center());
            buttonTexts << accept->text();
        }
        dialog->reject();
    });
    QtPopups real;
    EXPECT_EQ(real.FileSelectPopup(asked).result, 0);
    EXPECT_EQ(startedIn.toStdString(), QDir(h.path("records")).absolutePath().toStdString());
    EXPECT_TRUE(folderSeen);
    EXPECT_EQ(buttonTexts.join(u'|').toStdString(), "OK|OK");
}

// ----- Graph panel ----------------------------------------------------------------------------

TEST_F(RecorderTest, SignalSelectorFollowsTheCalculationModeAndShowsOneGraph) {
    StartOn(Line::Tcp);
    GraphPanel& g = graphs();
    Click(rec().buttonShowGraph);
    EXPECT_TRUE(g.isVisible());
    EXPECT_FALSE(h.app->DATAP->isVisible());

    Commit(h.app->PARAP->calcmode, 1);  // s/i M
    const char* const relabelled[3] = {"s", "i", "M"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(g.editSignal->ItemText(XGraph + i), QLatin1String(relabelled[i]));
        EXPECT_EQ(g.editSignal->ItemValue(XGraph + i), XGraph + i);
    }
    EXPECT_EQ(g.valueLabels[2]->text(), QStringLiteral("M"));
    const auto shownGraphs = [&g] {
        QList<int> shown;
        for (int i = 0; i < kRecordGraphCount; ++i)
            if (g.plots[static_cast<std::size_t>(i)]->isVisible()) shown << i;
        return shown;
    };
    for (Word choice : {Word(YGraph), Word(TempGraph), Word(IntGraph)}) {
        Commit(g.editSignal, choice);
        EXPECT_EQ(shownGraphs(), QList<int>({choice}));
    }
    Commit(h.app->PARAP->calcmode, 2);  // X/Y/INT
    EXPECT_EQ(g.editSignal->ItemText(YGraph), QStringLiteral("Y"));
    EXPECT_EQ(g.editSignal->ItemText(IntGraph), QStringLiteral("INT"));
    EXPECT_EQ(shownGraphs(), QList<int>({IntGraph}));  // the choice stays

    Click(g.buttonGpClose);
    EXPECT_TRUE(h.app->DATAP->isVisible());
    EXPECT_FALSE(g.isVisible());
}

}  // namespace
}  // namespace varnek::apptest
