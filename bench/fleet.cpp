// bench_fleet: `varnek-cli fleet backup` against lines of 1, 8 and 32 simulated sensors, each a
// varnek-sim program of its own on TCP loopback, timed side by side: the sizes take turns in
// every round, so that a change of the machine's load hits them alike. Prints the median,
// fastest and slowest run of each size, the ratio of each median to that of one sensor and
// varnek-cli's own CPU time; the goal is 32 sensors in at most 1.5 times the time of one.
//
//   bench_fleet [--rounds N]     (default 5)
//
// Exits 1 when a run fails (any exit status but 0, or a backup missing).
#include <sys/prctl.h>
#include <sys/resource.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

const QString kSimProgram = QStringLiteral(VARNEK_SIM_PROGRAM);
const QString kCliProgram = QStringLiteral(VARNEK_CLI_PROGRAM);
constexpr int kSizes[] = {1, 8, 32};
constexpr int kMaxSensors = 32;
constexpr int kStartTimeoutMs = 10000;
constexpr int kRunTimeoutMs = 60000;
constexpr double kGoalRatio = 1.5;

// A varnek-sim program on a free loopback port; killed with this object, and by the kernel
// when the benchmark dies first.
class SimProcess {
public:
    bool Start() {
        process_.setProgram(kSimProgram);
        process_.setArguments({QStringLiteral("--tcp"), QStringLiteral("0"),
                               QStringLiteral("--quiet"), QStringLiteral("--steady")});
        process_.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
        process_.start();
        // The first line names the port: "varnek-sim: TCP 127.0.0.1:PORT".
        QByteArray said;
        QElapsedTimer clock;
        clock.start();
        while (!said.contains('\n') && clock.elapsed() < kStartTimeoutMs &&
               process_.waitForReadyRead(kStartTimeoutMs))
            said += process_.readAllStandardOutput();
        const QByteArray line = said.left(said.indexOf('\n')).trimmed();
        if (!line.startsWith("varnek-sim: TCP ")) return false;
        address_ = QString::fromLatin1(line.mid(16));
        return true;
    }
    ~SimProcess() {
        process_.kill();
        process_.waitForFinished(3000);
    }
    const QString& address() const { return address_; }

private:
    QProcess process_;
    QString address_;
};

struct Size {
    int sensors = 0;
    QString sensorsFile;
    std::unique_ptr<QTemporaryDir> backups;
    std::vector<double> seconds;
    std::vector<double> cpu;  // varnek-cli's own CPU time (user and system)
};

// CPU seconds of the children reaped so far: the sims still run, so only varnek-cli counts.
double ChildrenCpu() {
    rusage u{};
    ::getrusage(RUSAGE_CHILDREN, &u);
    const auto s = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return s(u.ru_utime) + s(u.ru_stime);
}

// One `fleet backup` of `size`; the wall time in seconds, or a negative value on failure.
double RunOnce(Size& size) {
    QDir dir(size.backups->path());
    for (const QString& f : dir.entryList(QDir::Files)) dir.remove(f);
    QProcess cli;
    const double cpu0 = ChildrenCpu();
    QElapsedTimer clock;
    clock.start();
    cli.start(kCliProgram, {QStringLiteral("fleet"), QStringLiteral("backup"), size.sensorsFile,
                            size.backups->path()});
    if (!cli.waitForFinished(kRunTimeoutMs)) {
        cli.kill();
        cli.waitForFinished(3000);
        std::fprintf(stderr, "bench_fleet: %d sensors: no end within %d s\n", size.sensors,
                     kRunTimeoutMs / 1000);
        return -1;
    }
    const double s = static_cast<double>(clock.nsecsElapsed()) / 1e9;
    size.cpu.push_back(ChildrenCpu() - cpu0);
    const int written =
        static_cast<int>(dir.entryList({QStringLiteral("*.ini")}, QDir::Files).size());
    if (cli.exitStatus() != QProcess::NormalExit || cli.exitCode() != 0 ||
        written != size.sensors) {
        std::fprintf(stderr, "bench_fleet: %d sensors: exit %d, %d backups\n%s", size.sensors,
                     cli.exitCode(), written, cli.readAllStandardError().constData());
        return -1;
    }
    return s;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    int rounds = 5;
    const QStringList args = QCoreApplication::arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--rounds") && i + 1 < args.size()) {
            rounds = std::max(1, args[++i].toInt());
        } else {
            std::fprintf(stderr, "usage: bench_fleet [--rounds N]\n");
            return 2;
        }
    }

    std::vector<std::unique_ptr<SimProcess>> sims;
    for (int i = 0; i < kMaxSensors; ++i) {
        sims.push_back(std::make_unique<SimProcess>());
        if (!sims.back()->Start()) {
            std::fprintf(stderr, "bench_fleet: cannot start %s\n", qPrintable(kSimProgram));
            return 1;
        }
    }
    QTemporaryDir work;
    std::vector<Size> sizes;
    for (int n : kSizes) {
        Size size;
        size.sensors = n;
        size.sensorsFile = work.filePath(QStringLiteral("line%1.sensors").arg(n));
        QFile file(size.sensorsFile);
        if (!file.open(QIODevice::WriteOnly)) return 1;
        for (int i = 0; i < n; ++i)
            file.write(
                QStringLiteral("sensor-%1 tcp %2\n").arg(i + 1).arg(sims[i]->address()).toLatin1());
        file.close();
        size.backups = std::make_unique<QTemporaryDir>();
        sizes.push_back(std::move(size));
    }

    double load[1] = {-1};
    ::getloadavg(load, 1);
    std::printf(
        "fleet backup, %d rounds, %d varnek-sim programs on loopback; load average %.2f at "
        "start\n",
        rounds, kMaxSensors, load[0]);
    for (int r = 0; r < rounds; ++r)
        for (Size& size : sizes) {
            const double s = RunOnce(size);
            if (s < 0) return 1;
            size.seconds.push_back(s);
        }
    ::getloadavg(load, 1);

    std::printf(
        "\n| sensors | median (s) | fastest (s) | slowest (s) | median / one sensor | "
        "varnek-cli CPU, median (s) |\n");
    std::printf("|---:|---:|---:|---:|---:|---:|\n");
    const double one = Median(sizes.front().seconds);
    for (const Size& size : sizes) {
        const auto [lo, hi] = std::minmax_element(size.seconds.begin(), size.seconds.end());
        std::printf("| %d | %.3f | %.3f | %.3f | %.2f | %.3f |\n", size.sensors,
                    Median(size.seconds), *lo, *hi, Median(size.seconds) / one, Median(size.cpu));
    }
    const double ratio = Median(sizes.back().seconds) / one;
    std::printf(
        "\nload average %.2f at the end; 32 sensors take %.2f times the time of one (goal "
        "at most %.1f): %s\n",
        load[0], ratio, kGoalRatio, ratio <= kGoalRatio ? "met" : "NOT met");
    return 0;
}
