// bench_live_mode: the program's own live mode, in its real windows on a real X server, against
// the simulated sensor, next to the bare loop of bench_live_rate.
//
// (a) live loop - the program (varnek::App, started as the operator starts it, with the main
//       window, the settings panel and the live data panel shown) runs RunAcquisition from a
//       click on Go and is stopped by a click on Stop after the frames of a round. Exchange,
//       decode, displays, graphs, then the 10 ms pause spent handling events, repaints
//       included.
// (b) bare loop - BuildFrame; 36 bytes straight to a QTcpSocket / QSerialPort; blocking wait
//       for the answer; DecodeLiveFrame + CopyLiveData; Sleep(10 ms). No toolkit at all.
//
// Both run in this thread, each against a simulated sensor of its own (noise and the slow drift
// varnek-sim has by default, so that displays and zooms change) that lives in a second thread
// (the bare loop blocks and could not serve a sensor in its own thread). For every SOURCE view
// and calculation mode, rounds alternate (a b, b a, ...) and the medians over rounds are
// reported. A rate is taken between frames: from the time one frame is shown to the time the
// frame `--frames` later is shown, after a few frames of warm-up, so the set-up of Go (busy
// state, settings, teach-table graphs) and its end are not part of it.
//
// Per frame of the live loop it also reports:
//  - work: the time of UpdateCalibrationDisplay + UpdateLiveDisplays + UpdateSignalGraphs,
//    from the program's LiveFrameProbe; this is what runs outside the pause;
//  - repaint: what those updates cause afterwards, up to the next frame's work: the queued
//    replots of the plots (QueuedReplot's posted call), Paint events of every widget, and the
//    UpdateRequest / Expose handling that paints the window and hands it to the X server.
//    Each event's own time counts (a nested event's time is taken out of its parent), timed
//    in QApplication::notify;
//  - where the frame period goes, for both loops: each period split at the moment the next
//    request reaches the sensor (its arrival time as the simulated sensor records it, on the
//    same steady clock): before it the pause with the events handled in it and the write,
//    after it the exchange; and when the frame's last repaint event ended;
//  - the largest repaint costs by receiver (which plot or widget, replot or paint);
//  - the CPU used by the main thread over the live run (getrusage(RUSAGE_THREAD), user +
//    system), as a share of one core: exchange, event handling, displays, graphs, replots,
//    paints and the client side of the X transfer, without the simulated sensor's thread and
//    without the X server (another process). The process's share (sensor thread included)
//    is given beside it.
//
// --load N runs N CPU-bound processes beside it for the whole run, as a busy machine has them.
//
// Paints are only real on a window system: the program refuses the offscreen platform unless
// --allow-offscreen is given, and then says that its repaint figures are not a desktop's.
#include <qcustomplot.h>
#include <sys/resource.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QFrame>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "app/App.h"
#include "app/MainPanel.h"
#include "app/Startup.h"
#include "app/acquisition/Acquisition.h"
#include "app/display/DataPanel.h"
#include "app/display/SidesViewPanel.h"
#include "app/settings/SettingsPanel.h"
#include "app/trace/TraceWindow.h"
#include "bench/BenchChildren.h"
#include "bench/BenchSupport.h"
#include "core/Popups.h"
#include "toolkit/QueuedReplot.h"
#include "toolkit/ValueRing.h"

namespace {

using namespace varnek;
using namespace varnek::bench;

constexpr int kWarmUpFrames = 5;
constexpr double kGoalRatio = 0.97;
constexpr double kGoalWorkMedianUs = 300.0;
constexpr double kGoalWorkP99Us = 1000.0;
constexpr int kDriftAmplitude = 70;  // as varnek-sim by default: displays and zooms move
constexpr double kDriftPeriodS = 30.0;
constexpr int kBreakdownEntries = 8;

double Now() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

double Percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const double rank = std::ceil(p / 100.0 * static_cast<double>(v.size()));
    const auto i =
        static_cast<std::size_t>(std::clamp(rank, 1.0, static_cast<double>(v.size()))) - 1;
    return v[i];
}

// ----- Event timing ----------------------------------------------------------------------------

// What an event delivery is counted as.
enum class EventKind { Replot, Paint, WindowUpdate, Other };

constexpr bool IsRepaint(EventKind k) {
    return k != EventKind::Other;
}

// Collects the own time of every event handled in the main thread while recording is on, as a
// log since the last frame; the probe moves each entry to its frame and into the totals per
// receiver and kind. Nothing is allocated while recording (the storage is reserved up front).
class EventRecorder {
public:
    struct Logged {
        double start;
        double end;
        double own;
        const QObject* receiver;
        EventKind kind;
    };
    struct Total {
        const QObject* receiver;
        EventKind kind;
        double seconds;
        int count;
    };

    EventRecorder() {
        log_.reserve(kLogCapacity);
        totals_.reserve(kTotalsCapacity);
    }

    bool on = false;

    void Clear() {
        log_.clear();
        totals_.clear();
        overflow_ = 0;
        largest_ = {};
    }
    void ClearLog() { log_.clear(); }
    const std::vector<Logged>& log() const { return log_; }
    const std::vector<Total>& totals() const { return totals_; }
    int overflow() const { return overflow_; }
    // The longest repaint event of a measured frame.
    const Logged& largest() const { return largest_; }

