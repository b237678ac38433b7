/*
 * Records measurement lines from the sensor into a record file and plots each recorded sample on
 * the record graphs of the graph panel. Interval recordings (fixed count or continuous) and
 * triggered recordings each run as a blocking loop inside their start button's callback; they
 * process events while waiting and end when a stop button or a mode change sets RunFlag to 0. The
 * counters, the chosen interval and target, and the last plotted point pairs live in the panel's
 * RecorderState, shared by the run loops, the plotting and the end-of-run message.
 * ConnectRecorderCallbacks wires the panel's controls and brings it to its first state.
 */
#include "app/recorder/Recorder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QString>
#include <algorithm>
#include <climits>

#include "app/App.h"
#include "app/connection/Connection.h"
#include "app/display/LiveDisplay.h"
#include "app/graphs/GraphPanel.h"
#include "app/graphs/SignalGraphs.h"
#include "app/recorder/RecorderPanel.h"
#include "core/Events.h"
#include "core/Popups.h"
#include "core/RecordFile.h"
#include "core/SensorExchanges.h"
#include "toolkit/Colours.h"
#include "toolkit/Graph.h"
#include "toolkit/NumberDisplay.h"
#include "toolkit/PendingEdit.h"
#include "toolkit/ValueRing.h"
#include "toolkit/WordSpin.h"

