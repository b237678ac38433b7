// What the fuzz targets share: a property check that stops the run with the input saved, a
// scratch directory for readers that take a path, and the linear-time check that every target
// runs once at start on large inputs of the size its reader accepts.
#pragma once

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <QByteArray>
#include <QString>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

// A failed property: libFuzzer treats the abort as a crash and saves the input.
#define FUZZ_CHECK(cond, ...)                                                                 \
    do {                                                                                      \
        if (!(cond)) {                                                                        \
            std::fprintf(stderr, "property failed: %s (%s:%d)\n", #cond, __FILE__, __LINE__); \
            std::fprintf(stderr, "  " __VA_ARGS__);                                           \
            std::fprintf(stderr, "\n");                                                       \
            std::abort();                                                                     \
        }                                                                                     \
    } while (false)

namespace varnek::fuzz {

// A directory of this process for the files the readers open. It lives under $TMPDIR, which
// scripts/fuzz.sh points at a directory of its own and removes after the run.
inline const QString& ScratchDir() {
    static const QString dir = [] {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/varnek-fuzz-XXXXXX";
        if (!mkdtemp(pattern.data())) {
            std::perror("mkdtemp");
            std::abort();
        }
        static const std::string keep = pattern;
        std::atexit([] {
            const std::string cmd = "rm -rf '" + keep + "'";
            if (std::system(cmd.c_str()) != 0)
                std::fprintf(stderr, "could not remove %s\n", keep.c_str());
        });
        return QString::fromStdString(pattern);
    }();
    return dir;
}

inline QString ScratchFile(const char* name) {
    return ScratchDir() + QLatin1Char('/') + QLatin1String(name);
}

// Replaces the file's content by `size` bytes (plain POSIX calls: cheap enough per input).
inline void WriteBytes(const QString& path, const char* data, std::size_t size) {
    const QByteArray name = path.toLocal8Bit();
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    FUZZ_CHECK(fd >= 0, "cannot write %s", name.constData());
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, data + done, size - done);
        FUZZ_CHECK(n > 0, "short write to %s", name.constData());
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
}

inline void WriteBytes(const QString& path, const QByteArray& bytes) {
    WriteBytes(path, bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

// ----- Linear time --------------------------------------------------------------------------
// A reader runs on inputs of 1/8 of the largest size it accepts and of that size, built from
// patterns that stress parsers (one endless line, only line ends, only blanks, digits, a valid
// file over and over, random bytes). Time grows 8-fold for a linear reader and 64-fold for a
// quadratic one; more than 24-fold fails. Time is the CPU time of this thread, so that other
// work on the machine does not count; the small input takes the best of five runs, the large
// one the best of up to three (more only when the first is suspect). Runs that stay under
// 20 ms at full size pass whatever the ratio (too small to matter or to measure).

struct Pattern {
    const char* name;
    QByteArray unit;  // repeated to the size wanted
};

inline QByteArray Filled(const QByteArray& unit, qint64 size) {
    QByteArray out;
    out.reserve(size);
    while (out.size() < size) out += unit;
    out.truncate(size);
    return out;
}

inline std::vector<Pattern> CommonPatterns(const QByteArray& validFile) {
    QByteArray random(4096, '\0');
    unsigned state = 12345;
    for (char& c : random) {
        state = state * 1103515245u + 12345u;
        c = static_cast<char>(state >> 16);
    }
    return {{"one line of letters", "a"},
            {"only LF", "\n"},
            {"only CR", "\r"},
            {"only CR LF", "\r\n"},
            {"only blanks", " "},
            {"one long number", "9"},
            {"zero bytes", QByteArray(1, '\0')},
            {"valid file repeated", validFile},
            {"random bytes", random}};
}

inline double ThreadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// `prepare` gets the input ready (writes the file a reader opens) and is not timed; `read`
// runs the reader.
inline void CheckLinearTime(const char* reader, qint64 maxBytes,
                            const std::vector<Pattern>& patterns,
                            const std::function<void(const QByteArray&)>& prepare,
                            const std::function<void(const QByteArray&)>& read) {
    constexpr double kLimit = 24.0;
    const auto once = [&](const QByteArray& input) {
        const double t0 = ThreadSeconds();
        read(input);
        return ThreadSeconds() - t0;
    };
    for (const Pattern& p : patterns) {
        const QByteArray smallInput = Filled(p.unit, maxBytes / 8);
        prepare(smallInput);
        double small = 1e9;
        for (int rep = 0; rep < 5; ++rep) small = std::min(small, once(smallInput));
        const QByteArray fullInput = Filled(p.unit, maxBytes);
        prepare(fullInput);
        double full = once(fullInput);
        for (int rep = 0; rep < 2 && full >= 0.020 && full > kLimit * small; ++rep)
            full = std::min(full, once(fullInput));
        const double ratio = full / std::max(small, 1e-6);
        std::fprintf(stderr, "linear time, %s, %s: %lld bytes %.2f ms, %lld bytes %.2f ms\n",
                     reader, p.name, static_cast<long long>(maxBytes / 8), small * 1e3,
                     static_cast<long long>(maxBytes), full * 1e3);
        FUZZ_CHECK(full < 0.020 || ratio <= kLimit,
                   "%s takes more than linear time on '%s': x%.1f for 8 times the input", reader,
                   p.name, ratio);
    }
}

// For readers that take their input from memory.
inline void CheckLinearTime(const char* reader, qint64 maxBytes,
                            const std::vector<Pattern>& patterns,
                            const std::function<void(const QByteArray&)>& read) {
    CheckLinearTime(
        reader, maxBytes, patterns, [](const QByteArray&) {}, read);
}

// VARNEK_FUZZ_SKIP_SCALING=1 skips the linear-time check (replaying one finding need not wait
// for it).
inline bool WantScalingCheck() {
    const char* skip = std::getenv("VARNEK_FUZZ_SKIP_SCALING");
    return !(skip && *skip == '1');
}

}  // namespace varnek::fuzz
