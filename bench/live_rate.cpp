// bench_live_rate: how fast the live loop runs against the simulated sensor, next to a bare
// loop that does the same exchange without the transport and without event processing.
//
// (a) live pass - what the acquisition loop does per frame:
//       CurrentCommand = CmdGetData; BuildFrame; Transport::ExchangeLiveFrame;
//       DecodeLiveFrame + CopyLiveData when the answer is complete; ProcessSystemEvents;
//       Sleep(10 ms)
// (b) bare loop - BuildFrame; write the 36 bytes straight to a QTcpSocket / QSerialPort (serial:
//       clear both queues first, as the live pass does); blocking waitForReadyRead until 36
//       bytes are there; DecodeLiveFrame + CopyLiveData; Sleep(10 ms)
//
// The codec work is in both, so the ratio a/b isolates the transport and the event handling.
// Both run in this thread against their own simulated sensor (same settings), which lives in a
// second thread with its own event loop: the bare loop blocks and could not serve an in-thread
// sensor. Rounds alternate (a b, b a, a b, ...) and the medians over rounds are reported, so
// drift on a shared machine hits both sides alike.
//
// The same comparison without the 10 ms pause shows the raw cost of one exchange.
//
// Last, the CPU time spent while the transport waits out one 3.0 s answer time-out (the
// sensor loses the answer), from getrusage() around one ExchangeLiveFrame, as a share of one
// core (the whole process, sensor thread included; the main thread alone beside it). The
// waiting loop must sleep between events, not spin.
#include <sys/resource.h>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "bench/BenchSupport.h"
#include "core/Events.h"
#include "core/ParameterImage.h"
#include "core/Popups.h"
#include "core/Transport.h"

namespace {

using namespace varnek;
using namespace varnek::bench;

constexpr int kWarmUpFrames = 10;
constexpr double kGoalRatio = 0.97;
constexpr double kGoalTimeoutCpuPercent = 5.0;

// ----- Loops -----------------------------------------------------------------------------

// (a) The live pass of the acquisition loop.
LoopResult RunLivePasses(Transport& t, LinkRecords& r, int frames, int pauseMs) {
    LoopResult res;
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < frames; ++i) {
        r.CurrentCommand() = CmdGetData;
        BuildFrame(r, CmdGetData);
        t.ExchangeLiveFrame();
        if (t.RxRemaining == 0) {
            DecodeLiveFrame(r);
            CopyLiveData(r);
            ++res.complete;
        } else {
            ++res.failed;
        }
        ProcessSystemEvents();
        Sleep(pauseMs);
    }
    res.seconds = static_cast<double>(clock.nsecsElapsed()) * 1e-9;
    return res;
}

// ----- One line: the program's transport and a bare device, each with its own sensor -------

class LineUnderTest {
public:
    LineUnderTest(SensorThread& sensors, LineKind kind)
        : kind_(kind), sensors_(sensors), transport_(records_, runFlag_, popups_) {
        InitWorkingWords(records_);
        liveSensor_ = sensors.Create(kind);
        bareSensor_ = sensors.Create(kind);
        if (!liveSensor_->ok || !bareSensor_->ok) {
            error_ = QStringLiteral("the simulated sensor could not be started");
            return;
        }
        if (kind == LineKind::Tcp) {
            transport_.settings.InterfaceType = kInterfaceTcp;
            transport_.settings.ServerName = QStringLiteral("127.0.0.1");
            transport_.settings.PortNumber = liveSensor_->tcpPort;
            transport_.ConnectTcp();
        } else {
            transport_.settings.InterfaceType = kInterfaceRs232;
            transport_.settings.ComPort = kSerialPortNumber;
            transport_.settings.BaudIndex = kind == LineKind::PtyPaced ? kBaudIndex115200 : 1;
            transport_.portMap.SetEntry(kSerialPortNumber, liveSensor_->ptyPath);
            transport_.OpenComPort();
        }
        bare_ = std::make_unique<BareDevice>(kind, *bareSensor_);
        error_ = bare_->error();
        if (transport_.OpenResult < 0 && error_.isEmpty()) error_ = transport_.LinkStatus;
    }

    bool ok() const { return error_.isEmpty(); }
    QString error() const { return error_; }
    LineKind kind() const { return kind_; }

    LoopResult Live(int frames, int pauseMs) {
        runFlag_ = 1;
        return RunLivePasses(transport_, records_, frames, pauseMs);
    }
    LoopResult Bare(int frames, int pauseMs) {
        return bare_->Run(frames, pauseMs);
    }
    void ForgetRequests() {
        sensors_.ForgetRequests(liveSensor_);
        sensors_.ForgetRequests(bareSensor_);
    }

