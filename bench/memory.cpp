// bench_memory: the program's resident memory (VmRSS, and the peak VmHWM, from
// /proc/self/status) in live mode with every panel opened once, and after an hour-long
// recording. Goal: the peak stays under 60 MB.
//
// The program (varnek::App) starts as the operator starts it, against the simulated sensor on
// TCP loopback in the same process (its requests are kept only for the last 64 frames). Then:
//  1. every panel is opened once: the seven work panels by their navigation buttons, the offset
//     panel (normally behind the access password), the mean-value teach panel by its button,
//     the big colour-number and group displays, the graph panel (and back to the data panel),
//     the password pop-up, and the 3-sides view by calculation mode 2;
//  2. live mode: Go, a number of frames (--frames, default 300), Stop, in each SOURCE view
//     (RGB, pair, intensity, all) and in calculation modes 0 and 2;
//  3. an interval recording of --record values (default 3600: an hour at the shortest interval
//     an operator can enter, 1 s) with the graph panel shown, so that all seven record graphs
//     hold every sample. The hour is simulated quickly: the program sets the interval field to
//     0 s, so each cycle follows the last at once;
//  4. with --long, a further recording of 65535 values, the most a recording of a fixed number
//     of values holds (18 hours at 1 s); the record graphs keep at most 65536 samples however
//     long a recording runs.
// The exit code is non-zero when the peak exceeds the goal (--goal-mb).
#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "app/App.h"
#include "app/MainPanel.h"
#include "app/Navigation.h"
#include "app/Startup.h"
#include "app/acquisition/Acquisition.h"
#include "app/calibration/PasswordPanel.h"
#include "app/display/DataPanel.h"
#include "app/graphs/GraphPanel.h"
#include "app/recorder/RecorderPanel.h"
#include "app/settings/SettingsPanel.h"
#include "app/settings/TeachTablePanel.h"
#include "bench/ProcStatus.h"
#include "core/Events.h"
#include "core/Popups.h"
#include "sim/SensorModel.h"
#include "sim/TcpSensorServer.h"
#include "toolkit/ValueRing.h"
#include "toolkit/WordSpin.h"

namespace {

using namespace varnek;

using bench::StatusKb;

double Mb(long kb) {
    return static_cast<double>(kb) / 1024.0;
}

// Yes to every confirmation; nothing kept.
class QuietPopups : public Popups {
public:
    void MessagePopup(const QString&, const QString&) override {}
    int ConfirmPopup(const QString&, const QString&) override { return 1; }
    FileSelection FileSelectPopup(const FileSelectRequest&) override { return {}; }
};

// Clicks Stop after a number of frames.
class StopAfter : public LiveFrameProbe {
public:
    explicit StopAfter(QAbstractButton* stop) : stop_(stop) {}
    void Arm(int frames) {
        target_ = frames;
        shown_ = 0;
    }
    void FrameShown(double) override {
        if (++shown_ == target_) QTimer::singleShot(0, stop_, [this] { stop_->click(); });
    }
    int shown() const { return shown_; }

private:
    QAbstractButton* stop_;
    int target_ = 0;
    int shown_ = 0;
};

struct Row {
    const char* what;
    long rss;
    long hwm;
    long anon;  // of VmRSS: the heap and other private memory
    long file;  // of VmRSS: pages of the program and its libraries (shared with other processes)
};

Row Sample(const char* what) {
    return {what, StatusKb("VmRSS"), StatusKb("VmHWM"), StatusKb("RssAnon"), StatusKb("RssFile")};
}

// The offscreen platform reports every size hint it cannot pass on; nothing to see here.
QtMessageHandler g_standardHandler = nullptr;
void QuietOffscreen(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (message.contains(QLatin1String("does not support propagateSizeHints")) ||
        message.contains(QLatin1String("does not support raise")))
        return;
    if (g_standardHandler != nullptr)
        g_standardHandler(type, context, message);
    else
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
}

void Click(QAbstractButton* b) {
    QTest::mouseClick(b, Qt::LeftButton);
}

void Commit(ValueRing* ring, Word value) {
    ring->SetValue(value);
    emit ring->committed();
}

}  // namespace

