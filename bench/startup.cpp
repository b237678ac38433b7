// bench_startup: how long the real program takes from its start to its first request for the
// sensor's ID, and to its main window on the screen.
//
// Each run copies the built program (build/release/src/varnek) into a fresh temporary directory
// with a ComSettings.cfg that reaches a simulated sensor on TCP loopback: a program whose own
// directory is writable keeps its per-user files there (core/ConfigLocation), so the run reads
// nothing from the operator's configuration and needs no option of the program. The program is
// started on the current X display (fork + exec) and watched from outside:
//  - the sensor (in a thread of this process) records when the connection is accepted and when
//    each request arrives, on the same steady clock as the start; the first request is
//    CmdTrigRec 0 (stop a stream left running), then, after the program's settle wait,
//    CmdGetId;
//  - on the X server, the map of each top-level window (SubstructureNotify on the root window)
//    and, for the main window, the first change of a few rows of its pixels (read back with
//    GetImage every millisecond): the first paint of the window reaching the screen;
//  - the main thread's CPU time (/proc/<pid>/task/<pid>/schedstat) and its minor page faults
//    (/proc/<pid>/task/<pid>/stat) when CmdGetId arrives. On a virtual machine that maps guest
//    pages through the hypervisor, the first touch of each page is a large share of the start.
// After CmdGetId and the first paint of the main window (or a time-out) the program is killed.
// Runs after the warm-up are reported one by one, then median, min and max.
//
// --load N runs N CPU-bound processes beside it, as bench_live_mode does.
#include <xcb/xcb.h>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "bench/BenchChildren.h"
#include "bench/BenchSupport.h"

namespace {

using namespace varnek;
using namespace varnek::bench;

constexpr char kMainTitle[] = "VARNEK-Zodaz V6.4";
constexpr int kPixelRows = 4;  // rows of the main window read back to see its first paint

double Now() {
    return sim::SensorModel::now();
}

// Nanoseconds the main thread of `pid` has run; -1 when it is gone.
double MainThreadCpu(pid_t pid) {
    const std::string path =
        "/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/schedstat";
    FILE* f = std::fopen(path.c_str(), "r");
    if (f == nullptr) return -1;
    unsigned long long ns = 0;
    const int n = std::fscanf(f, "%llu", &ns);
    std::fclose(f);
    return n == 1 ? static_cast<double>(ns) * 1e-9 : -1;
}

// Minor page faults of the main thread of `pid` (first touches of memory); -1 when it is gone.
double MainThreadFaults(pid_t pid) {
    const std::string path =
        "/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/stat";
    FILE* f = std::fopen(path.c_str(), "r");
    if (f == nullptr) return -1;
    char line[1024];
    const bool read = std::fgets(line, sizeof line, f) != nullptr;
    std::fclose(f);
    // The command name in parentheses may hold blanks: the fields are counted after its end.
    const char* end = read ? std::strrchr(line, ')') : nullptr;
    if (end == nullptr) return -1;
    unsigned long long minflt = 0;
    // state ppid pgrp session tty_nr tpgid flags minflt
    const int n = std::sscanf(end + 1, " %*c %*d %*d %*d %*d %*d %*u %llu", &minflt);
    return n == 1 ? static_cast<double>(minflt) : -1;
}

// ----- The X server, watched from outside ------------------------------------------------------

class WindowWatch {
public:
    WindowWatch() {
        c_ = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(c_)) return;
        root_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(c_, root_, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(c_);
        ok_ = true;
    }
    ~WindowWatch() {
        if (c_ != nullptr) xcb_disconnect(c_);
    }
    WindowWatch(const WindowWatch&) = delete;
    WindowWatch& operator=(const WindowWatch&) = delete;

    bool ok() const { return ok_; }

    void Reset() {
        firstMap = mainMap = mainDrawn = 0;
        main_ = XCB_NONE;
        before_.clear();
        // Events of an earlier run's windows.
        while (xcb_generic_event_t* e = xcb_poll_for_event(c_)) std::free(e);
    }

    // Handles what the X server reported since the last call; reads the main window's rows
    // back until they change.
    void Poll() {
        while (xcb_generic_event_t* e = xcb_poll_for_event(c_)) {
            const double t = Now();
            if ((e->response_type & 0x7f) == XCB_MAP_NOTIFY) {
                const auto* m = reinterpret_cast<xcb_map_notify_event_t*>(e);
                if (firstMap == 0) firstMap = t;
                if (main_ == XCB_NONE && Title(m->window) == kMainTitle) {
                    main_ = m->window;
                    mainMap = t;
                    before_ = Rows();
                }
            }
            std::free(e);
        }
        if (main_ != XCB_NONE && mainDrawn == 0) {
            const std::string now = Rows();
            if (!now.empty() && !before_.empty() && now != before_) mainDrawn = Now();
        }
    }