    struct TimeoutCost {
        double wallSeconds = 0;
        double processCpuSeconds = 0;
        double threadCpuSeconds = 0;
        int rxRemaining = 0;
    };
    // One live exchange whose answer the sensor loses, with the program's 3.0 s time-out.
    TimeoutCost MeasureTimeout() {
        sensors_.LoseNextAnswer(liveSensor_);
        TimeoutCost c;
        rusage p0{}, p1{};
        records_.CurrentCommand() = CmdGetData;
        BuildFrame(records_, CmdGetData);
        QElapsedTimer clock;
        getrusage(RUSAGE_SELF, &p0);
        const double t0 = ThreadCpuSeconds();
        clock.start();
        transport_.ExchangeLiveFrame();
        c.wallSeconds = static_cast<double>(clock.nsecsElapsed()) * 1e-9;
        const double t1 = ThreadCpuSeconds();
        getrusage(RUSAGE_SELF, &p1);
        c.processCpuSeconds = CpuSeconds(p1) - CpuSeconds(p0);
        c.threadCpuSeconds = t1 - t0;
        c.rxRemaining = transport_.RxRemaining;
        return c;
    }

private:
    static double CpuSeconds(const rusage& u) {
        auto s = [](const timeval& tv) { return static_cast<double>(tv.tv_sec) + static_cast<double>(tv.tv_usec) * 1e-6; };
        return s(u.ru_utime) + s(u.ru_stime);
    }
    // CPU time of the calling thread: nanoseconds on the CPU from the scheduler's statistics
    // (exact, where getrusage() may count in scheduler ticks), else getrusage(RUSAGE_THREAD).
    static double ThreadCpuSeconds() {
        QFile f(QStringLiteral("/proc/thread-self/schedstat"));
        if (f.open(QIODevice::ReadOnly)) {
            bool ok = false;
            const qulonglong ns = f.readLine().split(' ').value(0).trimmed().toULongLong(&ok);
            if (ok) return static_cast<double>(ns) * 1e-9;
        }
        rusage u{};
        getrusage(RUSAGE_THREAD, &u);
        return CpuSeconds(u);
    }

    LineKind kind_;
    SensorThread& sensors_;
    SimSensor* liveSensor_ = nullptr;
    SimSensor* bareSensor_ = nullptr;
    LinkRecords records_;
    Word runFlag_ = 1;
    ScriptedPopups popups_;
    Transport transport_;
    std::unique_ptr<BareDevice> bare_;
    QString error_;
};

struct Comparison {
    double liveRate = 0;   // median exchanges per second, live pass
    double bareRate = 0;   // median exchanges per second, bare loop
    double pairedRatio = 0;  // median over rounds of (live / bare) in the same round
    int failed = 0;
    double ratio() const { return bareRate > 0 ? liveRate / bareRate : 0; }
};

Comparison Compare(LineUnderTest& line, int rounds, int frames, int pauseMs) {
    line.Live(kWarmUpFrames, pauseMs);
    line.Bare(kWarmUpFrames, pauseMs);
    std::vector<double> live, bare, paired;
    Comparison c;
    for (int round = 0; round < rounds; ++round) {
        line.ForgetRequests();
        LoopResult a, b;
        if (round % 2 == 0) {
            a = line.Live(frames, pauseMs);
            b = line.Bare(frames, pauseMs);
        } else {
            b = line.Bare(frames, pauseMs);
            a = line.Live(frames, pauseMs);
        }
        c.failed += a.failed + b.failed;
        live.push_back(a.rate());
        bare.push_back(b.rate());
        if (b.rate() > 0) paired.push_back(a.rate() / b.rate());
    }
    c.liveRate = Median(live);
    c.bareRate = Median(bare);
    c.pairedRatio = Median(paired);
    return c;
}