    // Called by notify() around each delivery; nested deliveries leave first.
    void Enter() {
        if (depth_ < kMaxDepth) childTime_[static_cast<std::size_t>(depth_)] = 0;
        ++depth_;
    }
    void Leave(const QObject* receiver, EventKind kind, double start, double end) {
        --depth_;
        const double whole = end - start;
        const double own =
            depth_ < kMaxDepth ? whole - childTime_[static_cast<std::size_t>(depth_)] : whole;
        if (depth_ > 0 && depth_ - 1 < kMaxDepth)
            childTime_[static_cast<std::size_t>(depth_ - 1)] += whole;
        if (!on) return;
        if (log_.size() < log_.capacity())
            log_.push_back({start, end, own, receiver, kind});
        else
            ++overflow_;
    }

    // Adds a logged event to the totals of a measured frame.
    void Count(const Logged& e) {
        if (IsRepaint(e.kind) && e.own > largest_.own) largest_ = e;
        for (Total& t : totals_) {
            if (t.receiver == e.receiver && t.kind == e.kind) {
                t.seconds += e.own;
                ++t.count;
                return;
            }
        }
        if (totals_.size() < totals_.capacity())
            totals_.push_back({e.receiver, e.kind, e.own, 1});
        else
            ++overflow_;
    }

private:
    static constexpr std::size_t kLogCapacity = 1 << 14;
    static constexpr std::size_t kTotalsCapacity = 1024;
    static constexpr int kMaxDepth = 64;

    std::vector<Logged> log_;
    std::vector<Total> totals_;
    Logged largest_{};
    std::array<double, kMaxDepth> childTime_{};
    int depth_ = 0;
    int overflow_ = 0;
};

// The application with every event delivery of the main thread timed.
class TimedApplication : public QApplication {
public:
    TimedApplication(int& argc, char** argv) : QApplication(argc, argv) {}

    EventRecorder recorder;

    bool notify(QObject* receiver, QEvent* event) override {
        if (QThread::currentThread() != thread()) return QApplication::notify(receiver, event);
        const EventKind kind = Classify(receiver, event);
        recorder.Enter();
        const double start = Now();
        const bool result = QApplication::notify(receiver, event);
        recorder.Leave(receiver, kind, start, Now());
        return result;
    }

private:
    static EventKind Classify(const QObject* receiver, const QEvent* event) {
        switch (event->type()) {
            case QEvent::Paint:
                return EventKind::Paint;
            case QEvent::UpdateRequest:
            case QEvent::Expose:
                return EventKind::WindowUpdate;
            case QEvent::MetaCall:
                return qobject_cast<const QueuedReplot*>(receiver) != nullptr ? EventKind::Replot
                                                                              : EventKind::Other;
            default:
                return EventKind::Other;
        }
    }
};

// ----- The program under measurement -------------------------------------------------------------

struct FrameRecord {
    double shownAt = 0;  // when the probe was called (the work had just ended)
    double workStart = 0;
    double work = 0;         // UpdateCalibrationDisplay + UpdateLiveDisplays + UpdateSignalGraphs
    double paintInWork = 0;  // repaint events run synchronously inside that work
    double repaint = 0;      // repaint events after the work, up to the next frame's work
    double other = 0;        // other events in the same span (link, timers, ...)
    double drawnBy = 0;      // end of the last repaint event in that span
};

// Counts the frames the program shows, times them and stops the loop with a click on Stop
// after the round's frames.
class RoundProbe : public LiveFrameProbe {
public:
    RoundProbe(EventRecorder& recorder, QAbstractButton* stop) : recorder_(recorder), stop_(stop) {}

    void Arm(int warmUp, int frames, std::vector<FrameRecord>* records) {
        warmUp_ = warmUp;
        frames_ = frames;
        shown_ = 0;
        records_ = records;
        base_ = records->size();
        firstStamp_ = lastStamp_ = 0;
        recorder_.on = false;
    }

    // The round's frames are warm-up, then `frames` measured ones, then one more: a measured
    // frame's repaint is complete when the next frame's work starts, and Stop is clicked in the
    // pause of that extra frame, so that what the end of the loop does (the busy state goes)
    // is never counted.
    void FrameShown(double seconds) override {
        const double t = Now();
        ++shown_;
        if (shown_ < warmUp_) return;
        if (shown_ == warmUp_) {
            firstStamp_ = t;
            recorder_.on = true;
            recorder_.ClearLog();
            return;
        }
        if (shown_ > warmUp_ + frames_ + 1) return;  // the loop still runs after Stop was asked
        const bool measured = shown_ <= warmUp_ + frames_;
        const double workStart = t - seconds;
        // Events before this frame's work belong to the previous frame's pause (none to a
        // warm-up frame's); events inside the work ran synchronously in it.
        FrameRecord* previous = records_->size() > base_ ? &records_->back() : nullptr;
        FrameRecord current;
        current.shownAt = t;
        current.workStart = workStart;
        current.work = seconds;
        for (const auto& e : recorder_.log()) {
            if (e.start >= workStart) {
                if (!measured) continue;
                if (IsRepaint(e.kind)) current.paintInWork += e.own;
            } else if (previous != nullptr) {
                (IsRepaint(e.kind) ? previous->repaint : previous->other) += e.own;
                if (IsRepaint(e.kind)) previous->drawnBy = std::max(previous->drawnBy, e.end);
            } else {
                continue;  // the pause of the last warm-up frame
            }
            recorder_.Count(e);
        }
        recorder_.ClearLog();
        if (measured) {
            records_->push_back(current);
            lastStamp_ = t;
            return;
        }
        recorder_.on = false;
        QTimer::singleShot(0, stop_, [this] { stop_->click(); });
    }