    double firstMap = 0;   // any top-level window of the program
    double mainMap = 0;    // the main window
    double mainDrawn = 0;  // the main window's first paint on the screen

private:
    std::string Title(xcb_window_t w) {
        const auto cookie = xcb_get_property(c_, 0, w, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY,
                                             0, 256);
        xcb_get_property_reply_t* r = xcb_get_property_reply(c_, cookie, nullptr);
        if (r == nullptr) return {};
        const std::string s(static_cast<const char*>(xcb_get_property_value(r)),
                            static_cast<std::size_t>(xcb_get_property_value_length(r)));
        std::free(r);
        return s;
    }

    // A few full-width rows of the main window, spread over its height.
    std::string Rows() {
        xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(c_, xcb_get_geometry(c_, main_), nullptr);
        if (g == nullptr) return {};
        const int w = g->width, h = g->height;
        std::free(g);
        std::string out;
        for (int i = 1; i <= kPixelRows; ++i) {
            const auto y = static_cast<int16_t>(h * i / (kPixelRows + 1));
            xcb_get_image_reply_t* img = xcb_get_image_reply(
                c_,
                xcb_get_image(c_, XCB_IMAGE_FORMAT_Z_PIXMAP, main_, 0, y,
                              static_cast<uint16_t>(w), 1, ~0u),
                nullptr);
            if (img == nullptr) return {};
            out.append(reinterpret_cast<const char*>(xcb_get_image_data(img)),
                       static_cast<std::size_t>(xcb_get_image_data_length(img)));
            std::free(img);
        }
        return out;
    }

