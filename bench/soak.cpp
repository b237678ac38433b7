// bench_soak: the whole program, driven as an operator drives it, against the simulated sensor
// while the sensor misbehaves at random, for a given time.
//
// One cycle: Go (F11) and Stop (F12) after a number of live frames; an interval recording of a
// number of lines (Start on the recorder panel, which is closed afterwards); Get (F10) and Send
// (F9) with the target RAM, EEPROM or FILE. Before each operation the sensor is given a fault
// for one of the operation's answers, drawn from a seeded generator: no answer, short, long,
// wrong header, wrong echo, a delay inside or beyond the answer time-out, disconnect, one word
// altered, a burst of garbage behind the answer. Between operations it may send a burst of
// garbage or start its triggered stream as if a recording had left it running. After every
// "TIMEOUT" the operator waits until the sensor has sent what it still held back and clicks
// "Try to connect". With --line both the line changes every cycle (TCP loopback, then the
// pseudo-terminal reached as COM port 250), also through the connection panel.
//
// Everything the program shows or writes is compared with what the simulated sensor sent or
// held, independently of the program's own code:
//  - every live frame: the data frame the sensor sent with that running count (word 16), all
//    eighteen words, never older than the frame shown before it; the displays after the frame;
//  - every record line: whole, and the values of the answer of its cycle (or of the previous
//    line after a failed exchange); one line per request;
//  - after Get: the panels hold, field by field, the last answer the sensor sent for it (as
//    sent, damaged or not) or, where no answer counts, what the program held before; a Get that
//    failed leaves the panels unchanged;
//  - after Send: the frames the sensor received carry the panel values, in the required order,
//    and stop at the first failed exchange; "Parameter.ini" holds the panel values;
//  - the identification text after each reconnection.
// While a stream runs, the protocol (no sequence number) lets the program take one of its frames,
// or a short answer completed by the first bytes of one, for an answer: such frames are counted
// apart and must be 36 bytes the sensor sent one after the other.
// Resident memory (VmRSS) is read at start, after a warm-up of a fifth of the run, and at the
// end; it must stay flat (in a sanitizer build, whose quarantine makes VmRSS grow, the heap in
// use that its allocator counts). A wrong value, a missing time-out, a time-out that no injected
// fault explains, too few injected faults for the run (MinimumFaults), an unexpected pop-up, a
// failed reconnection or memory growth beyond the bound makes the exit code non-zero. A hang
// ends the program by an alarm.
//
// The answer time-outs are shortened (--timeout, default 0.5 s instead of 3.0 s; the TCP
// identification 0.5 s instead of 5.0 s) and the recording interval is set to 0 s by the
// program (an operator can enter 1 s at least), so that a run gets many cycles.
#include <malloc.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "app/App.h"
#include "app/MainPanel.h"
#include "app/Startup.h"
#include "app/acquisition/Acquisition.h"
#include "app/connection/ConnectionPanel.h"
#include "app/display/DataPanel.h"
#include "app/graphs/GraphPanel.h"
#include "app/recorder/RecorderPanel.h"
#include "app/transfer/Transfer.h"
#include "bench/ProcStatus.h"
#include "core/Events.h"
#include "core/Popups.h"
#include "sim/PtySensorPort.h"
#include "sim/SensorModel.h"
#include "sim/TcpSensorServer.h"
#include "sim/WireWords.h"
#include "toolkit/ElidedText.h"
#include "toolkit/ValueRing.h"
#include "toolkit/WordSpin.h"

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer runtime's count of the bytes its allocator has handed out and not taken back
// (g++ does not install the header that declares it).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#define VARNEK_SANITIZER_HEAP 1
#endif

namespace {

using namespace varnek;
namespace vs = varnek::sim;
using std::chrono::milliseconds;

constexpr Word kSerialPort = 250;  // the COM-port number that reaches the pseudo-terminal
constexpr int kHangSeconds = 60;   // longest an operation may take before the run is a hang
constexpr int kRecordLimit = 512;  // requests each sensor keeps (the oracle needs one operation)
constexpr int kMinGarbage = 50;    // bursts are longer than any answer (36, long ones < 50)
constexpr int kMaxLongAnswer = 48;
constexpr int kReconnectAttempts = 5;

// ----- Measuring --------------------------------------------------------------------------------

using bench::StatusKb;

// Heap memory in use, in kB. With the sanitizer the allocator's own count: its quarantine of
// freed blocks and its shadow memory make VmRSS grow by design.
long HeapInUseKb() {
#if defined(VARNEK_SANITIZER_HEAP)
    return static_cast<long>(__sanitizer_get_current_allocated_bytes() / 1024);
#else
    const struct mallinfo2 m = mallinfo2();
    return static_cast<long>((m.uordblks + m.hblkhd) / 1024);
#endif
}

constexpr bool kSanitizerBuild =
#if defined(VARNEK_SANITIZER_HEAP)
    true;
#else
    false;
#endif

double CpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

// The operation in progress, for the alarm's message.
volatile const char* g_operation = "start";

void OnAlarm(int) {
    const char* op = const_cast<const char*>(g_operation);
    const char head[] = "bench_soak: HANG - no return within the alarm time in operation: ";
    (void)!write(2, head, sizeof head - 1);
    (void)!write(2, op, std::strlen(op));
    (void)!write(2, "\n", 1);
    _exit(3);
}

// ----- Faults -----------------------------------------------------------------------------------

enum class FaultKind : int {
    NoAnswer,
    ShortAnswer,
    LongAnswer,
    WrongHeader,
    WrongEcho,
    DelayWithin,
    DelayBeyond,
    Disconnect,
    AlterWord,
    GarbageBehind,
    GarbageIdle,
    StreamLeftRunning,
    Count
};
constexpr int kFaultKinds = static_cast<int>(FaultKind::Count);
constexpr int kAnswerFaultKinds = static_cast<int>(FaultKind::GarbageBehind) + 1;
constexpr const char* kFaultNames[kFaultKinds] = {"no answer",
                                                  "short answer",
                                                  "long answer",
                                                  "wrong header",
                                                  "wrong echo",
                                                  "delay inside the time-out",
                                                  "delay beyond it",
                                                  "disconnect",
                                                  "one word altered",
                                                  "garbage behind an answer",
                                                  "garbage between operations",
                                                  "triggered stream left running"};

// How the program checks the answer of one exchange.
enum class Check {
    Data,   // live and recording: used as it comes
    Store,  // Get: decoded; stored when header and echo fit
    Echo,   // Send, EEPROM load: compared with the request
};

struct Exchange {
    Word command;
    Check check;
    int echoWords;  // words compared by the echo check, header included
    // An interval recording takes only a data frame: a whole answer with another header or
    // command word fails the exchange like a missing one.
    bool dataFrameOnly = false;
};

struct Plan {
    bool active = false;
    FaultKind kind = FaultKind::NoAnswer;
    int exchange = 0;  // index of the faulted exchange in the operation
    Word command = 0;
    int nth = 0;  // the nth request of `command` in the operation
    vs::Fault simFault;
    int garbage = 0;  // bytes behind the answer
    bool expectTimeout = false;
    bool known = true;  // whether the outcome is certain
};

// ----- Pop-ups ----------------------------------------------------------------------------------

// Answers every confirmation with yes and every file dialog with the parameter file; counts the
// messages (nothing is kept per message, so memory stays flat).
class SoakPopups : public Popups {
public:
    QString parameterFile;
    int serverClosed = 0;
    int saved = 0;
    int warnings = 0;
    int confirmations = 0;
    int other = 0;
    QStringList firstOthers;

    void MessagePopup(const QString& title, const QString& text) override {
        if (text == QLatin1String("Server has closed connection!"))
            ++serverClosed;
        else if (text == QLatin1String("File has been saved!"))
            ++saved;
        else if (title == QLatin1String("ATTENTION!") &&
                 text.startsWith(QLatin1String(" Make sure, that the file")))
            ++warnings;
        else if (++other <= 5)
            firstOthers << title + QStringLiteral(": ") + text;
    }
    int ConfirmPopup(const QString&, const QString&) override {
        ++confirmations;
        return 1;
    }
    FileSelection FileSelectPopup(const FileSelectRequest&) override {
        return {QFile::exists(parameterFile) ? 1 : 2, parameterFile};
    }
};

// ----- What the sensor sent during one operation ------------------------------------------------

struct SentFrame {
    vs::FrameWords w{};
    int size = 0;
    bool trigger = false;  // a frame of the triggered stream, not an answer
};

class SentLog {
public:
    SentLog() {
        frames.reserve(kCapacity);
        stream.reserve(kStreamCapacity);
    }