    void Finish() {
        recorder_.on = false;
        recorder_.ClearLog();
    }

    int measuredFrames() const {
        return records_ != nullptr ? static_cast<int>(records_->size() - base_) : 0;
    }
    double measuredSeconds() const { return lastStamp_ - firstStamp_; }

private:
    EventRecorder& recorder_;
    QAbstractButton* stop_;
    int warmUp_ = 0;
    int frames_ = 0;
    int shown_ = 0;
    std::vector<FrameRecord>* records_ = nullptr;
    std::size_t base_ = 0;
    double firstStamp_ = 0;
    double lastStamp_ = 0;
};

double CpuSeconds(const rusage& u) {
    auto s = [](const timeval& tv) {
        return static_cast<double>(tv.tv_sec) + static_cast<double>(tv.tv_usec) * 1e-6;
    };
    return s(u.ru_utime) + s(u.ru_stime);
}
double ThreadCpu() {
    rusage u{};
    getrusage(RUSAGE_THREAD, &u);
    return CpuSeconds(u);
}
double ProcessCpu() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return CpuSeconds(u);
}

struct RunResult {
    double rate = 0;  // frames per second between the first and last measured frame
    int frames = 0;
    int failed = 0;   // bare loop: exchanges without a whole answer
    double wall = 0;  // the whole run, Go to return
    double threadCpu = 0;
    double processCpu = 0;
};

// The program started against one simulated sensor, as the operator starts it.
class LiveProgram {
public:
    LiveProgram(TimedApplication& qapp, LineKind kind, const SimSensor& sensor) {
        if (!dir_.isValid()) {
            error_ = QStringLiteral("no temporary directory");
            return;
        }
        app_ = std::make_unique<App>(popups_, dir_.path());
        QByteArray settings;
        if (kind == LineKind::Tcp) {
            settings = "1\r\n1\r\n1\r\n127.0.0.1\r\n" + QByteArray::number(sensor.tcpPort) + "\r\n";
        } else {
            app_->transport.portMap.SetEntry(kSerialPortNumber, sensor.ptyPath);
            settings = "0\r\n" + QByteArray::number(kSerialPortNumber) + "\r\n1\r\n\r\n\r\n";
        }
        QFile f(QDir(dir_.path()).filePath(QStringLiteral("ComSettings.cfg")));
        if (!f.open(QIODevice::WriteOnly) || f.write(settings) != settings.size()) {
            error_ = QStringLiteral("cannot write ComSettings.cfg");
            return;
        }
        f.close();
        StartProgram(*app_);
        if (app_->link.LinkOk() != 1) {
            error_ = QStringLiteral("the program did not connect (status \"%1\")")
                         .arg(app_->transport.LinkStatus);
            return;
        }
        // The side-view window beside the main window rather than over it.
        app_->P3SIDESVIEW->move(app_->MAINP->frameGeometry().right() + 8, 0);
        probe_ = std::make_unique<RoundProbe>(qapp.recorder, app_->MAINP->buttonStop);
        app_->live.probe = probe_.get();
        Settle();
    }
    ~LiveProgram() {
        if (app_) {
            app_->live.probe = nullptr;
            Shutdown(*app_);
        }
    }

    QString error() const { return error_; }

    // Calculation mode as the operator commits it on the settings panel (sent to the sensor).
    void SetCalcMode(Word mode) {
        if (app_->PARAP->calcmode->GetValue() == mode) return;
        app_->PARAP->calcmode->SetValue(mode);
        emit app_->PARAP->calcmode->committed();
        Settle();
    }
    // The protocol trace window open (as Ctrl+T opens it), below the main window: every frame
    // of the live loop is traced and listed.
    void OpenTrace() {
        TraceWindow& trace = *app_->TRACEW;
        trace.Open();
        trace.move(0, app_->MAINP->frameGeometry().bottom() + 8);
        Settle();
    }
    // SOURCE view as the operator picks it on the data panel.
    void SetView(Word view) {
        app_->DATAP->selectSource->SetValue(view);
        emit app_->DATAP->selectSource->committed();
        Settle();
    }

    // One round: Go, `warmUp` + `frames` frames, Stop.
    RunResult Run(int warmUp, int frames, std::vector<FrameRecord>& records) {
        RunResult r;
        probe_->Arm(warmUp, frames, &records);
        QPushButton* go = app_->MAINP->buttonGo;
        if (!go->isEnabled()) {
            error_ = QStringLiteral("Go is dimmed");
            return r;
        }
        QElapsedTimer clock;
        const double t0 = ThreadCpu();
        const double p0 = ProcessCpu();
        clock.start();
        go->click();  // returns when the loop has ended
        r.wall = static_cast<double>(clock.nsecsElapsed()) * 1e-9;
        r.threadCpu = ThreadCpu() - t0;
        r.processCpu = ProcessCpu() - p0;
        probe_->Finish();
        r.frames = probe_->measuredFrames();
        if (r.frames < frames) {
            error_ = QStringLiteral("the live loop ended after %1 of %2 frames (status \"%3\")")
                         .arg(r.frames)
                         .arg(frames)
                         .arg(app_->transport.LinkStatus);
            return r;
        }
        const double s = probe_->measuredSeconds();
        r.rate = s > 0 ? frames / s : 0;
        return r;
    }