void PrintComparison(const char* line, const char* pause, const Comparison& c, bool goal) {
    const char* verdict = goal ? (c.ratio() >= kGoalRatio ? "met" : "MISSED") : "info";
    std::printf("%-18s %-6s %9.1f %8.3f %9.1f %8.3f %7.3f %7.3f  %-6s", line, pause, c.liveRate,
                c.liveRate > 0 ? 1000.0 / c.liveRate : 0.0, c.bareRate,
                c.bareRate > 0 ? 1000.0 / c.bareRate : 0.0, c.ratio(), c.pairedRatio, verdict);
    if (c.failed) std::printf("  (%d exchanges failed)", c.failed);
    std::printf("\n");
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("bench_live_rate"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Live-loop rate against the simulated sensor, next to a bare loop without the transport."));
    parser.addHelpOption();
    const QCommandLineOption roundsOpt(QStringLiteral("rounds"), QStringLiteral("Alternating rounds per comparison (default 5)."), QStringLiteral("n"), QStringLiteral("5"));
    const QCommandLineOption framesOpt(QStringLiteral("frames"), QStringLiteral("Exchanges per round with the 10 ms pause (default 80)."), QStringLiteral("n"), QStringLiteral("80"));
    const QCommandLineOption rawFramesOpt(QStringLiteral("raw-frames"), QStringLiteral("Exchanges per round without the pause (default 1000; paced line: --frames). These comparisons run three times the rounds."), QStringLiteral("n"), QStringLiteral("1000"));
    const QCommandLineOption noPacedOpt(QStringLiteral("no-paced"), QStringLiteral("Leave out the pseudo-terminal paced at 115200 baud."));
    const QCommandLineOption noTimeoutOpt(QStringLiteral("no-timeout"), QStringLiteral("Leave out the CPU measurement of the 3.0 s answer time-out."));
    parser.addOptions({roundsOpt, framesOpt, rawFramesOpt, noPacedOpt, noTimeoutOpt});
    parser.process(app);
    const int rounds = std::max(1, parser.value(roundsOpt).toInt());
    const int frames = std::max(1, parser.value(framesOpt).toInt());
    const int rawFrames = std::max(1, parser.value(rawFramesOpt).toInt());

    QElapsedTimer total;
    total.start();
    SensorThread sensors;

    std::vector<LineKind> kinds{LineKind::Tcp, LineKind::Pty};
    if (!parser.isSet(noPacedOpt)) kinds.push_back(LineKind::PtyPaced);
    std::vector<std::unique_ptr<LineUnderTest>> lines;
    for (LineKind k : kinds) {
        auto line = std::make_unique<LineUnderTest>(sensors, k);
        if (!line->ok()) {
            std::fprintf(stderr, "bench_live_rate: %s: %s\n", LineName(k), qPrintable(line->error()));
            return 1;
        }
        lines.push_back(std::move(line));
    }

    std::printf("Live-loop rate: (a) live pass through the transport, (b) bare blocking loop.\n");
    std::printf("%d alternating rounds of %d exchanges with the pause; without it %d rounds of %d\n"
                "(paced line: %d of %d).\n",
                rounds, frames, 3 * rounds, rawFrames, rounds, frames);
    std::printf("Rates are medians over rounds. a/b = ratio of the medians; paired = median of the\n"
                "per-round ratios. Goal with the 10 ms pause: a/b >= %.2f.\n\n", kGoalRatio);
    std::printf("%-18s %-6s %9s %8s %9s %8s %7s %7s  %s\n", "line", "pause", "(a) /s", "ms/pass",
                "(b) /s", "ms/pass", "a/b", "paired", "goal");
    for (auto& line : lines) {
        const Comparison c = Compare(*line, rounds, frames, kLivePauseMs);
        PrintComparison(LineName(line->kind()), "10 ms", c, true);
    }
    for (auto& line : lines) {
        // Without the pause a round is short and noisy: three times the rounds, except on the
        // paced line, whose exchanges take milliseconds.
        const bool paced = line->kind() == LineKind::PtyPaced;
        const Comparison c = Compare(*line, paced ? rounds : 3 * rounds, paced ? frames : rawFrames, 0);
        PrintComparison(LineName(line->kind()), "none", c, false);
    }

    if (!parser.isSet(noTimeoutOpt)) {
        std::printf("\nCPU during one answer time-out (sensor loses the answer; goal < %.0f %% of a core)\n",
                    kGoalTimeoutCpuPercent);
        std::printf("%-18s %8s %10s %8s %13s  %s\n", "line", "wait s", "CPU ms", "% core", "main thread %", "goal");
        for (auto& line : lines) {
            if (line->kind() == LineKind::PtyPaced) continue;  // same wait as the unpaced pty
            const auto c = line->MeasureTimeout();
            const double pct = c.wallSeconds > 0 ? 100.0 * c.processCpuSeconds / c.wallSeconds : 0;
            const double threadPct = c.wallSeconds > 0 ? 100.0 * c.threadCpuSeconds / c.wallSeconds : 0;
            std::printf("%-18s %8.3f %10.1f %8.2f %13.3f  %s%s\n", LineName(line->kind()), c.wallSeconds,
                        1000.0 * c.processCpuSeconds, pct, threadPct,
                        pct < kGoalTimeoutCpuPercent ? "met" : "MISSED",
                        c.rxRemaining == 0 ? "  (answer arrived: no time-out happened)" : "");
            std::fflush(stdout);
        }
    }

    std::printf("\nTotal run time %.1f s\n", static_cast<double>(total.elapsed()) / 1000.0);
    lines.clear();
    return 0;
}