namespace varnek {
namespace {

// Used by SplitRecordTime to break a total number of seconds into days, hours, minutes and
// seconds.
constexpr std::uint32_t kSecondsPerDay = 86400;
constexpr std::uint32_t kSecondsPerHour = 3600;
constexpr std::uint32_t kSecondsPerMinute = 60;

// Runs of blanks at the end of the warning's first line.
constexpr int kBlanksBeforeInterval = 34;
constexpr int kBlanksBeforeTriggered = 42;
constexpr int kBlanksInFileDialog = 36;

// Longest sleep of a wait that is woken by every event anyway (bytes arriving, a click).
constexpr std::chrono::milliseconds kWaitSlice{100};

// Line colour of each record graph.
constexpr std::array<Rgb, kRecordGraphCount> kGraphColours = {
    0xFF0000, 0x00FF00, 0x0000FF, 0xFF0000, 0x00FF00, 0x008080, 0x008080};

// Built once, on the first call, and shared by every ATTENTION pop-up of the panel.
const QString& Attention() {
    static const QString title = QStringLiteral("ATTENTION!");
    return title;
}

// The order fixes each signal's slot in kGraphColours, in the graphs and in signalPairs: index 0
// is Red and index 6 is Temp.
std::array<Word, kRecordGraphCount> RecordedValues(const LiveData& l) {
    return {l.Red, l.Green, l.Blue, l.X, l.Y, l.Int, l.Temp};
}

// The end of an interval or triggered recording: "File has been saved!" when the file took
// every line; otherwise how many of the lines it did not take, and which file that is.
void ShowRecordingSaved(App& app) {
    const RecorderState& s = app.RECP->state;
    if (s.linesLost == 0) {
        app.popups.MessagePopup(QStringLiteral("INFO!"), QStringLiteral("File has been saved!"));
        return;
    }
    // linesLost counts failed appends out of linesRecorded, and both restart at 0 with each run,
    // so a run that lost 3 of 120 lines reports " 3 of 120 lines ...".
    app.popups.MessagePopup(
        Attention(), QStringLiteral(" %1 of %2 lines could not be written to the record file \n %3 ")
                         .arg(s.linesLost)
                         .arg(s.linesRecorded)
                         .arg(QDir::toNativeSeparators(app.recorder.RecordFilePath)));
}

// RunningCount is a double and can outgrow int; it is clamped to INT_MAX before the conversion, so
// a count of 3e9 shows as 2147483647.
void ShowRunningCount(App& app) {
    const double n = std::min(app.RECP->state.RunningCount, static_cast<double>(INT_MAX));
    ShowNumber(app.RECP->dispRunningCount, static_cast<int>(n));
}

// While an interval recording runs, its fields and start button show their values but cannot
// be operated.
void SetIntervalControlsIndicating(RecorderPanel& p, bool indicating) {
    p.editInterval->setReadOnly(indicating);
    p.editRecVal->setReadOnly(indicating);
    // The button stays enabled and keeps the red colour it is given, but clicks pass through it
    // and it takes no focus, so it can be neither clicked nor pressed from the keyboard while a
    // run is going.
    p.buttonStartRecord->setAttribute(Qt::WA_TransparentForMouseEvents, indicating);
    p.buttonStartRecord->setFocusPolicy(indicating ? Qt::NoFocus : Qt::StrongFocus);
}

}  // namespace

// Example: 90061 s gives 1 day, leaving 3661 s, which gives 1 hour, leaving 61 s, which gives 1
// minute and 1 second.
RecordDuration SplitRecordTime(std::uint32_t total) {
    RecordDuration t;
    t.days = total / kSecondsPerDay;
    std::uint32_t rest = total % kSecondsPerDay;
    t.hours = rest / kSecondsPerHour;
    rest %= kSecondsPerHour;
    t.minutes = rest / kSecondsPerMinute;
    t.seconds = rest % kSecondsPerMinute;
    return t;
}

// Called once a record file is chosen, so the title line comes before any data line.
void WriteRecordHeader(App& app) {
    app.RECP->state.file.AppendTitleLine(app.recorder.RecordFilePath);
}

// Every attempt counts in linesRecorded and only a failed append counts in linesLost, so linesLost
// never exceeds linesRecorded.
void AppendRecordLine(App& app) {
    RecorderState& s = app.RECP->state;
    ++s.linesRecorded;
    if (!s.file.AppendDataLine(app.recorder.RecordFilePath, app.link.live)) ++s.linesLost;
}

// The blanks go between the two sentences, at the end of the first line; each caller passes its
// own count.
QString FileInUseWarning(int blanks) {
    return QStringLiteral(" Make sure, that the file is not opened by any other program.") +
           QString(blanks, QLatin1Char(' ')) + QStringLiteral("\n Otherwise it can not be saved.");
}

// A mode above TriggeredMode leaves every control as it is. Fixed count shows interval, target,
// record time and recorded/remaining counts; continuous shows interval and running count;
// triggered shows running count and its own start/stop; manual shows recorded count and the manual
// button.
void ShowRecordModeControls(App& app) {
    RecorderPanel& p = *app.RECP;
    const Word mode = p.selectDataRec->GetValue();
    if (mode > TriggeredMode) return;
    const bool fixed = mode == FixedCountMode;
    const bool interval = fixed || mode == ContinuousMode;
    const bool running = mode == ContinuousMode || mode == TriggeredMode;
    for (QWidget* w :
         {static_cast<QWidget*>(p.editInterval), static_cast<QWidget*>(p.labelInterval)})
        w->setVisible(interval);
    for (QWidget* w : QList<QWidget*>{p.editRecVal, p.labelRecVal, p.recordTimeBox, p.dispRemaining,
                                      p.labelRemaining})
        w->setVisible(fixed);
    p.dispRecordedValues->setVisible(fixed || mode == ManualMode);
    p.labelRecordedValues->setVisible(fixed || mode == ManualMode);
    p.dispRunningCount->setVisible(running);
    p.labelRunningCount->setVisible(running);
    p.buttonStartRecord->setVisible(interval);
    p.buttonStopRecord->setVisible(interval);
    p.buttonManualRecord->setVisible(mode == ManualMode);
    p.buttonStartTrigRec->setVisible(mode == TriggeredMode);
    p.buttonStopTrigRec->setVisible(mode == TriggeredMode);
}

// Reads interval and target from the edits into the state and resets the recorded and remaining
// displays; it also runs at the start of each interval run. The product is taken in 32 bits: an
// interval of 10 s and a target of 8640 give 86400 s, shown as 1 day, 0 h, 0 min, 0 s.
void UpdateRecordTime(App& app) {
    RecorderPanel& p = *app.RECP;
    RecorderState& s = p.state;
    s.RecordInterval = p.editInterval->GetValue();
    s.RecordTarget = p.editRecVal->GetValue();
    ShowNumber(p.dispRecordedValues, 0);
    ShowNumber(p.dispRemaining, s.RecordTarget);
    const RecordDuration t = SplitRecordTime(std::uint32_t{s.RecordInterval} * s.RecordTarget);
    const std::uint32_t parts[4] = {t.days, t.hours, t.minutes, t.seconds};
    for (int i = 0; i < 4; ++i)
        ShowNumber(p.dispRecordTime[static_cast<std::size_t>(i)], static_cast<int>(parts[i]));
}

// A result of 0 or below, or an empty path, means nothing was chosen; 1 means an existing file;
// any other result is taken as a new file.
void SelectRecordFile(App& app) {
    RecorderPanel& p = *app.RECP;
    FileSelectRequest request;
    request.defaultDirectory = QFileInfo(app.recorder.RecordFilePath).absolutePath();
    request.defaultFileName = QStringLiteral("RecordFile.dat");
    request.filter = QStringLiteral("*.dat");
    request.title = QStringLiteral("FILENAME!");
    request.allowCreateDirectories = true;
    request.mustExist = false;
    const FileSelection chosen = app.popups.FileSelectPopup(request);
    if (chosen.result <= 0 || chosen.path.isEmpty()) {
        // The previous file stays chosen; the display keeps showing it.
        app.popups.MessagePopup(
            Attention(), QStringLiteral("No filename was choosen! \nRecording will not be done! "));
        return;
    }
    // Declining keeps the previous file and shows nothing more.
    if (chosen.result == 1) {
        if (app.popups.ConfirmPopup(
                Attention(),
                QStringLiteral("File already exist! \nDo you want to select existing file?")) == 0)
            return;
        app.popups.MessagePopup(Attention(), FileInUseWarning(kBlanksInFileDialog));
        app.recorder.RecordFilePath = chosen.path;
        p.dispRecFile->clear();
        p.dispRecFile->setText(app.recorder.RecordFilePath);
        // The existing file's contents are deleted, so the title line written next starts a fresh
        // file.
        QFile::remove(app.recorder.RecordFilePath);
        WriteRecordHeader(app);
        return;
    }
    app.recorder.RecordFilePath = chosen.path;
    p.dispRecFile->clear();
    p.dispRecFile->setText(app.recorder.RecordFilePath);
    WriteRecordHeader(app);
}

// The loop inside RunIntervalRecording returns only when RunFlag drops or the sensor does not
// answer; the saved message and the unlocking of the controls follow in both cases.
void StartIntervalRecording(App& app) {
    RecorderPanel& p = *app.RECP;
    if (app.popups.ConfirmPopup(
            Attention(),
            QStringLiteral("Are you sure, that you have selected the right file name?")) == 0)
        return;
    app.popups.MessagePopup(Attention(), FileInUseWarning(kBlanksBeforeInterval));
    SetIntervalControlsIndicating(p, true);
    SetButtonColor(p.buttonStartRecord, kRed);
    RunIntervalRecording(app);
    ShowRecordingSaved(app);
    SetIntervalControlsIndicating(p, false);
    SetButtonColor(p.buttonStartRecord, kLightGrey);
}

// Resets every counter before the first exchange; UpdateRecordTime also sets the remaining display
// back to the full target.
void RunIntervalRecording(App& app) {
    RecorderPanel& p = *app.RECP;
    RecorderState& s = p.state;
    Transport& t = app.transport;
    LinkRecords& r = app.link;
    app.RunFlag = 1;
    s.RecordedCount = 0;
    UpdateRecordTime(app);
    s.RunningCount = 0;
    s.linesRecorded = s.linesLost = 0;
    while (app.RunFlag == 1) {
        // Taken before the exchange: cycles start RecordInterval apart.
        s.CycleStart = Timer();
        // A whole answer that is no data frame (another header or command word) fails like a
        // missing one: its words are no measurement.
        if (!ExchangeDataFrame(r, t) || r.image[image::kDataFrame] != kAnswerHeader ||
            r.image[image::kDataFrame + 1] != CmdGetData) {
            // No line: nothing was measured at this time. The recording ends ("TIMEOUT").
            t.OnLinkTimeout();
            break;
        }
        PlotRecordSample(app);
        UpdateLiveDisplays(app);
        UpdateSignalGraphs(app);
        AppendRecordLine(app);
        // The mode is read again each cycle, so fixed-count and continuous counting follow the
        // control as it stands.
        const Word mode = p.selectDataRec->GetValue();
        if (mode == FixedCountMode) {
            ++s.RecordedCount;
            ShowNumber(p.dispRecordedValues, s.RecordedCount);
            ShowNumber(p.dispRemaining, static_cast<Word>(s.RecordTarget - s.RecordedCount));
            // The run ends after exactly RecordTarget lines, once that line has been written and
            // shown.
            if (s.RecordedCount == s.RecordTarget) app.RunFlag = 0;
        } else if (mode == ContinuousMode) {
            s.RunningCount += 1.0;
            ShowRunningCount(app);
        }
        // Waits for the rest of the interval measured from CycleStart, so the time the exchange
        // took is not added to the interval.
        WaitForInterval(app);
    }
}

// Sleeps in slices of at most 100 ms until RecordInterval seconds have passed since CycleStart,
// checking RunFlag after each slice. Example: with a 1 s interval and an exchange taking 0.25 s,
// 0.75 s remain, waited out in about eight slices. An interval of 0 returns at once.
void WaitForInterval(App& app) {
    const RecorderState& s = app.RECP->state;
    double elapsed = 0;
    while (s.RecordInterval > elapsed) {
        elapsed = Timer() - s.CycleStart;
        const double left = s.RecordInterval - elapsed;
        if (left > 0) {
            // Sleeps until an event arrives (a click on stop among them) or the interval is over.
            const auto ms = std::chrono::milliseconds(static_cast<long long>(left * 1000.0) + 1);
            WaitForEvents(std::min(ms, kWaitSlice));
        } else {
            // The interval is already over: events are processed once and the loop ends.
            ProcessSystemEvents();
        }
        if (app.RunFlag == 0) return;
    }
}

// Unlike the interval run, nothing here ends the loop except RunFlag; frames that fail are skipped
// and the wait starts again.
void RunTriggeredRecording(App& app) {
    RecorderState& s = app.RECP->state;
    Transport& t = app.transport;
    LinkRecords& r = app.link;
    // Switch the sensor's triggered transmission on; no answer comes.
    StartTriggeredStream(r, t);
    s.RunningCount = 0;
    s.linesRecorded = s.linesLost = 0;
    app.RunFlag = 1;
    while (app.RunFlag == 1) {
        // Short, long or foreign frames, and a stop, give nothing: dropped.
        if (!AwaitStreamDataFrame(r, t)) continue;
        PlotRecordSample(app);
        UpdateLiveDisplays(app);
        UpdateSignalGraphs(app);
        AppendRecordLine(app);
        s.RunningCount += 1.0;
        ShowRunningCount(app);
    }
}

// No exchange is made: the line holds the live values as last received. RecordedCount restarts
// only when manual mode is chosen.
void RecordManualFrame(App& app) {
    RecorderPanel& p = *app.RECP;
    PlotRecordSample(app);
    AppendRecordLine(app);
    ++p.state.RecordedCount;
    ShowNumber(p.dispRecordedValues, p.state.RecordedCount);
}

// Both ends of each signal pair start at the current value, so the first segment drawn does not
// jump from 0.
void ResetRecordGraphs(App& app) {
    RecorderState& s = app.RECP->state;
    s.RecordSampleCount = 0;
    s.sampleCountWrapped = false;
    app.GRAPHP->ClearRecordGraphs();
    s.xPair = {0, 0};
    const auto values = RecordedValues(app.link.live);
    for (std::size_t i = 0; i < values.size(); ++i) s.signalPairs[i] = {values[i], values[i]};
}

void PlotRecordSample(App& app) {
    RecorderState& s = app.RECP->state;
    GraphPanel& g = *app.GRAPHP;
    const auto values = RecordedValues(app.link.live);
    for (std::size_t i = 0; i < values.size(); ++i) ShowNumber(g.valueDisplays[i], values[i]);
    // RecordSampleCount wraps to 0 after 65535; the flag set on that wrap lets the graphs be
    // cleared exactly once, on the next sample.
    if (s.RecordSampleCount == 0 && s.sampleCountWrapped) {
        // The sample number has come round to 0: a fresh sweep, so that the graphs hold at most
        // 65536 samples however long the recording runs.
        g.ClearRecordGraphs();
        s.sampleCountWrapped = false;
    }
    // Each graph draws one segment from the previous sample to this one, so only the last point is
    // kept between calls.
    s.xPair = {s.xPair[1], s.RecordSampleCount};
    for (std::size_t i = 0; i < values.size(); ++i)
        s.signalPairs[i] = {s.signalPairs[i][1], values[i]};
    if (s.RecordSampleCount == 0) {
        // The first sample is a single point.
        s.xPair[0] = s.xPair[1];
        for (auto& pair : s.signalPairs) pair[0] = pair[1];
    }
    for (int i = 0; i < kRecordGraphCount; ++i) {
        const auto k = static_cast<std::size_t>(i);
        g.graphs[k]->PlotXY(s.xPair.data(), s.signalPairs[k].data(), 2, kGraphColours[k],
                            LineStyle::Solid);
        // Given the sample number and value so the graph can keep the new point on screen.
        g.KeepInView(i, s.RecordSampleCount, values[k]);
    }
    ++s.RecordSampleCount;
    // Example: after sample 65535 the count becomes 0 and the flag is set; the next call clears
    // the graphs and draws a single point at x = 0.
    if (s.RecordSampleCount == 0) s.sampleCountWrapped = true;
}

// ----- Callbacks ---------------------------------------------------------------------------

void CBF_ButtonRecorder(App& app) {
    ShowRecordModeControls(app);
    if (app.RECP->selectDataRec->GetValue() == FixedCountMode) UpdateRecordTime(app);
}

void CBF_ButtonSelRecFile(App& app) {
    // Committing first makes the actions below see a value still being typed in an edit.
    CommitPendingEdit();
    SelectRecordFile(app);
}

void CBF_ButtonStartRecord(App& app) {
    CommitPendingEdit();
    // Busy stays set for the whole blocking recording, until the run and its messages are over.
    SetBusy(app, 1);
    // Each interval run starts on empty record graphs with sample number 0.
    ResetRecordGraphs(app);
    StartIntervalRecording(app);
    SetBusy(app, 0);
}

// Only clears RunFlag; a running loop notices it at its next check, within one wait slice of
// WaitForInterval.
void CBF_ButtonStopRecord(App& app) {
    app.RunFlag = 0;
}
void CBF_ButtonStopTrigRec(App& app) {
    app.RunFlag = 0;
}

void CBF_ButtonStartTrigRec(App& app) {
    CommitPendingEdit();
    RecorderPanel& p = *app.RECP;
    if (app.popups.ConfirmPopup(
            Attention(),
            QStringLiteral("Are you sure, that you have selected the right file name?")) == 0)
        return;
    SetBusy(app, 1);
    app.popups.MessagePopup(Attention(), FileInUseWarning(kBlanksBeforeTriggered));
    SetButtonColor(p.buttonStartTrigRec, kRed);
    // Returns once RunFlag has been cleared; StopTrigRec is then called before the saved message.
    RunTriggeredRecording(app);
    StopTrigRec(app);
    ShowRecordingSaved(app);
    SetButtonColor(p.buttonStartTrigRec, kLightGrey);
    SetBusy(app, 0);
}

void CBF_ButtonManualRecord(App& app) {
    CommitPendingEdit();
    QPushButton* button = app.RECP->buttonManualRecord;
    // Disabled while the frame is plotted and appended, and enabled again afterwards.
    button->setEnabled(false);
    RecordManualFrame(app);
    button->setEnabled(true);
}

void CBF_EditSelectDataRec(App& app) {
    RecorderPanel& p = *app.RECP;
    // Changing the mode stops any recording that is running.
    app.RunFlag = 0;
    const Word mode = p.selectDataRec->GetValue();
    if (mode == ManualMode) {
        ShowNumber(p.dispRecordedValues, 0);
        p.state.RecordedCount = 0;
    } else if (mode == FixedCountMode) {
        UpdateRecordTime(app);
    }
    ResetRecordGraphs(app);
    ShowRecordModeControls(app);
}

void CBF_EditInterval(App& app) {
    UpdateRecordTime(app);
}
void CBF_EditRecVal(App& app) {
    UpdateRecordTime(app);
}

// Closing the panel calls StopTrigRec before the work area is cleared.
void CBF_RECP(App& app) {
    StopTrigRec(app);
    // The work area is left empty, no navigation button marked.
    SwitchPanel(app, 0);
}

void ConnectRecorderCallbacks(App& app, QPushButton* recorderButton) {
    ConnectGraphPanelCallbacks(app);
    RecorderPanel& p = *app.RECP;
    // Each connection has app as its context object, so it lasts as long as app does.
    const auto onClick = [&app](QPushButton* b, void (*action)(App&)) {
        QObject::connect(b, &QPushButton::clicked, &app, [&app, action] { action(app); });
    };
    // The main panel's recorder button also switches to the panel (navigation).
    onClick(recorderButton, CBF_ButtonRecorder);
    onClick(p.buttonSelRecFile, CBF_ButtonSelRecFile);
    onClick(p.buttonStartRecord, CBF_ButtonStartRecord);
    onClick(p.buttonStopRecord, CBF_ButtonStopRecord);
    onClick(p.buttonStartTrigRec, CBF_ButtonStartTrigRec);
    onClick(p.buttonStopTrigRec, CBF_ButtonStopTrigRec);
    onClick(p.buttonManualRecord, CBF_ButtonManualRecord);
    onClick(p.buttonShowGraph, CBF_ButtonShowGraph);
    QObject::connect(p.selectDataRec, &ValueRing::committed, &app,
                     [&app] { CBF_EditSelectDataRec(app); });
    QObject::connect(p.editInterval, &WordSpin::committed, &app, [&app] { CBF_EditInterval(app); });
    QObject::connect(p.editRecVal, &WordSpin::committed, &app, [&app] { CBF_EditRecVal(app); });
    QObject::connect(&p, &RecorderPanel::closeRequested, &app, [&app] { CBF_RECP(app); });

    // The interval and triggered start buttons share one help text, and so do the two stop
    // buttons.
    const QString start = QStringLiteral(
        " Start record. \n Record R,G,B,X,Y,INT, TEMP \n respectively R,G,B,s,i,M,TEMP.");
    const QString stop = QStringLiteral(" Stop data record.");
    app.Info(p.buttonSelRecFile, QStringLiteral(" Select a record file for data save. "));
    app.Info(p.dispRecFile, QStringLiteral(" Shows the path of the record file. "));
    app.Info(p.buttonStartRecord, start);
    app.Info(p.buttonStartTrigRec, start);
    app.Info(p.buttonStopRecord, stop);
    app.Info(p.buttonStopTrigRec, stop);
    app.Info(p.buttonManualRecord,
             QStringLiteral(" Record one frame manually \n and append to existing file. "));
    app.Info(p.selectDataRec, QStringLiteral(" Select how to record data frame. "));
    app.Info(
        p.editInterval,
        QStringLiteral(
            " Choose a interval in secondes for recording. \n Minimum interval is 1 second. "));
    app.Info(p.editRecVal, QStringLiteral(" Choose how many Data should be recorded. "));
    app.Info(
        p.recordTimeBox,
        QStringLiteral(" Displays the time for recording \n when all VALUES will be recorded."));
    app.Info(p.dispRecordedValues,
             QStringLiteral(" Displays how many values are already recorded."));
    app.Info(p.dispRemaining, QStringLiteral(" Displays how many values remain to be recorded."));
    app.Info(p.buttonShowGraph, QStringLiteral(" Switch to a graphical display for each signal."));

    // The panel as the operator first meets it.
    ShowRecordModeControls(app);
    // Takes the edits' current values into the state, so the record time display matches them from
    // the start.
    UpdateRecordTime(app);
}

}  // namespace varnek