    // Lets layouts, shows and the paints they cause finish before measuring.
    static void Settle() { DelayWithEvents(0.2); }

    // A readable name for an event receiver.
    QString NameOf(const QObject* o) const {
        if (o == nullptr) return QStringLiteral("?");
        if (const auto* replot = qobject_cast<const QueuedReplot*>(o))
            return NameOf(replot->parent());
        if (const auto* window = qobject_cast<const QWindow*>(o)) {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->windowHandle() == window) return NameOf(w);
            return QStringLiteral("window ") + window->objectName();
        }
        const DataPanel& d = *app_->DATAP;
        const std::pair<const QObject*, const char*> known[] = {
            {&d, "DATAP"},
            {d.rgbStripPlot, "DATAP.rgbStripPlot"},
            {d.intensityStripPlot, "DATAP.intensityStripPlot"},
            {d.pairGraphLargePlot, "DATAP.pairGraphLargePlot"},
            {d.pairGraphSmallPlot, "DATAP.pairGraphSmallPlot"},
            {d.bandGraphPlot, "DATAP.bandGraphPlot"},
            {d.dispRed, "DATAP.dispRed"},
            {d.dispGreen, "DATAP.dispGreen"},
            {d.dispBlue, "DATAP.dispBlue"},
            {d.barRed, "DATAP.barRed"},
            {d.barGreen, "DATAP.barGreen"},
            {d.barBlue, "DATAP.barBlue"},
            {d.dispX, "DATAP.dispX"},
            {d.dispY, "DATAP.dispY"},
            {d.dispInt, "DATAP.dispInt"},
            {d.dispColorNo, "DATAP.dispColorNo"},
            {d.dispDeltaC, "DATAP.dispDeltaC"},
            {d.dispGroup, "DATAP.dispGroup"},
            {d.dispTemp, "DATAP.dispTemp"},
            {d.colourPatch, "DATAP.colourPatch"},
            {d.status, "DATAP.status"},
            {app_->P3SIDESVIEW->graphWidgets().value(0), "P3SIDESVIEW.SideXY"},
            {app_->P3SIDESVIEW->graphWidgets().value(1), "P3SIDESVIEW.SideXZ"},
            {app_->P3SIDESVIEW->graphWidgets().value(2), "P3SIDESVIEW.SideYZ"},
            {app_->P3SIDESVIEW->graphWidgets().value(3), "P3SIDESVIEW.SideRgbChart"},
        };
        for (const auto& [object, name] : known)
            if (object == o) return QString::fromLatin1(name);
        if (!o->objectName().isEmpty()) return o->objectName();
        // The nearest named ancestor.
        for (const QObject* p = o->parent(); p != nullptr; p = p->parent()) {
            QString name;
            for (const auto& [object, known_name] : known)
                if (object == p) name = QString::fromLatin1(known_name);
            if (name.isEmpty()) name = p->objectName();
            if (!name.isEmpty())
                return QStringLiteral("%1 in %2")
                    .arg(QString::fromLatin1(o->metaObject()->className()), name);
        }
        return QString::fromLatin1(o->metaObject()->className());
    }

private:
    QTemporaryDir dir_;
    ScriptedPopups popups_;
    std::unique_ptr<App> app_;
    std::unique_ptr<RoundProbe> probe_;
    QString error_;
};

// ----- One comparison ----------------------------------------------------------------------------

struct Comparison {
    double liveRate = 0;
    double bareRate = 0;
    double pairedRatio = 0;
    double liveCpu = 0;  // main thread, share of one core
    double liveProcessCpu = 0;
    double bareCpu = 0;
    std::vector<FrameRecord> frames;
    int bareFailed = 0;
    // Each frame period split at the next request's arrival at the sensor: before it the pause
    // (with the events handled in it) and the write; after it the exchange up to the decoded
    // answer (for the live loop up to the start of the next frame's work).
    std::vector<double> livePause, liveExchange, barePause, bareExchange;
    double ratio() const { return bareRate > 0 ? liveRate / bareRate : 0; }
};

// Arrival times of the requests the sensor received since the last call, and forgets them.
std::vector<double> TakeArrivals(SensorThread& sensors, SimSensor* sensor) {
    std::vector<double> out;
    sensors.Run([&out, sensor] {
        for (const auto& f : sensor->model->received())
            if (f.isFrame()) out.push_back(f.time);
        sensor->model->clearReceived();
    });
    return out;
}