    xcb_connection_t* c_ = nullptr;
    xcb_window_t root_ = XCB_NONE;
    xcb_window_t main_ = XCB_NONE;
    std::string before_;
    bool ok_ = false;
};

// ----- One start --------------------------------------------------------------------------------

struct StartRecord {
    double connected = -1;  // seconds from the fork; -1: not seen
    double firstRequest = -1;
    double getId = -1;
    double firstMap = -1;
    double mainMap = -1;
    double mainDrawn = -1;
    double cpuAtGetId = -1;  // main thread's CPU time up to CmdGetId
    double faultsAtGetId = -1;  // main thread's minor page faults up to CmdGetId
    QString error;
};

struct Sensor {
    SensorThread& thread;
    SimSensor* sim;
    std::vector<double>* connects;  // written in the sensor thread
};

StartRecord StartOnce(const QString& program, Sensor& sensor, WindowWatch* windows,
                      double timeoutS) {
    StartRecord r;
    QTemporaryDir dir;
    const QString copy = QDir(dir.path()).filePath(QStringLiteral("varnek"));
    if (!dir.isValid() || !QFile::copy(program, copy)) {
        r.error = QStringLiteral("cannot copy %1 into a temporary directory").arg(program);
        return r;
    }
    const QByteArray settings =
        "1\r\n1\r\n1\r\n127.0.0.1\r\n" + QByteArray::number(sensor.sim->tcpPort) + "\r\n";
    QFile cfg(QDir(dir.path()).filePath(QStringLiteral("ComSettings.cfg")));
    if (!cfg.open(QIODevice::WriteOnly) || cfg.write(settings) != settings.size()) {
        r.error = QStringLiteral("cannot write ComSettings.cfg");
        return r;
    }
    cfg.close();
    sensor.thread.Run([&sensor] {
        sensor.sim->model->clearReceived();
        sensor.connects->clear();
    });
    if (windows) windows->Reset();

    QByteArray path = copy.toLocal8Bit();
    char* argv[] = {path.data(), nullptr};
    const double t0 = Now();
    const pid_t pid = SpawnChild(argv);
    if (pid < 0) {
        r.error = QStringLiteral("cannot start the program");
        return r;
    }
    const auto since = [t0](double t) { return t > 0 ? t - t0 : -1.0; };
    while (Now() - t0 < timeoutS) {
        if (SignalReceived() != 0) {  // the handler has killed the program already
            KillChild(pid);
            r.error = QStringLiteral("interrupted");
            return r;
        }
        if (windows) windows->Poll();
        double connected = 0, first = 0, getId = 0;
        sensor.thread.Run([&] {
            if (!sensor.connects->empty()) connected = sensor.connects->front();
            for (const auto& f : sensor.sim->model->received()) {
                if (!f.isFrame()) continue;
                if (first == 0) first = f.time;
                if (f.command() == CmdGetId && getId == 0) getId = f.time;
            }
        });
        if (getId > 0 && r.getId < 0) {
            r.cpuAtGetId = MainThreadCpu(pid);
            r.faultsAtGetId = MainThreadFaults(pid);
        }
        r.connected = since(connected);
        r.firstRequest = since(first);
        r.getId = since(getId);
        const bool drawn = windows == nullptr || windows->mainDrawn > 0;
        if (r.getId >= 0 && drawn) break;
        int status = 0;
        if (ReapChild(pid, &status)) {
            r.error = QStringLiteral("the program ended (status %1)").arg(status);
            return r;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (windows) {
        r.firstMap = since(windows->firstMap);
        r.mainMap = since(windows->mainMap);
        r.mainDrawn = since(windows->mainDrawn);
    }
    KillChild(pid);
    if (r.getId < 0) r.error = QStringLiteral("no CmdGetId within %1 s").arg(timeoutS);
    return r;
}

QString Ms(double s) {
    return s < 0 ? QStringLiteral("-") : QString::number(1e3 * s, 'f', 1);
}

QString Count(double n) {
    return n < 0 ? QStringLiteral("-") : QString::number(n, 'f', 0);
}

struct Stat {
    double median, min, max;
};

Stat Summary(const std::vector<StartRecord>& runs, double StartRecord::*field) {
    std::vector<double> v;
    for (const auto& r : runs)
        if (r.*field >= 0) v.push_back(r.*field);
    if (v.empty()) return {-1, -1, -1};
    return {Median(v), *std::min_element(v.begin(), v.end()), *std::max_element(v.begin(), v.end())};
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication qapp(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("bench_startup"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Start-up time of the program: from its start to the first CmdGetId on the wire and to "
        "its main window on the screen, against a simulated sensor on TCP loopback."));
    parser.addHelpOption();
    const QCommandLineOption runsOpt(QStringLiteral("runs"),
                                     QStringLiteral("Measured starts (default 5)."),
                                     QStringLiteral("n"), QStringLiteral("5"));
    const QCommandLineOption warmOpt(
        QStringLiteral("warm-up"),
        QStringLiteral("Starts before the measured ones, not counted (default 1)."),
        QStringLiteral("n"), QStringLiteral("1"));
    const QCommandLineOption programOpt(
        QStringLiteral("program"),
        QStringLiteral("The program to start (default: src/varnek of this build)."),
        QStringLiteral("path"));
    const QCommandLineOption loadOpt(
        QStringLiteral("load"),
        QStringLiteral("Busy (CPU-bound) processes beside the runs (default 0)."),
        QStringLiteral("n"), QStringLiteral("0"));
    const QCommandLineOption timeoutOpt(
        QStringLiteral("timeout"),
        QStringLiteral("Seconds a start may take before it counts as failed (default 20)."),
        QStringLiteral("s"), QStringLiteral("20"));
    parser.addOptions({runsOpt, warmOpt, programOpt, loadOpt, timeoutOpt});
    parser.process(qapp);
    const int runs = std::max(1, parser.value(runsOpt).toInt());
    const int warmUp = std::max(0, parser.value(warmOpt).toInt());
    const int load = std::clamp(parser.value(loadOpt).toInt(), 0, 32);
    const double timeoutS = std::max(1.0, parser.value(timeoutOpt).toDouble());
    const QString program =
        parser.isSet(programOpt)
            ? parser.value(programOpt)
            : QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../src/varnek"));
    if (!QFileInfo(program).isExecutable()) {
        std::fprintf(stderr, "bench_startup: %s is not a program (build the target varnek)\n",
                     qPrintable(program));
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::fprintf(stderr,
                     "bench_startup: no display (DISPLAY is not set). Run it under an X server, "
                     "e.g.\n  xvfb-run -a -s \"-screen 0 1920x1080x24\" %s\n",
                     argv[0]);
        return 2;
    }
    // The program reads QT_QPA_PLATFORM too; it must go to this display.
    qunsetenv("QT_QPA_PLATFORM");

    // Ctrl+C ends the program under measurement at once and this one after removing its
    // temporary program directory.
    DeferSignals();
    WindowWatch windows;
    if (!windows.ok()) {
        std::fprintf(stderr, "bench_startup: cannot reach the X server\n");
        return 2;
    }
    SensorThread sensors;
    SimSensor* sim = sensors.Create(LineKind::Tcp);
    if (!sim->ok) {
        std::fprintf(stderr, "bench_startup: the simulated sensor could not be started\n");
        return 1;
    }
    std::vector<double> connects;
    sensors.Run([sim, &connects] {
        QObject::connect(sim->tcp.get(), &sim::TcpSensorServer::clientConnected, sim->tcp.get(),
                         [&connects] { connects.push_back(Now()); });
    });
    Sensor sensor{sensors, sim, &connects};

    const double loadAverage = LoadAverage();
    const BusyLoad busy(load);
    if (busy.running() < load) {
        std::fprintf(stderr, "bench_startup: only %d of %d busy processes could be started\n",
                     busy.running(), load);
        return 1;
    }
    std::printf("Start-up of %s on display %s against the simulated sensor on TCP loopback.\n",
                qPrintable(QFileInfo(program).canonicalFilePath()), qgetenv("DISPLAY").constData());
    std::printf(
        "Beside it: %d busy process%s (--load); load average %.2f before the start, %ld cores.\n",
        busy.running(), busy.running() == 1 ? "" : "es", loadAverage,
        sysconf(_SC_NPROCESSORS_ONLN));
    std::printf(
        "%d starts after %d of warm-up; ms from the fork. connect: TCP connection accepted;\n"
        "1st req: first request (CmdTrigRec 0); GetId: CmdGetId arrives; map: first window\n"
        "mapped; main map / main drawn: main window mapped / its pixels first change on the\n"
        "screen; CPU: the program's main-thread CPU time up to CmdGetId; faults: its minor page\n"
        "faults up to CmdGetId (first touches of memory).\n\n",
        runs, warmUp);
    std::printf("%-6s %8s %8s %8s %8s %9s %10s %8s %7s\n", "run", "connect", "1st req", "GetId",
                "map", "main map", "main drawn", "CPU ms", "faults");

    std::vector<StartRecord> measured;
    for (int i = 0; i < warmUp + runs; ++i) {
        const StartRecord r = StartOnce(program, sensor, &windows, timeoutS);
        if (!r.error.isEmpty()) {
            std::fprintf(stderr, "bench_startup: start %d: %s\n", i + 1, qPrintable(r.error));
            return SignalReceived() != 0 ? 128 + SignalReceived() : 1;
        }
        const QString name =
            i < warmUp ? QStringLiteral("w%1").arg(i + 1) : QString::number(i - warmUp + 1);
        std::printf("%-6s %8s %8s %8s %8s %9s %10s %8s %7s\n", qPrintable(name),
                    qPrintable(Ms(r.connected)), qPrintable(Ms(r.firstRequest)),
                    qPrintable(Ms(r.getId)), qPrintable(Ms(r.firstMap)), qPrintable(Ms(r.mainMap)),
                    qPrintable(Ms(r.mainDrawn)), qPrintable(Ms(r.cpuAtGetId)),
                    qPrintable(Count(r.faultsAtGetId)));
        std::fflush(stdout);
        if (i >= warmUp) measured.push_back(r);
    }
    std::printf("\n%-6s %8s %8s %8s %8s %9s %10s %8s %7s\n", "", "connect", "1st req", "GetId",
                "map", "main map", "main drawn", "CPU ms", "faults");
    double StartRecord::*const fields[] = {&StartRecord::connected,  &StartRecord::firstRequest,
                                           &StartRecord::getId,      &StartRecord::firstMap,
                                           &StartRecord::mainMap,    &StartRecord::mainDrawn,
                                           &StartRecord::cpuAtGetId, &StartRecord::faultsAtGetId};
    for (const char* which : {"median", "min", "max"}) {
        std::printf("%-6s", which);
        for (std::size_t k = 0; k < std::size(fields); ++k) {
            const Stat s = Summary(measured, fields[k]);
            const double v = std::strcmp(which, "median") == 0 ? s.median
                             : std::strcmp(which, "min") == 0  ? s.min
                                                               : s.max;
            const bool faults = fields[k] == &StartRecord::faultsAtGetId;
            const int width = k == 4 ? 9 : k == 5 ? 10 : faults ? 7 : 8;
            std::printf(" %*s", width, qPrintable(faults ? Count(v) : Ms(v)));
        }
        std::printf("\n");
    }
    return 0;
}
