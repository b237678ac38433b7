// Child processes of a benchmark (busy processes beside the measurement, the program under
// measurement) that never outlive it: each child asks the kernel to kill it when the benchmark
// dies (PR_SET_PDEATHSIG), and the benchmark kills the ones still registered when it returns
// from main, calls exit(), or gets SIGINT, SIGTERM or SIGHUP (then it ends by that signal, or
// goes on to clean up after DeferSignals()).
#pragma once

#include <sys/prctl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <vector>

namespace varnek::bench {

namespace children_detail {

inline constexpr int kMaxChildren = 64;
// Plain slots that a signal handler may read: 0 = free.
inline std::atomic<pid_t> g_pids[kMaxChildren];
// The signal that arrived while signals are deferred (see DeferSignals); 0 = none.
inline std::atomic<int> g_signal{0};
inline std::atomic<bool> g_deferred{false};

inline void KillAll(int sig) {
    for (auto& slot : g_pids) {
        const pid_t pid = slot.load();
        if (pid > 0) ::kill(pid, sig);
    }
}

inline void OnSignal(int sig) {
    KillAll(SIGKILL);
    if (g_deferred.load()) {
        g_signal.store(sig);
        return;
    }
    ::signal(sig, SIG_DFL);
    ::raise(sig);
}

inline void OnExit() {
    for (auto& slot : g_pids) {
        const pid_t pid = slot.exchange(0);
        if (pid <= 0) continue;
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
}

inline void InstallHandlersOnce() {
    static const bool installed = [] {
        std::atexit(OnExit);
        for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
            struct sigaction sa {};
            sa.sa_handler = OnSignal;
            sigemptyset(&sa.sa_mask);
            ::sigaction(sig, &sa, nullptr);
        }
        return true;
    }();
    (void)installed;
}

inline bool Register(pid_t pid) {
    for (auto& slot : g_pids) {
        pid_t expected = 0;
        if (slot.compare_exchange_strong(expected, pid)) return true;
    }
    return false;
}

inline void Unregister(pid_t pid) {
    for (auto& slot : g_pids) {
        pid_t expected = pid;
        if (slot.compare_exchange_strong(expected, 0)) return;
    }
}

// In a new child: die with the parent, also when the parent was gone before the request.
inline void DieWithParent(pid_t parent) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent) ::_exit(1);
}

}  // namespace children_detail

// From now on SIGINT, SIGTERM and SIGHUP kill the children but leave this process running, so
// that it can clean up (temporary directories) and return from main; it checks
// SignalReceived() where it waits.
inline void DeferSignals() {
    children_detail::InstallHandlersOnce();
    children_detail::g_deferred.store(true);
}

// The deferred signal that arrived; 0 = none.
inline int SignalReceived() {
    return children_detail::g_signal.load();
}

// Kills a registered child (SIGKILL) and reaps it; returns its wait status.
inline int KillChild(pid_t pid) {
    children_detail::Unregister(pid);
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return status;
}

// Reaps a registered child that has ended by itself; false when it still runs.
inline bool ReapChild(pid_t pid, int* status) {
    if (::waitpid(pid, status, WNOHANG) != pid) return false;
    children_detail::Unregister(pid);
    return true;
}

// Starts `argv[0]` with `argv` (and the environment of this process) as a registered child.
// Returns the pid, or -1.
inline pid_t SpawnChild(char* const argv[]) {
    children_detail::InstallHandlersOnce();
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        children_detail::DieWithParent(parent);
        ::execv(argv[0], argv);
        ::_exit(127);
    }
    if (!children_detail::Register(pid)) {
        KillChild(pid);
        return -1;
    }
    return pid;
}

// `count` CPU-bound processes for as long as this object lives: forked children that spin
// without a system call, so that they compete for the cores as a busy job does.
class BusyLoad {
public:
    explicit BusyLoad(int count) {
        children_detail::InstallHandlersOnce();
        const pid_t parent = ::getpid();
        for (int i = 0; i < count; ++i) {
            const pid_t pid = ::fork();
            if (pid < 0) break;
            if (pid == 0) {
                children_detail::DieWithParent(parent);
                volatile unsigned long spin = 0;
                for (;;) spin = spin + 1;
            }
            if (!children_detail::Register(pid)) {
                KillChild(pid);
                break;
            }
            pids_.push_back(pid);
        }
    }
    ~BusyLoad() {
        for (pid_t pid : pids_) KillChild(pid);
    }
    BusyLoad(const BusyLoad&) = delete;
    BusyLoad& operator=(const BusyLoad&) = delete;

    int running() const { return static_cast<int>(pids_.size()); }
    const std::vector<pid_t>& pids() const { return pids_; }

private:
    std::vector<pid_t> pids_;
};

// The 1-minute load average of the machine; -1 when unknown.
inline double LoadAverage() {
    double avg[1] = {-1};
    return ::getloadavg(avg, 1) == 1 ? avg[0] : -1;
}

}  // namespace varnek::bench