// For each frame i: ends[i] is when its work ended, nextStarts[i] when the next frame's answer
// was there; the request between them splits the period.
void SplitPeriods(const std::vector<double>& ends, const std::vector<double>& nextStarts,
                  const std::vector<double>& arrivals, std::vector<double>& pause,
                  std::vector<double>& exchange) {
    auto a = arrivals.begin();
    for (std::size_t i = 0; i < ends.size() && i < nextStarts.size(); ++i) {
        a = std::upper_bound(a, arrivals.end(), ends[i]);
        if (a == arrivals.end()) break;
        if (*a >= nextStarts[i]) continue;
        pause.push_back(*a - ends[i]);
        exchange.push_back(nextStarts[i] - *a);
    }
}

RunResult RunBare(BareDevice& bare, int warmUp, int frames, std::vector<double>& stamps) {
    RunResult r;
    stamps.clear();
    const double t0 = ThreadCpu();
    QElapsedTimer clock;
    clock.start();
    const LoopResult res =
        bare.Run(warmUp + frames, kLivePauseMs, [&stamps] { stamps.push_back(Now()); });
    r.wall = static_cast<double>(clock.nsecsElapsed()) * 1e-9;
    r.threadCpu = ThreadCpu() - t0;
    r.frames = res.complete - warmUp;
    r.failed = res.failed;
    const auto first = static_cast<std::size_t>(warmUp - 1);
    if (r.frames >= frames && stamps.size() > first + static_cast<std::size_t>(frames))
        r.rate = frames / (stamps[first + static_cast<std::size_t>(frames)] - stamps[first]);
    return r;
}

struct LiveLine {
    LiveProgram& program;
    BareDevice& bare;
    SensorThread& sensors;
    SimSensor* liveSensor;
    SimSensor* bareSensor;
};

Comparison Compare(LiveLine& line, EventRecorder& recorder, int rounds, int frames) {
    Comparison c;
    c.frames.reserve(static_cast<std::size_t>(rounds * frames));
    recorder.Clear();
    std::vector<double> liveRates, bareRates, paired, stamps, ends, nextStarts;
    stamps.reserve(static_cast<std::size_t>(frames + kWarmUpFrames));
    double liveWall = 0, liveCpu = 0, liveProcess = 0, bareWall = 0, bareCpu = 0;
    const auto live = [&] {
        TakeArrivals(line.sensors, line.liveSensor);
        const std::size_t base = c.frames.size();
        const RunResult r = line.program.Run(kWarmUpFrames, frames, c.frames);
        const std::vector<double> arrivals = TakeArrivals(line.sensors, line.liveSensor);
        ends.clear();
        nextStarts.clear();
        for (std::size_t i = base; i + 1 < c.frames.size(); ++i) {
            ends.push_back(c.frames[i].shownAt);
            nextStarts.push_back(c.frames[i + 1].workStart);
        }
        SplitPeriods(ends, nextStarts, arrivals, c.livePause, c.liveExchange);
        return r;
    };
    const auto bare = [&] {
        TakeArrivals(line.sensors, line.bareSensor);
        const RunResult r = RunBare(line.bare, kWarmUpFrames, frames, stamps);
        const std::vector<double> arrivals = TakeArrivals(line.sensors, line.bareSensor);
        ends.clear();
        nextStarts.clear();
        for (std::size_t i = kWarmUpFrames; i + 1 < stamps.size(); ++i) {
            ends.push_back(stamps[i]);
            nextStarts.push_back(stamps[i + 1]);
        }
        SplitPeriods(ends, nextStarts, arrivals, c.barePause, c.bareExchange);
        return r;
    };
    for (int round = 0; round < rounds; ++round) {
        RunResult a, b;
        if (round % 2 == 0) {
            a = live();
            b = bare();
        } else {
            b = bare();
            a = live();
        }
        if (!line.program.error().isEmpty()) return c;
        c.bareFailed += b.failed;
        liveRates.push_back(a.rate);
        bareRates.push_back(b.rate);
        if (b.rate > 0) paired.push_back(a.rate / b.rate);
        liveWall += a.wall;
        liveCpu += a.threadCpu;
        liveProcess += a.processCpu;
        bareWall += b.wall;
        bareCpu += b.threadCpu;
    }
    c.liveRate = Median(liveRates);
    c.bareRate = Median(bareRates);
    c.pairedRatio = Median(paired);
    c.liveCpu = liveWall > 0 ? liveCpu / liveWall : 0;
    c.liveProcessCpu = liveWall > 0 ? liveProcess / liveWall : 0;
    c.bareCpu = bareWall > 0 ? bareCpu / bareWall : 0;
    return c;
}

const char* KindName(EventKind k) {
    switch (k) {
        case EventKind::Replot:
            return "replot";
        case EventKind::Paint:
            return "paint";
        case EventKind::WindowUpdate:
            return "window update";
        case EventKind::Other:
            return "other";
    }
    return "?";
}

std::vector<double> Micro(const std::vector<FrameRecord>& frames, double FrameRecord::*field) {
    std::vector<double> v;
    v.reserve(frames.size());
    for (const auto& f : frames) v.push_back(1e6 * (f.*field));
    return v;
}

struct Row {
    QString line;
    Word view;
    Word mode;
    Comparison c;
    QStringList breakdown;
    bool goalsMet() const;
};