    // A new operation. Frames of the stream that the sensor has just handed to its socket may
    // reach the program only during the next exchange: the last few stay as candidates.
    void Clear(bool keepStream) {
        int kept = 0;
        if (keepStream) {
            std::size_t from = frames.size();
            while (from > 0 && frames[from - 1].trigger && frames.size() - from < kCarried) --from;
            std::move(frames.begin() + static_cast<std::ptrdiff_t>(from), frames.end(),
                      frames.begin());
            kept = static_cast<int>(frames.size() - from);
        }
        frames.resize(static_cast<std::size_t>(kept));
        if (keepStream && stream.size() > kStreamCarried)
            stream.remove(0, stream.size() - kStreamCarried);
        else if (!keepStream)
            stream.clear();
        triggers = kept;
        overflow = false;
    }
    void Add(const QByteArray& bytes) {
        if (stream.size() + bytes.size() > kStreamCapacity) stream.remove(0, stream.size() / 2);
        stream.append(bytes);
        if (bytes.size() >= kMinGarbage) return;  // a burst
        if (bytes.size() < vs::kBytesPerFrame) return;  // a short answer: never whole
        SentFrame f;
        f.w = vs::toWords(bytes.left(vs::kBytesPerFrame));
        f.size = static_cast<int>(bytes.size());
        // Faults never alter word 14 of a data frame: TriggerState 1 marks the stream.
        f.trigger = f.w[0] == vs::kAnswerHeader && f.w[1] == vs::code(vs::Command::CmdGetData) &&
                    f.w[14] == 1;
        if (f.trigger) ++triggers;
        if (frames.size() < kCapacity)
            frames.push_back(f);
        else
            overflow = true;
    }
    // The latest data frame with running count `counter`; nullptr when none was sent.
    const SentFrame* ByCounter(Word counter) const {
        for (auto it = frames.rbegin(); it != frames.rend(); ++it)
            if (it->w[16] == counter) return &*it;
        return nullptr;
    }

    // Whether the 36 bytes of `w` went out one after the other, from whatever pieces.
    bool SentAsBytes(const vs::FrameWords& w) const { return stream.contains(vs::toBytes(w)); }
    // Every 36 consecutive bytes that went out and satisfy `keep`, as words.
    template <class Keep>
    std::vector<vs::FrameWords> Windows(Keep keep) const {
        std::vector<vs::FrameWords> out;
        for (qsizetype at = 0; at + vs::kBytesPerFrame <= stream.size(); ++at) {
            const vs::FrameWords w = vs::toWords(stream.mid(at, vs::kBytesPerFrame));
            if (keep(w)) out.push_back(w);
        }
        return out;
    }

    static constexpr std::size_t kCapacity = 8192;
    static constexpr std::size_t kCarried = 4;
    static constexpr qsizetype kStreamCapacity = 256 * 1024;
    static constexpr qsizetype kStreamCarried = kCarried * vs::kBytesPerFrame;
    std::vector<SentFrame> frames;
    // Every byte sent during the operation, in order: answers whole or short, frames of the
    // stream, bursts. While a stream runs, the program takes whatever 36 bytes arrive, which
    // may join a short answer to the start of a frame of the stream.
    QByteArray stream;
    int triggers = 0;
    bool overflow = false;
};

// ----- One simulated sensor ---------------------------------------------------------------------

struct Sensor {
    Sensor(bool tcpLine, std::uint32_t seed) : isTcp(tcpLine), model(seed) {
        model.setNoise(8);
        model.setDrift(70, 30.0);
        model.setRecordLimit(kRecordLimit);
        if (isTcp) {
            tcp = std::make_unique<vs::TcpSensorServer>(model);
            ok = tcp->listen();
        } else {
            pty = std::make_unique<vs::PtySensorPort>(model);
            ok = pty->open();
        }
    }
    vs::SensorEndpoint* endpoint() const {
        return isTcp ? static_cast<vs::SensorEndpoint*>(tcp.get()) : pty.get();
    }
    // Nothing held back: every answer sent and, on TCP, handed to the system.
    bool outputDone() const {
        return !endpoint()->outputPending() && (!isTcp || tcp->unsentBytes() == 0);
    }

    bool isTcp;
    vs::SensorModel model;
    std::unique_ptr<vs::TcpSensorServer> tcp;
    std::unique_ptr<vs::PtySensorPort> pty;
    bool ok = false;
    long requests = 0;  // whole requests received over the run
};

// ----- Parameters -------------------------------------------------------------------------------

// Settings as the panels show them (words 0..14), and the teach table.
struct PanelValues {
    std::array<Word, kHeaderWords> s{};
    Ctt ctt;
    bool operator==(const PanelValues&) const = default;
};

// ----- The soak ---------------------------------------------------------------------------------

struct Options {
    double seconds = 600;
    std::uint32_t seed = 1;
    bool tcp = true;
    bool pty = true;
    double timeout = 0.5;
    double maxGrowthMb = 4;
    bool verbose = false;
};

enum class Op { Live, Record, Get, Send, Reconnect, Count };
constexpr const char* kOpNames[] = {"live mode", "recording", "get", "send", "reconnect"};

// The fewest injected faults that make a run count: one per cycle. A cycle brings about three
// (each of its four operations gets one with a chance of 0.6, and the three pauses between
// them a burst of garbage or a stream left running with a chance of 0.18); runs gave 3.0 per
// cycle over 30 minutes and 3.4 in the sanitizer build's minute. A third of that is met by a
// short run too (over 10 cycles the count falls so low less than once in 10,000 runs) and
// fails a run whose faults were switched off or no longer reach the sensor. A run of no whole
// cycle proves nothing.
long MinimumFaults(int cycles) { return std::max(1, cycles); }

class Soak : public LiveFrameProbe {
public:
    explicit Soak(const Options& o) : opt_(o), rng_(o.seed) {
        faults_.fill(0);
        wrong_.fill(0);
        ops_.fill(0);
    }