int main(int argc, char** argv) {
    // A display when there is one (xvfb-run), otherwise the offscreen platform.
    if (std::getenv("QT_QPA_PLATFORM") == nullptr && std::getenv("DISPLAY") == nullptr)
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const long rssBefore = StatusKb("VmRSS");
    const long hwmBefore = StatusKb("VmHWM");
    g_standardHandler = qInstallMessageHandler(QuietOffscreen);
    QApplication application(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Resident memory of the program in live mode and recording."));
    parser.addHelpOption();
    const QCommandLineOption frames(QStringLiteral("frames"),
                                    QStringLiteral("Live frames per view and mode (default 300)."),
                                    QStringLiteral("n"), QStringLiteral("300"));
    const QCommandLineOption record(
        QStringLiteral("record"),
        QStringLiteral("Values of the recording (default 3600, an hour at 1 s)."),
        QStringLiteral("n"), QStringLiteral("3600"));
    const QCommandLineOption longRun(
        QStringLiteral("long"),
        QStringLiteral("Also record 65535 values (the record graphs full)."));
    const QCommandLineOption goal(QStringLiteral("goal-mb"),
                                  QStringLiteral("Goal for the peak (default 60)."),
                                  QStringLiteral("MB"), QStringLiteral("60"));
    parser.addOptions({frames, record, longRun, goal});
    parser.process(application);
    const int liveFrames = std::max(1, parser.value(frames).toInt());
    const int recordValues = std::clamp(parser.value(record).toInt(), 1, 65535);
    const double goalMb = parser.value(goal).toDouble();

    std::vector<Row> rows;
    rows.push_back({"before Qt (the bare process)", rssBefore, hwmBefore, -1, -1});
    rows.push_back(Sample("QApplication made"));

    QTemporaryDir dir;
    sim::SensorModel model(7);
    model.setNoise(8);
    model.setDrift(70, 30.0);
    model.setRecordLimit(64);
    sim::TcpSensorServer server(model);
    if (!dir.isValid() || !server.listen()) {
        std::fprintf(stderr, "bench_memory: no temporary directory or no simulated sensor\n");
        return 2;
    }
    QuietPopups popups;
    App app(popups, dir.path());
    {
        QFile f(QDir(dir.path()).filePath(QStringLiteral("ComSettings.cfg")));
        const QByteArray settings =
            "1\r\n1\r\n1\r\n127.0.0.1\r\n" + QByteArray::number(server.port()) + "\r\n";
        if (!f.open(QIODevice::WriteOnly) || f.write(settings) != settings.size()) return 2;
    }
    StartProgram(app);
    if (app.link.LinkOk() != 1) {
        std::fprintf(stderr, "bench_memory: the program did not connect\n");
        return 2;
    }
    ProcessSystemEvents();
    rows.push_back(Sample("program started (settings and data panel)"));

    // 1. Every panel once.
    MainPanel& m = *app.MAINP;
    for (QPushButton* b : {m.buttonConnect, m.buttonPara, m.buttonTeachTable, m.buttonColorGroups,
                           m.buttonRecorder, m.buttonCalibrate, m.buttonTableAttr}) {
        Click(b);
        ProcessSystemEvents();
    }
    SwitchPanel(app, kPanelOffset);  // the offset panel, normally behind the access password
    ProcessSystemEvents();
    // The mean-value teach panel starts the live mode as it opens.
    StopAfter probe(m.buttonStop);
    app.live.probe = &probe;
    probe.Arm(20);
    Click(app.TTP->buttonTeachMeanVal);
    int shown = probe.shown();
    app.COLBIGP->show();
    app.GRPBIGP->show();
    Click(app.RECP->buttonShowGraph);
    ProcessSystemEvents();
    app.GRAPHP->hide();
    app.DATAP->show();
    OpenPasswordPopup(app);
    ProcessSystemEvents();
    app.PASSWORDP->hide();
    SwitchPanel(app, kPanelPara);
    ProcessSystemEvents();
    rows.push_back(Sample("every panel opened once"));

    // 2. Live mode in every view, in calculation modes 0 and 2 (the 3-sides view open).
    for (Word mode : {Word{0}, Word{2}}) {
        Commit(app.PARAP->calcmode, mode);
        for (Word view = 0; view < 4; ++view) {
            Commit(app.DATAP->selectSource, view);
            probe.Arm(liveFrames);
            Click(m.buttonGo);
            shown += probe.shown();
        }
    }
    ProcessSystemEvents();
    rows.push_back(Sample("live mode, 4 views x 2 modes, every panel opened"));
    const long livePeak = StatusKb("VmHWM");

    // 3. The hour-long recording, with the graph panel shown.
    const auto recordValuesRun = [&](int values) {
        RecorderPanel& p = *app.RECP;
        Click(m.buttonRecorder);
        Commit(p.selectDataRec, FixedCountMode);
        p.editInterval->SetValue(0);  // set by the program: no wait between the cycles
        emit p.editInterval->committed();
        p.editRecVal->SetValue(static_cast<Word>(values));
        emit p.editRecVal->committed();
        Click(p.buttonShowGraph);
        Click(p.buttonStartRecord);
        ProcessSystemEvents();
        return p.state.RecordedCount;
    };
    const int recorded = recordValuesRun(recordValues);
    char what[96];
    std::snprintf(what, sizeof what, "after a recording of %d values (graph panel shown)",
                  recorded);
    rows.push_back(Sample(what));
    const long recordPeak = StatusKb("VmHWM");
    char whatLong[96];
    if (parser.isSet(longRun)) {
        const int n = recordValuesRun(65535);
        std::snprintf(whatLong, sizeof whatLong, "after a recording of %d values (graphs full)", n);
        rows.push_back(Sample(whatLong));
    }
    app.live.probe = nullptr;

    const QByteArray platform = QApplication::platformName().toLatin1();
    std::printf("bench_memory: platform %s, %d live frames shown, record file %lld bytes\n",
                platform.constData(), shown,
                static_cast<long long>(QFileInfo(app.recorder.RecordFilePath).size()));
    std::printf("%-52s %9s %9s %9s %9s\n", "", "VmRSS MB", "VmHWM MB", "anon MB", "file MB");
    for (const Row& r : rows) {
        std::printf("%-52s %9.1f %9.1f", r.what, Mb(r.rss), Mb(r.hwm));
        if (r.anon < 0)
            std::printf(" %9s %9s\n", "-", "-");  // not split before Qt
        else
            std::printf(" %9.1f %9.1f\n", Mb(r.anon), Mb(r.file));
    }
    const bool met = Mb(livePeak) < goalMb && Mb(recordPeak) < goalMb;
    std::printf(
        "goal: peak below %.0f MB in live mode (%.1f MB) and after the recording (%.1f MB): %s\n",
        goalMb, Mb(livePeak), Mb(recordPeak), met ? "met" : "MISSED");
    return met ? 0 : 1;
}