double WorkMedian(const Row& r) {
    return Median(Micro(r.c.frames, &FrameRecord::work));
}
double WorkP99(const Row& r) {
    return Percentile(Micro(r.c.frames, &FrameRecord::work), 99);
}
bool Row::goalsMet() const {
    return c.ratio() >= kGoalRatio && WorkMedian(*this) <= kGoalWorkMedianUs &&
           WorkP99(*this) <= kGoalWorkP99Us;
}

void PrintHeader() {
    std::printf("%-13s %4s %4s %7s %7s %6s %6s %7s %7s %7s %7s %7s %6s %6s %6s  %s\n", "line",
                "view", "mode", "(a) /s", "(b) /s", "a/b", "paired", "work", "p99", "repaint",
                "p99", "in-work", "CPU %", "proc %", "bare %", "goals");
    std::printf("%-13s %4s %4s %7s %7s %6s %6s %7s %7s %7s %7s %7s %6s %6s %6s\n", "", "", "", "",
                "", "", "", "med us", "us", "med us", "us", "med us", "main", "", "main");
    std::fflush(stdout);
}

void PrintRow(const Row& r) {
    const Comparison& c = r.c;
    const auto work = Micro(c.frames, &FrameRecord::work);
    const auto repaint = Micro(c.frames, &FrameRecord::repaint);
    const auto inWork = Micro(c.frames, &FrameRecord::paintInWork);
    QStringList missed;
    if (c.ratio() < kGoalRatio) missed << QStringLiteral("ratio");
    if (Median(work) > kGoalWorkMedianUs) missed << QStringLiteral("work median");
    if (Percentile(work, 99) > kGoalWorkP99Us) missed << QStringLiteral("work p99");
    std::printf(
        "%-13s %4d %4d %7.1f %7.1f %6.3f %6.3f %7.0f %7.0f %7.0f %7.0f %7.0f %6.1f %6.1f %6.1f  %s",
        qPrintable(r.line), r.view, r.mode, c.liveRate, c.bareRate, c.ratio(), c.pairedRatio,
        Median(work), Percentile(work, 99), Median(repaint), Percentile(repaint, 99),
        Median(inWork), 100.0 * c.liveCpu, 100.0 * c.liveProcessCpu, 100.0 * c.bareCpu,
        missed.isEmpty()
            ? "met"
            : qPrintable(QStringLiteral("MISSED: ") + missed.join(QStringLiteral(", "))));
    if (c.bareFailed) std::printf("  (%d bare exchanges failed)", c.bareFailed);
    std::printf("\n");
    std::fflush(stdout);
}

// Where the time of the events went: the largest own times per frame, by receiver and kind.
QStringList Breakdown(const LiveProgram& live, const EventRecorder& recorder, int frames) {
    std::vector<EventRecorder::Total> totals = recorder.totals();
    std::sort(totals.begin(), totals.end(),
              [](const auto& a, const auto& b) { return a.seconds > b.seconds; });
    QStringList out;
    double repaintTotal = 0;
    for (const auto& t : totals)
        if (IsRepaint(t.kind)) repaintTotal += t.seconds;
    int shown = 0;
    for (const auto& t : totals) {
        if (shown == kBreakdownEntries) break;
        if (!IsRepaint(t.kind)) continue;
        out << QStringLiteral("%1 %2: %3 us/frame (%4 events/frame)")
                   .arg(QString::fromLatin1(KindName(t.kind)), live.NameOf(t.receiver))
                   .arg(1e6 * t.seconds / frames, 0, 'f', 0)
                   .arg(static_cast<double>(t.count) / frames, 0, 'f', 2);
        ++shown;
    }
    double other = 0;
    for (const auto& t : totals)
        if (!IsRepaint(t.kind)) other += t.seconds;
    out << QStringLiteral("all repaint events: %1 us/frame; all other events: %2 us/frame")
               .arg(1e6 * repaintTotal / frames, 0, 'f', 0)
               .arg(1e6 * other / frames, 0, 'f', 0);
    const auto& longest = recorder.largest();
    if (longest.own > 0)
        out << QStringLiteral("longest single repaint event: %1 %2, %3 ms")
                   .arg(QString::fromLatin1(KindName(longest.kind)), live.NameOf(longest.receiver))
                   .arg(1e3 * longest.own, 0, 'f', 2);
    if (recorder.overflow() > 0)
        out << QStringLiteral("(%1 events not recorded: log full)").arg(recorder.overflow());
    return out;
}

std::vector<Word> ParseList(const QString& text, Word max) {
    std::vector<Word> out;
    for (const QString& part : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const int v = part.trimmed().toInt(&ok);
        if (ok && v >= 0 && v <= max) out.push_back(static_cast<Word>(v));
    }
    return out;
}