    bool Start();
    void Cycle();
    struct Memory {
        long rssProgramStart = 0;  // kB, before the QApplication
        long rssStart = 0;         // the program started and connected
        long rssWarm = 0;          // after the warm-up (a fifth of the run)
        long rssEnd = 0;
        long hwm = 0;
        long heapWarm = 0;  // heap in use after the warm-up and at the end
        long heapEnd = 0;
    };
    int Report(double wall, double cpu, const Memory& m);
    int cycles = 0;

private:
    // ----- helpers
    int Rand(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
    bool Chance(double p) { return std::uniform_real_distribution<double>(0, 1)(rng_) < p; }
    Sensor& S() { return *sensors_[usingTcp_ ? 0 : 1]; }
    App& A() { return *app_; }
    void Wrong(Op op, const QString& what);
    void Note(const QString& what) {
        if (opt_.verbose) std::fprintf(stderr, "  %s\n", qPrintable(what));
    }

    vs::ParameterSet RandomParameters();
    PanelValues ReadPanels();
    void TakeSent(const QByteArray& bytes, Sensor* from);
    void OnRequest(const QByteArray& bytes, Sensor* from);

    // ----- faults
    Plan MakePlan(const std::vector<Exchange>& exchanges);
    void Inject(const Plan& p);
    void IdleFault();
    void WaitForTcpInputDrained();

    // ----- operations
    void BeginOp(Op op);
    bool EndOp(Op op, const Plan& plan);  // returns whether "TIMEOUT" was shown
    void PressKey(Qt::Key key, QAbstractButton* button);
    void Live();
    void Record();
    // Clicks RAM, EEPROM or FILE so that `target` is chosen (a chosen EEPROM or FILE clicked
    // again falls back to RAM).
    void PickTarget(Word target);
    void Get();
    void Send();
    void Reconnect(bool afterTimeout);
    void SwitchLine(bool tcp);

    // ----- oracles
    void FrameShown(double) override;
    void CheckDisplays(const vs::FrameWords& w, Op op);
    // What the displays show that differs from frame `w`; empty when they show it.
    // What of `w` the data panel does not show; `inViewOnly`: the displays in view only (in
    // live mode a display hidden in a shown window is set when it is shown, or when the loop
    // ends).
    QString DisplayMismatch(const vs::FrameWords& w, bool inViewOnly = false);
    // Live mode sets the displays at most once per screen refresh: they show the newest frame
    // or one of the few before it, all displays the same one.
    void CheckLiveDisplays(Op op);
    void CheckGet(Op op, bool timedOut, const Plan& plan, int headerIndex,
                  const PanelValues& before, const SensorSettings& linkBefore,
                  const Ctt& linkCttBefore);

    Options opt_;
    std::mt19937 rng_;
    QTemporaryDir dir_;
    SoakPopups popups_;
    std::array<std::unique_ptr<Sensor>, 2> sensors_;  // TCP, pty
    std::unique_ptr<App> app_;
    bool usingTcp_ = true;
    SentLog log_;
    QObject context_;

    // The operation in progress.
    Op op_ = Op::Live;
    bool timeoutShown_ = false;
    int liveTarget_ = 0;
    int liveShown_ = 0;
    bool haveCounter_ = false;
    Word lastCounter_ = 0;
    bool haveGoodFrame_ = false;
    vs::FrameWords lastGoodFrame_{};
    std::vector<vs::FrameWords> recentLiveFrames_;  // the newest last
    struct {
        Word command = 0;
        int nth = 0;
        int seen = 0;
        int bytes = 0;
    } garbageBehind_;
    bool delayedAnswer_ = false;  // a DelayBeyond answer may still be held back
    Word reserved15_ = 0;         // word 15 of the settings, which no control shows
    bool reserved15Known_ = false;
    bool fileWritten_ = false;
    vs::ParameterSet fileValues_;

    // Totals.
    std::array<long, kFaultKinds> faults_{};
    std::array<long, static_cast<int>(Op::Count)> ops_{};
    std::array<long, static_cast<int>(Op::Count)> wrong_{};
    QStringList firstWrong_;
    long timeouts_ = 0;
    long expectedTimeouts_ = 0;
    long unexpectedTimeouts_ = 0;
    long missingTimeouts_ = 0;
    QStringList firstUnexpected_;
    long reconnects_ = 0;
    long failedAttempts_ = 0;
    bool reconnectGaveUp_ = false;
    long lineSwitches_ = 0;
    long framesShown_ = 0;
    long linesRecorded_ = 0;
    long answersSent_ = 0;
    long triggersTaken_ = 0;
    long joinedTaken_ = 0;
    long keyMisses_ = 0;
    long idleNotDrained_ = 0;
    long sequenceErrors_ = 0;
};

void Soak::Wrong(Op op, const QString& what) {
    ++wrong_[static_cast<int>(op)];
    const QString line = QStringLiteral("cycle %1, %2 over %3: %4")
                             .arg(cycles)
                             .arg(QLatin1String(kOpNames[static_cast<int>(op)]),
                                  QLatin1String(usingTcp_ ? "TCP" : "pty"), what);
    if (firstWrong_.size() < 20) firstWrong_ << line;
    std::fprintf(stderr, "WRONG: %s\n", qPrintable(line));
}

vs::ParameterSet Soak::RandomParameters() {
    // Settings that no rule of the settings panel changes (see the transfer tests), with the
    // free numeric ones drawn at random; POWER stays at 15 or more (a header answer whose echo
    // reads 4 would otherwise be taken for a row answer of row POWER).
    vs::ParameterSet p;
    p.header = {700, 0, 8, 1, 20, 30, 6, 1, 3, 0, 1, 1100, 2900, 1, 5, 0xBEEF};
    p.header[0] = static_cast<Word>(Rand(15, 1000));
    for (int k : {2, 4, 5, 11, 12, 14})
        p.header[static_cast<std::size_t>(k)] = static_cast<Word>(Rand(0, 4095));
    p.header[15] = static_cast<Word>(Rand(0, 65535));
    for (auto& row : p.rows) {
        for (int k = 0; k < vs::kRowValues; ++k)
            row[static_cast<std::size_t>(k)] = static_cast<Word>(Rand(0, 65535));
        row[5] = static_cast<Word>(Rand(0, 14));
    }
    return p;
}

PanelValues Soak::ReadPanels() {
    // The program's own reader of the controls, with its records put back afterwards.
    const SensorSettings keep = A().link.settings;
    const Ctt keepCtt = A().link.ctt;
    ReadSettingsFromPanel(A());
    PanelValues v;
    std::copy_n(A().link.settings.words.begin(), kHeaderWords, v.s.begin());
    v.s[15] = 0;  // no control
    v.ctt = A().link.ctt;
    A().link.settings = keep;
    A().link.ctt = keepCtt;
    return v;
}

// ----- Set-up -----------------------------------------------------------------------------------

bool Soak::Start() {
    if (!dir_.isValid()) return false;
    sensors_[0] = std::make_unique<Sensor>(true, opt_.seed * 2 + 1);
    sensors_[1] = std::make_unique<Sensor>(false, opt_.seed * 2 + 2);
    for (auto& s : sensors_) {
        if (!s->ok) {
            std::fprintf(stderr, "bench_soak: the simulated sensor could not start\n");
            return false;
        }
        Sensor* sp = s.get();
        QObject::connect(s->endpoint(), &vs::SensorEndpoint::answerSent, &context_,
                         [this, sp](const QByteArray& b) { TakeSent(b, sp); });
        QObject::connect(s->endpoint(), &vs::SensorEndpoint::frameReceived, &context_,
                         [this, sp](const QByteArray& b) { OnRequest(b, sp); });
    }
    popups_.parameterFile = QDir(dir_.path()).filePath(QStringLiteral("Parameter.ini"));

    app_ = std::make_unique<App>(popups_, dir_.path());
    Transport& t = A().transport;
    t.answerTimeout = opt_.timeout;
    t.identifyTcpTimeout = opt_.timeout;
    t.tcpConnectTimeout = 2.0;
    t.portMap.SetEntry(kSerialPort, sensors_[1]->pty->slavePath());
    const auto show = t.hooks.showLinkStatus;
    t.hooks.showLinkStatus = [this, show](const QString& text) {
        show(text);
        if (text == QLatin1String("TIMEOUT")) {
            ++timeouts_;
            timeoutShown_ = true;
        }
    };
    usingTcp_ = opt_.tcp;
    const QByteArray settings = QByteArray(usingTcp_ ? "1" : "0") + "\r\n" +
                                QByteArray::number(kSerialPort) + "\r\n1\r\n127.0.0.1\r\n" +
                                QByteArray::number(sensors_[0]->tcp->port()) + "\r\n";
    QFile f(QDir(dir_.path()).filePath(QStringLiteral("ComSettings.cfg")));
    if (!f.open(QIODevice::WriteOnly) || f.write(settings) != settings.size()) return false;
    f.close();

    S().model.setRam(RandomParameters());
    BeginOp(Op::Reconnect);
    const PanelValues before = ReadPanels();
    const SensorSettings linkBefore = A().link.settings;
    const Ctt cttBefore = A().link.ctt;
    StartProgram(A());
    const bool timedOut = EndOp(Op::Reconnect, Plan{});
    if (timedOut || A().link.LinkOk() != 1) {
        std::fprintf(stderr, "bench_soak: the program did not connect at start (status \"%s\")\n",
                     qPrintable(t.LinkStatus));
        return false;
    }
    CheckGet(Op::Reconnect, false, Plan{}, 0, before, linkBefore, cttBefore);
    A().live.probe = this;
    A().MAINP->activateWindow();
    (void)QTest::qWaitForWindowActive(A().MAINP.get(), 2000);
    return true;
}

// ----- Wire taps --------------------------------------------------------------------------------

void Soak::TakeSent(const QByteArray& bytes, Sensor* from) {
    if (from != &S()) return;  // the other line's sensor (a stream nobody listens to)
    if (bytes.size() >= vs::kBytesPerFrame && bytes.size() < kMinGarbage) ++answersSent_;
    log_.Add(bytes);
}

void Soak::OnRequest(const QByteArray& bytes, Sensor* from) {
    if (from != &S() || garbageBehind_.bytes == 0) return;
    if (vs::wordAt(bytes, 1) != garbageBehind_.command ||
        ++garbageBehind_.seen != garbageBehind_.nth)
        return;
    // The answer is on its way already; the burst follows it on the line.
    from->endpoint()->sendGarbage(garbageBehind_.bytes);
    ++faults_[static_cast<int>(FaultKind::GarbageBehind)];
    garbageBehind_.bytes = 0;
}

// ----- Faults -----------------------------------------------------------------------------------

Plan Soak::MakePlan(const std::vector<Exchange>& exchanges) {
    Plan p;
    if (exchanges.empty() || !Chance(0.6)) return p;
    p.active = true;
    p.kind = static_cast<FaultKind>(Rand(0, kAnswerFaultKinds - 1));
    p.exchange = Rand(0, static_cast<int>(exchanges.size()) - 1);
    const Exchange& e = exchanges[static_cast<std::size_t>(p.exchange)];
    p.command = e.command;
    for (int i = 0; i <= p.exchange; ++i)
        if (exchanges[static_cast<std::size_t>(i)].command == e.command) ++p.nth;
    const bool tcp = usingTcp_;
    const int timeoutMs = static_cast<int>(opt_.timeout * 1000);
    using K = vs::FaultKind;
    switch (p.kind) {
        case FaultKind::NoAnswer:
            p.simFault = {K::NoAnswer};
            p.expectTimeout = true;
            break;
        case FaultKind::ShortAnswer:
            p.simFault = {K::ShortAnswer, Rand(1, 35)};
            p.expectTimeout = true;
            break;
        case FaultKind::LongAnswer:
            p.simFault = {K::LongAnswer, Rand(37, kMaxLongAnswer)};
            p.expectTimeout = !tcp;  // TCP takes 36 bytes and drops the rest
            break;
        case FaultKind::WrongHeader:
            p.simFault = {K::WrongHeader};
            p.expectTimeout = e.check == Check::Echo || e.dataFrameOnly;
            break;
        case FaultKind::WrongEcho:
            p.simFault = {K::WrongEcho};
            p.expectTimeout = e.check == Check::Echo || e.dataFrameOnly;
            break;
        case FaultKind::DelayWithin:
            p.simFault = {K::Delay, Rand(5, std::max(6, timeoutMs / 5))};
            break;
        case FaultKind::DelayBeyond:
            // Well beyond: a wait that wakes late must not find the answer there already.
            p.simFault = {K::Delay, timeoutMs + Rand(250, 500)};
            p.expectTimeout = true;
            break;
        case FaultKind::Disconnect:
            p.simFault = {K::Disconnect};
            p.expectTimeout = true;
            break;
        case FaultKind::AlterWord: {
            // Words a fault may alter without the oracle losing track: never the running count
            // (16) or TriggerState (14) of a data frame; in a header answer only settings that no
            // rule of the panel touches; the echoed command only in its high byte, so that it
            // never reads as another header or row answer.
            int word = 0;
            Word mask = static_cast<Word>(Rand(1, 0xFFFF));
            if (e.check == Check::Data) {
                static constexpr int kWords[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 15};
                word = kWords[Rand(0, static_cast<int>(std::size(kWords)) - 1)];
            } else if (e.check == Check::Store && e.command == CmdGetHeader) {
                static constexpr int kWords[] = {0, 1, 4, 6, 16, 17};
                word = kWords[Rand(0, static_cast<int>(std::size(kWords)) - 1)];
                if (word >= 2) mask = static_cast<Word>(Rand(1, 0xFF));
            } else if (e.check == Check::Store) {
                word = Rand(0, 8);
                if (word == 2) mask = static_cast<Word>(Rand(1, 15));  // the row index: another row
            } else {
                word = Rand(0, 17);
            }
            if (word == 1) mask = 0x0100;
            p.simFault = {K::AlterWord, word, mask};
            p.expectTimeout = (e.check == Check::Echo && word <= e.echoWords - 1) ||
                              (e.dataFrameOnly && word <= 1);
            break;
        }
        case FaultKind::GarbageBehind:
            // TCP: the answer is taken, the burst behind it dropped. A serial line delivers the
            // burst a moment after the answer: the exchange fails when both are queued when the
            // wait looks, and succeeds otherwise (the next exchange flushes the burst).
            p.garbage = Rand(kMinGarbage, 600);
            p.known = tcp;
            break;
        default:
            break;
    }
    return p;
}

void Soak::Inject(const Plan& p) {
    if (!p.active) return;
    if (p.kind == FaultKind::GarbageBehind) {
        garbageBehind_ = {p.command, p.nth, 0, p.garbage};
        return;
    }
    S().model.scheduleFault(p.command, p.nth, p.simFault);
    if (p.kind == FaultKind::DelayBeyond) delayedAnswer_ = true;
}

void Soak::WaitForTcpInputDrained() {
    // The operator's idle time: the burst has left the sensor and the program has read it (and,
    // as no exchange waits, dropped it). Bounded; a burst still pending is counted.
    QTcpSocket* socket = A().transport.findChild<QTcpSocket*>();
    const double deadline = Timer() + 2.0;
    for (;;) {
        int queued = 0;
        if (socket != nullptr && socket->socketDescriptor() >= 0)
            ::ioctl(static_cast<int>(socket->socketDescriptor()), FIONREAD, &queued);
        const bool drained =
            S().outputDone() && (socket == nullptr || socket->bytesAvailable() == 0) && queued == 0;
        if (drained) return;
        if (Timer() > deadline) {
            ++idleNotDrained_;
            return;
        }
        WaitForEvents(milliseconds(5));
    }
}

void Soak::IdleFault() {
    if (Chance(0.12)) {
        ++faults_[static_cast<int>(FaultKind::GarbageIdle)];
        S().endpoint()->sendGarbage(Rand(kMinGarbage, 2000));
        if (usingTcp_) WaitForTcpInputDrained();  // on a serial line the next operation flushes
    }
    if (Chance(0.06) && !S().model.triggeredStreaming()) {
        ++faults_[static_cast<int>(FaultKind::StreamLeftRunning)];
        S().endpoint()->setTriggerPeriodMs(Rand(20, 200));
        S().model.setTriggeredStreaming(true);
    }
}

// ----- Operations -------------------------------------------------------------------------------

void Soak::BeginOp(Op op) {
    op_ = op;
    g_operation = kOpNames[static_cast<int>(op)];
    alarm(kHangSeconds);
    log_.Clear(true);
    for (auto& s : sensors_) {
        s->requests += s->model.receivedCommands().size();
        s->model.clearReceived();
    }
    timeoutShown_ = false;
    garbageBehind_ = {};
    ++ops_[static_cast<int>(op)];
}

bool Soak::EndOp(Op op, const Plan& plan) {
    alarm(0);
    S().model.clearFaults();
    garbageBehind_ = {};
    if (log_.overflow) Note(QStringLiteral("sent-frame log overflowed"));
    // A stream running makes the outcome open: a frame of it may collide with an answer.
    const bool open =
        S().model.triggeredStreaming() || log_.triggers > 0 || (plan.active && !plan.known);
    const bool reached =
        plan.active && S().model.receivedCommands().count(plan.command) >= plan.nth;
    if (plan.active && reached && plan.kind != FaultKind::GarbageBehind)
        ++faults_[static_cast<int>(plan.kind)];
    if (!open) {
        const bool expected = plan.active && reached && plan.expectTimeout;
        if (expected) ++expectedTimeouts_;
        if (expected && !timeoutShown_) {
            ++missingTimeouts_;
            Wrong(op, QStringLiteral("no TIMEOUT after \"%1\" at exchange %2")
                          .arg(QLatin1String(kFaultNames[static_cast<int>(plan.kind)]))
                          .arg(plan.exchange));
        } else if (!expected && timeoutShown_) {
            ++unexpectedTimeouts_;
            const QString what =
                QStringLiteral("cycle %1, %2 over %3, fault %4")
                    .arg(cycles)
                    .arg(QLatin1String(kOpNames[static_cast<int>(op)]),
                         QLatin1String(usingTcp_ ? "TCP" : "pty"),
                         QLatin1String(plan.active ? kFaultNames[static_cast<int>(plan.kind)]
                                                   : "none"));
            if (firstUnexpected_.size() < 10) firstUnexpected_ << what;
            Note(QStringLiteral("unexpected TIMEOUT: ") + what);
        }
    }
    return timeoutShown_;
}

void Soak::PressKey(Qt::Key key, QAbstractButton* button) {
    // F9..F11 as the operator presses them. A shortcut animates its button and clicks it a
    // moment later; the operation runs inside that click, which comes while we wait here (the
    // release is signalled just before the click). Should the key not reach the button (the
    // window not active), the button is clicked and the miss counted.
    int released = 0;
    const QMetaObject::Connection c = QObject::connect(button, &QAbstractButton::released,
                                                       &context_, [&released] { ++released; });
    QWidget* focus = QApplication::focusWidget();
    QTest::keyClick(focus != nullptr ? focus : A().MAINP.get(), key);
    const double deadline = Timer() + 2.0;
    while (released == 0 && Timer() < deadline) WaitForEvents(milliseconds(20));
    QObject::disconnect(c);
    if (released == 0) {
        ++keyMisses_;
        A().MAINP->activateWindow();
        QTest::mouseClick(button, Qt::LeftButton);
    }
}

void Soak::FrameShown(double) {
    ++framesShown_;
    ++liveShown_;
    const Op op = op_;
    const LiveData& l = A().link.live;
    vs::FrameWords shown{};
    for (int k = 0; k < vs::kWordsPerFrame; ++k)
        shown[static_cast<std::size_t>(k)] =
            A().link.image[static_cast<std::size_t>(image::kDataFrame + k)];
    const Word fields[] = {l.Red,
                           l.Green,
                           l.Blue,
                           l.X,
                           l.Y,
                           l.Int,
                           l.ColorNo,
                           l.RawRed,
                           l.RawGreen,
                           l.RawBlue,
                           l.Temp,
                           l.GroupNo,
                           l.TriggerState,
                           static_cast<Word>(l.DeltaC),
                           l.LiveExtra1,
                           l.LiveExtra2};
    for (int k = 0; k < 16; ++k)
        if (fields[k] != shown[static_cast<std::size_t>(2 + k)]) {
            Wrong(op, QStringLiteral("live value %1 is %2, the frame holds %3")
                          .arg(k)
                          .arg(fields[k])
                          .arg(shown[static_cast<std::size_t>(2 + k)]));
            break;
        }
    const SentFrame* f = log_.ByCounter(l.LiveExtra1);
    bool known = false;
    if (f != nullptr && f->w == shown) {
        known = true;
        if (haveCounter_) {
            const auto ahead = static_cast<Word>(l.LiveExtra1 - lastCounter_);
            if (ahead == 0 || ahead >= 0x8000)
                Wrong(op, QStringLiteral("live frame %1 shown after frame %2 (an old frame)")
                              .arg(l.LiveExtra1)
                              .arg(lastCounter_));
        }
        if (f->trigger) ++triggersTaken_;
        haveCounter_ = true;
        lastCounter_ = l.LiveExtra1;
    } else if (log_.triggers > 0 && log_.SentAsBytes(shown)) {
        // A stream runs: the 36 bytes came from pieces the sensor sent (a short answer joined
        // to the start of a frame of the stream); no answer of the protocol says otherwise.
        known = true;
        ++joinedTaken_;
    } else if (f != nullptr) {
        for (int k = 0; k < vs::kWordsPerFrame; ++k)
            if (shown[static_cast<std::size_t>(k)] != f->w[static_cast<std::size_t>(k)]) {
                Wrong(op, QStringLiteral("live frame word %1 is %2, the sensor sent %3")
                              .arg(k)
                              .arg(shown[static_cast<std::size_t>(k)])
                              .arg(f->w[static_cast<std::size_t>(k)]));
                break;
            }
    } else {
        Wrong(op, QStringLiteral("live frame with running count %1 was never sent (streaming %2)")
                      .arg(l.LiveExtra1)
                      .arg(S().model.triggeredStreaming()));
    }
    if (known) {
        haveGoodFrame_ = true;
        lastGoodFrame_ = shown;
        // The displays are set in the next event pass (in live mode, within a refresh); look at
        // them there.
        if (op == Op::Live) {
            constexpr std::size_t kFramesPerRefresh = 4;  // at about 95 frames/s, with room
            recentLiveFrames_.push_back(shown);
            if (recentLiveFrames_.size() > kFramesPerRefresh)
                recentLiveFrames_.erase(recentLiveFrames_.begin());
            QTimer::singleShot(0, &context_, [this, op] { CheckLiveDisplays(op); });
        } else {
            QTimer::singleShot(0, &context_, [this, shown, op] { CheckDisplays(shown, op); });
        }
    }
    if (op != Op::Live) return;
    // F12 once the frames are there, from the next event pass; the loop shows the frames that
    // come before it.
    if (liveShown_ == liveTarget_)
        QTimer::singleShot(0, &context_, [this] { QTest::keyClick(A().MAINP.get(), Qt::Key_F12); });
    if (liveShown_ == liveTarget_ + 200) {
        ++keyMisses_;
        QTimer::singleShot(0, &context_,
                           [this] { QTest::mouseClick(A().MAINP->buttonStop, Qt::LeftButton); });
    }
}

void Soak::CheckDisplays(const vs::FrameWords& w, Op op) {
    const QString mismatch = DisplayMismatch(w);
    if (!mismatch.isEmpty()) Wrong(op, mismatch);
}

void Soak::CheckLiveDisplays(Op op) {
    if (recentLiveFrames_.empty()) return;
    for (auto f = recentLiveFrames_.rbegin(); f != recentLiveFrames_.rend(); ++f)
        if (DisplayMismatch(*f, true).isEmpty()) return;
    Wrong(op, DisplayMismatch(recentLiveFrames_.back(), true) +
                  QStringLiteral(" (nor any of the %1 frames before)").arg(recentLiveFrames_.size() - 1));
}

QString Soak::DisplayMismatch(const vs::FrameWords& w, bool inViewOnly) {
    const DataPanel& d = *A().DATAP;
    struct Shown {
        const QLineEdit* display;
        const char* name;
        int value;
    };
    const Shown shown[] = {
        {d.dispRed, "R", w[2]},        {d.dispGreen, "G", w[3]},
        {d.dispBlue, "B", w[4]},       {d.dispX, "X", w[5]},
        {d.dispY, "Y", w[6]},          {d.dispInt, "INT", w[7]},
        {d.dispColorNo, "C-No", w[8]}, {d.dispTemp, "TEMP", w[12]},
        {d.dispGroup, "GRP", w[13]},   {d.dispDeltaC, "delta C", static_cast<std::int16_t>(w[15])}};
    for (const Shown& s : shown)
        if ((!inViewOnly || s.display->isVisible()) && ShownText(s.display) != QString::number(s.value))
            return QStringLiteral("display %1 shows %2, the sensor sent %3")
                .arg(QLatin1String(s.name), ShownText(s.display))
                .arg(s.value);
    if ((!inViewOnly || d.barRed->isVisible()) && ShownValue(d.barRed) != std::min<int>(w[2], d.barRed->maximum()) &&
        w[2] <= d.barRed->maximum())
        return QStringLiteral("red bar at %1, the sensor sent %2").arg(ShownValue(d.barRed)).arg(w[2]);
    return QString();
}

void Soak::Live() {
    BeginOp(Op::Live);
    liveTarget_ = Rand(10, 60);
    liveShown_ = 0;
    std::vector<Exchange> exchanges(static_cast<std::size_t>(liveTarget_),
                                    Exchange{CmdGetData, Check::Data, 0});
    const Plan plan = MakePlan(exchanges);
    Inject(plan);
    PressKey(Qt::Key_F11, A().MAINP->buttonGo);
    const bool timedOut = EndOp(Op::Live, plan);
    if (!timedOut && liveShown_ < liveTarget_)
        Wrong(Op::Live,
              QStringLiteral("%1 frames shown, %2 expected").arg(liveShown_).arg(liveTarget_));
    ProcessSystemEvents();
    if (haveGoodFrame_ && liveShown_ > 0) CheckDisplays(lastGoodFrame_, Op::Live);
    recentLiveFrames_.clear();
    liveTarget_ = 0;
    if (timedOut) Reconnect(true);
}

void Soak::Record() {
    RecorderPanel& p = *A().RECP;
    QTest::mouseClick(A().MAINP->buttonRecorder, Qt::LeftButton);
    if (p.selectDataRec->GetValue() != FixedCountMode) {
        p.selectDataRec->SetValue(FixedCountMode);
        emit p.selectDataRec->committed();
    }
    // Shortened: the interval field takes 0 when the program sets it (an operator enters 1 s
    // at least), so that the cycles follow each other at once.
    if (p.editInterval->GetValue() != 0) {
        p.editInterval->SetValue(0);
        emit p.editInterval->committed();
    }
    const int lines = Rand(5, 40);
    p.editRecVal->selectAll();
    QTest::keyClicks(p.editRecVal, QString::number(lines));
    QTest::keyClick(p.editRecVal, Qt::Key_Return);

    const QString path = A().recorder.RecordFilePath;
    const qint64 offset = QFileInfo(path).size();
    BeginOp(Op::Record);
    std::vector<Exchange> exchanges(static_cast<std::size_t>(lines),
                                    Exchange{CmdGetData, Check::Data, 0, true});
    const Plan plan = MakePlan(exchanges);
    Inject(plan);
    QTest::mouseClick(p.buttonStartRecord, Qt::LeftButton);
    const int requests = static_cast<int>(S().model.receivedCommands().count(CmdGetData));
    const bool timedOut = EndOp(Op::Record, plan);
    const bool open = log_.triggers > 0;

    // The lines written by this recording.
    QFile f(path);
    QByteArray added;
    if (f.open(QIODevice::ReadOnly) && f.seek(offset)) added = f.readAll();
    f.close();
    if (!added.isEmpty() && !added.endsWith("\r\n"))
        Wrong(Op::Record, QStringLiteral("the record file ends inside a line"));
    std::vector<std::array<int, 9>> values;
    values.reserve(64);
    qsizetype at = 0;
    while (at < added.size()) {
        const qsizetype end = added.indexOf("\r\n", at);
        if (end < 0) break;
        const QList<QByteArray> cols = added.mid(at, end - at).split('\t');
        at = end + 2;
        if (cols.size() != 11 || cols[0].size() != 10 || cols[1].size() != 8 || cols[0][2] != '-' ||
            cols[1][2] != ':') {
            Wrong(Op::Record, QStringLiteral("malformed record line"));
            continue;
        }
        std::array<int, 9> v{};
        for (int k = 0; k < 9; ++k) v[static_cast<std::size_t>(k)] = cols[2 + k].toInt();
        values.push_back(v);
    }
    linesRecorded_ += static_cast<long>(values.size());
    // A failed exchange writes no line: every request but a failed last one gave one.
    const int answered = requests - (timedOut ? 1 : 0);
    if (static_cast<int>(values.size()) != answered)
        Wrong(Op::Record,
              QStringLiteral("%1 lines for %2 answered requests").arg(values.size()).arg(answered));

    const auto lineOf = [](const vs::FrameWords& w) {
        return std::array<int, 9>{
            w[2], w[3], w[4], w[5], w[6], w[7], w[8], static_cast<std::int16_t>(w[15]), w[12]};
    };
    // Strict: line i is the answer to request i. With a stream running, a frame of it may
    // stand in for an answer: the lines must then follow the frames sent in their order.
    std::vector<std::array<int, 9>> sent;
    sent.reserve(log_.frames.size() + 1);
    for (const SentFrame& s : log_.frames)
        if (!open ? !s.trigger : true) sent.push_back(lineOf(s.w));
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (open) break;
        if (i >= sent.size()) {
            Wrong(Op::Record, QStringLiteral("line %1 without an answer").arg(i + 1));
            break;
        }
        if (values[i] != sent[i]) {
            Wrong(Op::Record,
                  QStringLiteral("line %1 holds values the sensor did not send for it").arg(i + 1));
            break;
        }
    }
    if (open) {
        // Each line holds what 36 bytes the sensor sent one after the other say.
        std::vector<std::array<int, 9>> seen;
        for (const vs::FrameWords& w : log_.Windows([](const vs::FrameWords&) { return true; }))
            seen.push_back(lineOf(w));
        for (std::size_t i = 0; i < values.size(); ++i) {
            if (std::find(seen.begin(), seen.end(), values[i]) == seen.end()) {
                Wrong(Op::Record,
                      QStringLiteral("line %1 holds values the sensor never sent").arg(i + 1));
                break;
            }
        }
    }
    // The last good frame is on the displays and on the graph panel.
    if (!values.empty()) {
        const std::array<int, 9>& last = values.back();
        for (const SentFrame& s : log_.frames)
            if (lineOf(s.w) == last) {
                lastGoodFrame_ = s.w;
                haveGoodFrame_ = true;
            }
        if (open)
            for (const vs::FrameWords& w :
                 log_.Windows([&](const vs::FrameWords& x) { return lineOf(x) == last; })) {
                lastGoodFrame_ = w;
                haveGoodFrame_ = true;
            }
        ProcessSystemEvents();
        const GraphPanel& g = *A().GRAPHP;
        const int graphValues[] = {last[0], last[1], last[2], last[3], last[4], last[5], last[8]};
        for (int k = 0; k < kRecordGraphCount; ++k)
            if (g.valueDisplays[static_cast<std::size_t>(k)]->text() !=
                    QString::number(graphValues[k]) &&
                !(timedOut && values.size() == 1)) {
                Wrong(Op::Record,
                      QStringLiteral("graph panel value %1 shows %2, the recording wrote %3")
                          .arg(k)
                          .arg(g.valueDisplays[static_cast<std::size_t>(k)]->text())
                          .arg(graphValues[k]));
                break;
            }
    }
    // The operator closes the recorder panel, which switches any triggered stream off.
    QTest::mouseClick(p.buttonClose, Qt::LeftButton);
    if (timedOut) Reconnect(true);
}

void Soak::CheckGet(Op op, bool timedOut, const Plan& plan, int headerIndex,
                    const PanelValues& before, const SensorSettings& linkBefore,
                    const Ctt& linkCttBefore) {
    const PanelValues after = ReadPanels();
    const bool weak = log_.triggers > 0;
    // The answers a Get takes: those with the answer header and the echo of a header or row
    // request (the program's own rule), MAXCOL-No. limited to 15.
    // With a stream running, also any 36 bytes sent one after the other (a short answer joined
    // to the start of a frame of the stream reads as a whole answer).
    const auto isAnswer = [](const vs::FrameWords& w) {
        return w[0] == vs::kAnswerHeader &&
               (w[1] == CmdGetHeader || (w[1] == CmdGetRow && w[2] < kCttRows));
    };
    std::vector<vs::FrameWords> answers;
    for (const SentFrame& f : log_.frames)
        if (isAnswer(f.w)) answers.push_back(f.w);
    if (weak) {
        const std::vector<vs::FrameWords> joined = log_.Windows(isAnswer);
        answers.insert(answers.end(), joined.begin(), joined.end());
    }
    std::vector<const vs::FrameWords*> headers;
    std::array<std::vector<const vs::FrameWords*>, kCttRows> rows;
    for (const vs::FrameWords& w : answers) {
        if (w[1] == CmdGetHeader) headers.push_back(&w);
        if (w[1] == CmdGetRow) rows[w[2]].push_back(&w);
    }
    const auto headerWord = [](const vs::FrameWords* w, int k) {
        const Word v = (*w)[static_cast<std::size_t>(2 + k)];
        return k == MaxcolNo ? std::min<Word>(v, 15) : v;
    };
    if (timedOut) {
        if (!(after == before)) Wrong(op, QStringLiteral("a Get that failed changed the panels"));
        // What was received before the failure stays in the program's copy, word 15 included.
        const bool headerTaken = plan.active && plan.exchange > headerIndex && !headers.empty();
        if (weak || !plan.active)
            reserved15Known_ = false;
        else if (headerTaken)
            reserved15_ = (*headers.front())[17], reserved15Known_ = true;
        return;
    }
    const auto allowed = [weak](const auto& candidates, auto value, auto pick, auto previous) {
        if (candidates.empty()) return value == previous;
        if (!weak) return value == pick(candidates.back());
        if (value == previous) return true;
        for (const auto* c : candidates)
            if (value == pick(c)) return true;
        return false;
    };
    for (int k = 0; k < kHeaderWords - 1; ++k) {
        const auto pick = [&headerWord, k](const vs::FrameWords* w) { return headerWord(w, k); };
        if (!allowed(headers, after.s[static_cast<std::size_t>(k)], pick,
                     linkBefore.words[static_cast<std::size_t>(k)])) {
            Wrong(op, QStringLiteral("setting %1 shows %2, not what the sensor sent")
                          .arg(k)
                          .arg(after.s[static_cast<std::size_t>(k)]));
            break;
        }
    }
    for (int r = 0; r < kCttRows; ++r) {
        for (int k = 0; k <= kCttValuesPerRow; ++k) {
            const bool group = k == kCttValuesPerRow;
            const Word shown = group ? after.ctt.CttGroups[r] : after.ctt.CttValues[r][k];
            const Word previous =
                group ? linkCttBefore.CttGroups[r] : linkCttBefore.CttValues[r][k];
            const auto pick = [k](const vs::FrameWords* w) {
                return (*w)[static_cast<std::size_t>(3 + k)];
            };
            if (!allowed(rows[static_cast<std::size_t>(r)], shown, pick, previous)) {
                Wrong(op, QStringLiteral(
                              "teach table row %1 value %2 shows %3, not what the sensor sent")
                              .arg(r + 1)
                              .arg(k + 1)
                              .arg(shown));
                r = kCttRows;
                break;
            }
        }
    }
    if (weak)
        reserved15Known_ = false;
    else if (!headers.empty())
        reserved15_ = (*headers.back())[17], reserved15Known_ = true;
}

void Soak::PickTarget(Word target) {
    if (A().transfer.TransferTarget == target && target != TargetRam) return;
    const MainPanel& m = *A().MAINP;
    QPushButton* button = target == TargetRam      ? m.selectRam
                          : target == TargetEeprom ? m.selectEeprom
                                                   : m.selectFile;
    QTest::mouseClick(button, Qt::LeftButton);
}

void Soak::Get() {
    MainPanel& m = *A().MAINP;
    const int pick = Rand(0, 9);
    Word target = pick < 8 ? TargetRam : pick == 8 ? TargetEeprom : TargetFile;
    if (target == TargetFile && !fileWritten_) target = TargetRam;
    // The sensor holds new values, so that the panels must change.
    const vs::ParameterSet fresh = RandomParameters();
    if (target == TargetEeprom) {
        S().model.setEeprom(fresh);
        S().model.setRam(RandomParameters());
    } else {
        S().model.setRam(fresh);
    }
    PickTarget(target);

    std::vector<Exchange> exchanges;
    int headerIndex = 0;
    if (target == TargetEeprom) exchanges.push_back({CmdLoadEeprom, Check::Echo, 2});
    if (target != TargetFile) {
        headerIndex = static_cast<int>(exchanges.size());
        exchanges.push_back({CmdGetHeader, Check::Store, 0});
        for (int r = 0; r < kCttRows; ++r) exchanges.push_back({CmdGetRow, Check::Store, 0});
    }
    const PanelValues before = ReadPanels();
    const SensorSettings linkBefore = A().link.settings;
    const Ctt cttBefore = A().link.ctt;
    BeginOp(Op::Get);
    const Plan plan = MakePlan(exchanges);
    Inject(plan);
    PressKey(Qt::Key_F10, m.buttonGet);
    const bool timedOut = EndOp(Op::Get, plan);
    if (target == TargetFile) {
        const PanelValues after = ReadPanels();
        PanelValues file;
        std::copy_n(fileValues_.header.begin(), kHeaderWords, file.s.begin());
        file.s[15] = 0;
        for (int r = 0; r < kCttRows; ++r) {
            for (int k = 0; k < kCttValuesPerRow; ++k)
                file.ctt.CttValues[r][k] =
                    fileValues_.rows[static_cast<std::size_t>(r)][static_cast<std::size_t>(k)];
            file.ctt.CttGroups[r] = fileValues_.rows[static_cast<std::size_t>(r)][5];
        }
        if (!(after == file))
            Wrong(Op::Get, QStringLiteral("the panels do not show \"Parameter.ini\""));
        reserved15_ = fileValues_.header[15];
        reserved15Known_ = true;
    } else {
        CheckGet(Op::Get, timedOut, plan, headerIndex, before, linkBefore, cttBefore);
    }
    if (timedOut) Reconnect(true);
}

void Soak::Send() {
    MainPanel& m = *A().MAINP;
    const int pick = Rand(0, 9);
    const Word target = pick < 7 ? TargetRam : pick == 7 ? TargetEeprom : TargetFile;
    S().model.setRam(RandomParameters());  // other values than the panels'
    PickTarget(target);

    std::vector<Exchange> exchanges;
    if (target != TargetFile) {
        exchanges.push_back({CmdSendHeader, Check::Echo, 18});
        for (int r = 0; r < kCttRows; ++r) exchanges.push_back({CmdSendRow, Check::Echo, 9});
        if (target == TargetEeprom) exchanges.push_back({CmdSaveEeprom, Check::Echo, 2});
    }
    const PanelValues panel = ReadPanels();
    BeginOp(Op::Send);
    const Plan plan = MakePlan(exchanges);
    Inject(plan);
    PressKey(Qt::Key_F9, m.buttonSend);
    const bool timedOut = EndOp(Op::Send, plan);

    if (target == TargetFile) {
        // "Parameter.ini": 106 lines, each number right-aligned in 10 characters, CR LF.
        QByteArray expected;
        const auto line = [&expected](Word w) {
            expected += QByteArray::number(w).rightJustified(10, ' ') + "\r\n";
        };
        for (int k = 0; k < kHeaderWords - 1; ++k) line(panel.s[static_cast<std::size_t>(k)]);
        line(reserved15_);
        for (int r = 0; r < kCttRows; ++r) {
            for (int k = 0; k < kCttValuesPerRow; ++k) line(panel.ctt.CttValues[r][k]);
            line(panel.ctt.CttGroups[r]);
        }
        QFile f(popups_.parameterFile);
        QByteArray written;
        if (f.open(QIODevice::ReadOnly)) written = f.readAll();
        const QByteArray line16 = QByteArray::number(reserved15_).rightJustified(10, ' ') + "\r\n";
        const qsizetype at16 = 15 * 12;
        Word fileReserved15 = reserved15_;
        if (!reserved15Known_ && written.size() == expected.size()) {
            // Word 15 unknown here (a stream took the place of a header answer): not compared.
            fileReserved15 = static_cast<Word>(written.mid(at16, 10).trimmed().toUInt());
            written.replace(at16, 12, line16);
        }
        if (written != expected)
            Wrong(Op::Send, QStringLiteral("\"Parameter.ini\" does not hold the panel values"));
        fileWritten_ = true;
        fileValues_.header = {};
        std::copy_n(panel.s.begin(), kHeaderWords - 1, fileValues_.header.begin());
        fileValues_.header[15] = fileReserved15;
        for (int r = 0; r < kCttRows; ++r) {
            for (int k = 0; k < kCttValuesPerRow; ++k)
                fileValues_.rows[static_cast<std::size_t>(r)][static_cast<std::size_t>(k)] =
                    panel.ctt.CttValues[r][k];
            fileValues_.rows[static_cast<std::size_t>(r)][5] = panel.ctt.CttGroups[r];
        }
        return;
    }

    // What reached the sensor: the panel values, in the required order, up to the first
    // failed exchange.
    const bool open = log_.triggers > 0;
    int i = 0;
    for (const vs::ReceivedFrame& rf : S().model.received()) {
        if (!rf.isFrame() || rf.garbled) continue;
        if (i >= static_cast<int>(exchanges.size())) {
            ++sequenceErrors_;
            Wrong(Op::Send,
                  QStringLiteral("frame %1 after the end of the sequence").arg(rf.command()));
            break;
        }
        const Word cmd = rf.command();
        if (cmd != exchanges[static_cast<std::size_t>(i)].command) {
            ++sequenceErrors_;
            Wrong(Op::Send, QStringLiteral("frame %1 where %2 belongs")
                                .arg(cmd)
                                .arg(exchanges[static_cast<std::size_t>(i)].command));
            break;
        }
        if (cmd == CmdSendHeader) {
            for (int k = 0; k < kHeaderWords; ++k) {
                if (k == kHeaderWords - 1 && !reserved15Known_) continue;
                const Word want =
                    k == kHeaderWords - 1 ? reserved15_ : panel.s[static_cast<std::size_t>(k)];
                if (rf.word(2 + k) != want) {
                    Wrong(Op::Send,
                          QStringLiteral("the sensor received setting %1 as %2, the panel holds %3")
                              .arg(k)
                              .arg(rf.word(2 + k))
                              .arg(want));
                    break;
                }
            }
        } else if (cmd == CmdSendRow) {
            const int r = i - 1;
            bool same = rf.word(2) == r;
            for (int k = 0; same && k < kCttValuesPerRow; ++k)
                same = rf.word(3 + k) == panel.ctt.CttValues[r][k];
            same = same && rf.word(8) == panel.ctt.CttGroups[r];
            if (!same)
                Wrong(Op::Send,
                      QStringLiteral("the sensor received row %1 other than the panel holds it")
                          .arg(r + 1));
        }
        ++i;
    }
    if (!timedOut && i != static_cast<int>(exchanges.size())) {
        ++sequenceErrors_;
        Wrong(
            Op::Send,
            QStringLiteral("%1 of %2 frames sent without a failure").arg(i).arg(exchanges.size()));
    }
    if (timedOut && plan.active && plan.expectTimeout && !open && i != plan.exchange + 1) {
        ++sequenceErrors_;
        Wrong(Op::Send, QStringLiteral("%1 frames sent; the failed exchange was number %2")
                            .arg(i)
                            .arg(plan.exchange + 1));
    }
    if (timedOut) Reconnect(true);
}

void Soak::Reconnect(bool afterTimeout) {
    // The operator reads "TIMEOUT" and clicks "Try to connect" once the sensor has sent what it
    // still held back (an answer delayed beyond the time-out).
    if (delayedAnswer_) {
        const double deadline = Timer() + 5.0;
        while (!S().outputDone() && Timer() < deadline) WaitForEvents(milliseconds(10));
        delayedAnswer_ = false;
    }
    for (int attempt = 1; attempt <= kReconnectAttempts; ++attempt) {
        const PanelValues before = ReadPanels();
        const SensorSettings linkBefore = A().link.settings;
        const Ctt cttBefore = A().link.ctt;
        BeginOp(Op::Reconnect);
        QTest::mouseClick(A().INTERFACEP->buttonTryToConnect, Qt::LeftButton);
        const bool timedOut = EndOp(Op::Reconnect, Plan{});
        const QByteArray id = S().model.idText();
        const bool ok = !timedOut && A().link.LinkOk() == 1;
        if (ok && A().DATAP->status->text() != QString::fromLatin1(id))
            Wrong(Op::Reconnect, QStringLiteral("status shows \"%1\", the sensor's ID is \"%2\"")
                                     .arg(A().DATAP->status->text(), QString::fromLatin1(id)));
        CheckGet(Op::Reconnect, timedOut, Plan{}, 0, before, linkBefore, cttBefore);
        if (ok) {
            if (afterTimeout) ++reconnects_;
            A().MAINP->activateWindow();
            return;
        }
        ++failedAttempts_;
        Note(QStringLiteral("reconnect attempt %1 failed").arg(attempt));
    }
    reconnectGaveUp_ = true;
    Wrong(Op::Reconnect,
          QStringLiteral("\"Try to connect\" failed %1 times in a row").arg(kReconnectAttempts));
}

void Soak::SwitchLine(bool tcp) {
    if (tcp == usingTcp_) return;
    usingTcp_ = tcp;
    haveCounter_ = false;  // the running count is the other sensor's now
    log_.Clear(false);
    ++lineSwitches_;
    ValueRing* type = A().INTERFACEP->interfaceType;
    QTest::mouseClick(A().MAINP->buttonConnect, Qt::LeftButton);
    type->SetValue(tcp ? kInterfaceTcp : kInterfaceRs232);
    emit type->committed();
    Reconnect(false);
}

void Soak::Cycle() {
    if (opt_.tcp && opt_.pty) SwitchLine(cycles % 2 == 0);
    if (reconnectGaveUp_) return;
    IdleFault();
    Live();
    IdleFault();
    Record();
    IdleFault();
    Get();
    IdleFault();
    Send();
    ++cycles;
}

// ----- Report -----------------------------------------------------------------------------------

int Soak::Report(double wall, double cpu, const Memory& m) {
    for (auto& s : sensors_) {
        s->requests += s->model.receivedCommands().size();
        s->model.clearReceived();
    }
    long faults = 0;
    for (long n : faults_) faults += n;
    long wrong = 0;
    for (long n : wrong_) wrong += n;
    // The sanitizer's allocator keeps freed blocks in quarantine and VmRSS grows by design:
    // there the heap in use must stay flat, elsewhere VmRSS.
    const double rssGrowthMb = static_cast<double>(m.rssEnd - m.rssWarm) / 1024.0;
    const double heapGrowthMb = static_cast<double>(m.heapEnd - m.heapWarm) / 1024.0;
    const double growthMb = kSanitizerBuild ? heapGrowthMb : rssGrowthMb;
    const bool memoryOk = growthMb <= opt_.maxGrowthMb;
    const long minimumFaults = MinimumFaults(cycles);
    const bool enoughFaults = faults >= minimumFaults;
    const bool pass = wrong == 0 && missingTimeouts_ == 0 && unexpectedTimeouts_ == 0 &&
                      enoughFaults && !reconnectGaveUp_ && memoryOk && popups_.other == 0;

    const auto mb = [](long kb) { return static_cast<double>(kb) / 1024.0; };
    std::printf(
        "bench_soak: %.0f s, seed %u, lines %s, answer time-out %.2f s (the protocol's 3.0 s "
        "shortened), "
        "recording interval 0 s\n",
        wall, opt_.seed,
        opt_.tcp && opt_.pty ? "TCP + pty (alternating)"
        : opt_.tcp           ? "TCP"
                             : "pty",
        opt_.timeout);
    std::printf("  cycles                    %d\n", cycles);
    std::printf(
        "  operations                live %ld, recording %ld, get %ld, send %ld, reconnect %ld\n",
        ops_[0], ops_[1], ops_[2], ops_[3], ops_[4]);
    std::printf("  frames exchanged          %ld requests (TCP %ld, pty %ld), %ld whole answers\n",
                sensors_[0]->requests + sensors_[1]->requests, sensors_[0]->requests,
                sensors_[1]->requests, answersSent_);
    std::printf("  live frames shown         %ld; record lines %ld\n", framesShown_,
                linesRecorded_);
    std::printf("  faults injected           %ld (at least %ld for %d cycles: %s)\n", faults,
                minimumFaults, cycles, enoughFaults ? "enough" : "TOO FEW");
    for (int k = 0; k < kFaultKinds; ++k)
        std::printf("    %-26s %ld\n", kFaultNames[k], faults_[static_cast<std::size_t>(k)]);
    std::printf("  time-outs                 %ld (expected %ld; unexpected %ld; missing %ld)\n",
                timeouts_, expectedTimeouts_, unexpectedTimeouts_, missingTimeouts_);
    for (const QString& s : firstUnexpected_) std::printf("    unexpected: %s\n", qPrintable(s));
    std::printf(
        "  reconnects                %ld after a time-out, %ld line changes; failed attempts %ld\n",
        reconnects_, lineSwitches_, failedAttempts_);
    std::printf(
        "  wrong values              %ld (live %ld, recording %ld, get %ld, send %ld, reconnect "
        "%ld; "
        "sequence errors %ld)\n",
        wrong, wrong_[0], wrong_[1], wrong_[2], wrong_[3], wrong_[4], sequenceErrors_);
    for (const QString& s : firstWrong_) std::printf("    %s\n", qPrintable(s));
    std::printf(
        "  stream frames taken       %ld (a frame of a stream left running in place of an answer); "
        "%ld joined from a short answer and such a frame\n",
        triggersTaken_, joinedTaken_);
    std::printf(
        "  pop-ups                   \"Server has closed connection!\" %d, \"File has been "
        "saved!\" %d, "
        "other %d\n",
        popups_.serverClosed, popups_.saved, popups_.other);
    for (const QString& s : popups_.firstOthers) std::printf("    other: %s\n", qPrintable(s));
    if (keyMisses_ > 0 || idleNotDrained_ > 0)
        std::printf(
            "  driver                    F-keys missed %ld, garbage not drained in 2 s %ld\n",
            keyMisses_, idleNotDrained_);
    std::printf(
        "  resident memory (VmRSS)   %.1f MB before the program, %.1f MB started, %.1f MB after "
        "warm-up, "
        "%.1f MB at the end (%+.2f MB); peak (VmHWM) %.1f MB\n",
        mb(m.rssProgramStart), mb(m.rssStart), mb(m.rssWarm), mb(m.rssEnd), rssGrowthMb, mb(m.hwm));
    std::printf("  heap in use%s %.1f MB after warm-up, %.1f MB at the end (%+.2f MB)\n",
                kSanitizerBuild ? " (sanitizer)" : "            ", mb(m.heapWarm), mb(m.heapEnd),
                heapGrowthMb);
    std::printf("  memory growth             %+.2f MB of %s (bound %.1f MB): %s\n", growthMb,
                kSanitizerBuild ? "heap in use" : "VmRSS", opt_.maxGrowthMb,
                memoryOk ? "flat" : "GROWS");
    std::printf("  CPU                       %.1f s in %.0f s (%.0f %% of one core)\n", cpu, wall,
                wall > 0 ? 100.0 * cpu / wall : 0.0);
    std::printf("  result                    %s\n", pass ? "PASS" : "FAIL");
    return pass ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const long rssProgramStart = StatusKb("VmRSS");
    QApplication application(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("The program under random faults of the simulated sensor."));
    parser.addHelpOption();
    const QCommandLineOption seconds(QStringLiteral("seconds"),
                                     QStringLiteral("Run time (default 600)."), QStringLiteral("s"),
                                     QStringLiteral("600"));
    const QCommandLineOption seed(QStringLiteral("seed"),
                                  QStringLiteral("Seed of the fault generator (default 1)."),
                                  QStringLiteral("n"), QStringLiteral("1"));
    const QCommandLineOption line(QStringLiteral("line"),
                                  QStringLiteral("tcp, pty or both (default both, alternating)."),
                                  QStringLiteral("line"), QStringLiteral("both"));
    const QCommandLineOption timeout(QStringLiteral("timeout"),
                                     QStringLiteral("Answer time-out in seconds (default 0.5)."),
                                     QStringLiteral("s"), QStringLiteral("0.5"));
    const QCommandLineOption maxGrowth(
        QStringLiteral("max-growth-mb"),
        QStringLiteral("Bound of the memory growth after the warm-up (default 4)."),
        QStringLiteral("MB"), QStringLiteral("4"));
    const QCommandLineOption verbose(QStringLiteral("verbose"),
                                     QStringLiteral("Report every unexpected event."));
    parser.addOptions({seconds, seed, line, timeout, maxGrowth, verbose});
    parser.process(application);

    Options o;
    o.seconds = parser.value(seconds).toDouble();
    o.seed = parser.value(seed).toUInt();
    const QString lines = parser.value(line);
    o.tcp = lines != QLatin1String("pty");
    o.pty = lines != QLatin1String("tcp");
    o.timeout = std::max(0.05, parser.value(timeout).toDouble());
    o.maxGrowthMb = parser.value(maxGrowth).toDouble();
    o.verbose = parser.isSet(verbose);
    signal(SIGALRM, OnAlarm);
    signal(SIGPIPE, SIG_IGN);

    Soak soak(o);
    alarm(kHangSeconds);
    if (!soak.Start()) return 2;
    alarm(0);
    Soak::Memory memory;
    memory.rssProgramStart = rssProgramStart;
    memory.rssStart = StatusKb("VmRSS");
    const double t0 = Timer();
    const double cpu0 = CpuSeconds();
    bool warm = false;
    while (Timer() - t0 < o.seconds) {
        soak.Cycle();
        if (!warm && Timer() - t0 >= o.seconds / 5) {
            warm = true;
            memory.rssWarm = StatusKb("VmRSS");
            memory.heapWarm = HeapInUseKb();
        }
    }
    if (!warm) {
        memory.rssWarm = StatusKb("VmRSS");
        memory.heapWarm = HeapInUseKb();
    }
    memory.rssEnd = StatusKb("VmRSS");
    memory.heapEnd = HeapInUseKb();
    memory.hwm = StatusKb("VmHWM");
    return soak.Report(Timer() - t0, CpuSeconds() - cpu0, memory);
}