// The platform check before any QApplication exists: a real window system, or offscreen only
// when asked for.
bool PlatformAcceptable(int argc, char** argv, bool& offscreen) {
    bool allow = false;
    for (int i = 1; i < argc; ++i)
        if (QByteArray(argv[i]) == "--allow-offscreen") allow = true;
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    offscreen = platform.startsWith("offscreen") || platform.startsWith("minimal");
    if (offscreen && !allow) {
        std::fprintf(stderr,
                     "bench_live_mode: QT_QPA_PLATFORM=%s paints into memory only, so the repaint "
                     "figures would not\n"
                     "be a desktop's. Run it on an X server, e.g. scripts/bench-live-mode.sh "
                     "(Xvfb), or pass\n"
                     "--allow-offscreen to measure anyway.\n",
                     platform.constData());
        return false;
    }
    if (!offscreen && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        std::fprintf(
            stderr,
            "bench_live_mode: no display (DISPLAY is not set). Run it under an X server, e.g.\n"
            "  scripts/bench-live-mode.sh\n"
            "or  xvfb-run -a -s \"-screen 0 1920x1080x24\" build/release/bench/bench_live_mode\n");
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    bool offscreen = false;
    if (!PlatformAcceptable(argc, argv, offscreen)) return 2;

    TimedApplication qapp(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("bench_live_mode"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("The program's live mode in its real windows against the simulated sensor, "
                       "next to a bare loop without any UI."));
    parser.addHelpOption();
    const QCommandLineOption roundsOpt(
        QStringLiteral("rounds"), QStringLiteral("Alternating rounds per comparison (default 5)."),
        QStringLiteral("n"), QStringLiteral("5"));
    const QCommandLineOption framesOpt(
        QStringLiteral("frames"),
        QStringLiteral("Measured frames per round, after 5 frames of warm-up (default 80)."),
        QStringLiteral("n"), QStringLiteral("80"));
    const QCommandLineOption viewsOpt(
        QStringLiteral("views"), QStringLiteral("SOURCE views, comma-separated (default 0,1,2,3)."),
        QStringLiteral("list"), QStringLiteral("0,1,2,3"));
    const QCommandLineOption modesOpt(
        QStringLiteral("modes"),
        QStringLiteral("Calculation modes, comma-separated (default 0,2)."), QStringLiteral("list"),
        QStringLiteral("0,2"));
    const QCommandLineOption linesOpt(QStringLiteral("lines"),
                                      QStringLiteral("Lines: tcp, pty or both (default tcp,pty)."),
                                      QStringLiteral("list"), QStringLiteral("tcp,pty"));
    const QCommandLineOption offscreenOpt(
        QStringLiteral("allow-offscreen"),
        QStringLiteral("Run on the offscreen platform too (its paints are not a desktop's)."));
    const QCommandLineOption traceOpt(
        QStringLiteral("trace-open"),
        QStringLiteral("Keep the protocol trace window (Ctrl+T) open during the live runs."));
    const QCommandLineOption loadOpt(
        QStringLiteral("load"),
        QStringLiteral("Busy (CPU-bound) processes to run beside the benchmark for the whole run "
                       "(default 0)."),
        QStringLiteral("n"), QStringLiteral("0"));
    parser.addOptions(
        {roundsOpt, framesOpt, viewsOpt, modesOpt, linesOpt, offscreenOpt, traceOpt, loadOpt});
    parser.process(qapp);
    const int rounds = std::max(1, parser.value(roundsOpt).toInt());
    const int frames = std::max(2, parser.value(framesOpt).toInt());
    const int load = std::clamp(parser.value(loadOpt).toInt(), 0, 32);
    const std::vector<Word> views = ParseList(parser.value(viewsOpt), 3);
    const std::vector<Word> modes = ParseList(parser.value(modesOpt), 3);
    std::vector<LineKind> kinds;
    for (const QString& l : parser.value(linesOpt).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        if (l.trimmed() == QLatin1String("tcp"))
            kinds.push_back(LineKind::Tcp);
        else if (l.trimmed() == QLatin1String("pty"))
            kinds.push_back(LineKind::Pty);
    }
    if (views.empty() || modes.empty() || kinds.empty()) {
        std::fprintf(stderr,
                     "bench_live_mode: nothing to measure (check --views, --modes, --lines)\n");
        return 2;
    }

    const double loadAverage = LoadAverage();
    // Started before the first measurement and stopped when main returns (or on exit or a
    // signal; see BenchChildren.h).
    const BusyLoad busy(load);
    if (busy.running() < load) {
        std::fprintf(stderr, "bench_live_mode: only %d of %d busy processes could be started\n",
                     busy.running(), load);
        return 1;
    }

    QElapsedTimer total;
    total.start();
    const QScreen* screen = QGuiApplication::primaryScreen();
    std::printf(
        "Live mode of the program (a) next to the bare loop (b), platform %s, screen %dx%d, %d "
        "bit.\n",
        qPrintable(QGuiApplication::platformName()), screen ? screen->size().width() : 0,
        screen ? screen->size().height() : 0, screen ? screen->depth() : 0);
    std::printf("Beside it: %d busy process%s (--load); load average %.2f before the start, %d cores.\n",
                busy.running(), busy.running() == 1 ? "" : "es", loadAverage,
                static_cast<int>(sysconf(_SC_NPROCESSORS_ONLN)));
    const bool traceOpen = parser.isSet(traceOpt);
    if (traceOpen)
        std::printf("The protocol trace window is open: every frame is traced and listed.\n");
    if (offscreen)
        std::printf(
            "NOTE: offscreen platform - paints go to memory and nothing is sent to a display;\n"
            "the repaint and CPU figures are lower than on a desktop.\n");
    std::printf(
        "%d alternating rounds of %d frames (after %d of warm-up). Rates are medians over rounds;\n"
        "a/b = ratio of the medians, paired = median of the per-round ratios.\n"
        "work = UpdateCalibrationDisplay + UpdateLiveDisplays + UpdateSignalGraphs per frame;\n"
        "repaint = replots, paints and window updates after it until the next frame; in-work =\n"
        "repaint events run inside the work. CPU: main thread (proc: whole process, sensor thread\n"
        "included) over the live runs, share of one core; bare: main thread over the bare loops.\n"
        "Goals: a/b >= %.2f; work median <= %.0f us, p99 <= %.0f us.\n\n",
        rounds, frames, kWarmUpFrames, kGoalRatio, kGoalWorkMedianUs, kGoalWorkP99Us);
    PrintHeader();

    SensorThread sensors;
    std::vector<Row> rows;
    for (LineKind kind : kinds) {
        SimSensor* liveSensor = sensors.Create(kind);
        SimSensor* bareSensor = sensors.Create(kind);
        if (!liveSensor->ok || !bareSensor->ok) {
            std::fprintf(stderr, "bench_live_mode: %s: the simulated sensor could not be started\n",
                         LineName(kind));
            return 1;
        }
        for (SimSensor* s : {liveSensor, bareSensor})
            sensors.Run([s] { s->model->setDrift(kDriftAmplitude, kDriftPeriodS); });
        BareDevice bare(kind, *bareSensor);
        if (!bare.error().isEmpty()) {
            std::fprintf(stderr, "bench_live_mode: %s: bare loop: %s\n", LineName(kind),
                         qPrintable(bare.error()));
            return 1;
        }
        LiveProgram live(qapp, kind, *liveSensor);
        if (!live.error().isEmpty()) {
            std::fprintf(stderr, "bench_live_mode: %s: %s\n", LineName(kind),
                         qPrintable(live.error()));
            return 1;
        }
        if (traceOpen) live.OpenTrace();
        LiveLine line{live, bare, sensors, liveSensor, bareSensor};
        for (Word mode : modes) {
            live.SetCalcMode(mode);
            for (Word view : views) {
                live.SetView(view);
                Row row{QString::fromLatin1(kind == LineKind::Tcp ? "TCP loopback" : "pty"),
                        view,
                        mode,
                        {},
                        {}};
                row.c = Compare(line, qapp.recorder, rounds, frames);
                if (!live.error().isEmpty()) {
                    std::fprintf(stderr, "bench_live_mode: %s view %d mode %d: %s\n",
                                 LineName(kind), view, mode, qPrintable(live.error()));
                    return 1;
                }
                row.breakdown =
                    Breakdown(live, qapp.recorder, static_cast<int>(row.c.frames.size()));
                PrintRow(row);
                rows.push_back(std::move(row));
            }
        }
    }

    std::printf(
        "\nWhere the frame period goes (medians, ms): until the next request reaches the sensor "
        "(pause,\n"
        "the events handled in it, the write), and from there until the answer is decoded.\n");
    std::printf(
        "period = 1 / rate (a mean: rare long frames count in full). drawn by: end of the frame's "
        "last\n"
        "repaint event, from the start of the pause (median; share of frames where it ends past 10 "
        "ms).\n");
    std::printf("%-13s %4s %4s  %9s %9s %9s %8s %6s  %9s %9s %9s\n", "line", "view", "mode",
                "(a) pause", "exchange", "period", "drawn by", ">10ms", "(b) pause", "exchange",
                "period");
    for (const Row& r : rows) {
        const Comparison& c = r.c;
        std::vector<double> drawn;
        int late = 0;
        for (const auto& f : c.frames) {
            const double b = f.drawnBy > f.shownAt ? f.drawnBy - f.shownAt : 0;
            drawn.push_back(b);
            late += b > 1e-3 * kLivePauseMs ? 1 : 0;
        }
        std::printf("%-13s %4d %4d  %9.2f %9.2f %9.2f %8.2f %5.1f%%  %9.2f %9.2f %9.2f\n",
                    qPrintable(r.line), r.view, r.mode, 1e3 * Median(c.livePause),
                    1e3 * Median(c.liveExchange), c.liveRate > 0 ? 1e3 / c.liveRate : 0.0,
                    1e3 * Median(drawn),
                    c.frames.empty() ? 0.0 : 100.0 * late / static_cast<double>(c.frames.size()),
                    1e3 * Median(c.barePause), 1e3 * Median(c.bareExchange),
                    c.bareRate > 0 ? 1e3 / c.bareRate : 0.0);
    }

    std::printf(
        "\nWhere the repaint time goes (own time of each event, mean per measured frame, largest "
        "first;\n"
        "window update = the window's repaint outside the widgets' own paints: background fills "
        "and\n"
        "the transfer of the changed areas to the X server):\n");
    for (const Row& r : rows) {
        std::printf("%s, SOURCE %d, calculation mode %d:\n", qPrintable(r.line), r.view, r.mode);
        for (const QString& line : r.breakdown) std::printf("    %s\n", qPrintable(line));
    }
    int met = 0;
    for (const Row& r : rows) met += r.goalsMet() ? 1 : 0;
    std::printf("\nGoals met in %d of %d configurations. Total run time %.1f s\n", met,
                static_cast<int>(rows.size()), static_cast<double>(total.elapsed()) / 1000.0);
    return 0;
}
