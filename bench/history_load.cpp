// Reading a big record file back: a file of a million lines (about 50 MB; one line a second,
// a slow drift with noise, C-No changing now and then, one stop of an hour, a few damaged
// lines) is written into a temporary directory, then, as medians of 5 runs:
//
//   load        LoadRecordFile (1 MB chunks, columns, pyramid) and the peak memory above what
//               the program held before (VmHWM, reset before each run through clear_refs)
//   outline     RecordHistory::Outline of all 9 signals at 1920 columns, over the whole file
//               and over one hour
//   replot      one replot of a 1920x1080 QCustomPlot (offscreen) holding those outlines
//
// and, side by side, the naive way: the same file read, then every point of the 9 signals put
// into QCPGraph objects of one QCustomPlot (load time and peak memory of both steps), and one
// replot of it.
//
// Then the history window's own plot (HistoryPlot, 1920x1080, six rects), as the operator moves
// it: each redraw is a new time range followed by a replot with a repaint (the outlines for the
// new range included), median and slowest of
//   whole       the whole file, 20 times
//   zoom        20 wheel steps from the whole file into one hour and 20 back out
//   pan         40 drags of a tenth of the view at one day, and 40 at one hour
//
//   bench_history [LINES]
#include <malloc.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <qcustomplot.h>
#include <string>
#include <vector>

#include "bench/ProcStatus.h"
#include "core/RecordFile.h"
#include "core/RecordHistory.h"
#include "toolkit/HistoryPlot.h"

namespace varnek {
namespace {

constexpr int kRuns = 5;
constexpr int kColumns = 1920;

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Starts the peak-memory count afresh: VmHWM becomes the resident set now.
void ResetPeak() {
    if (FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", f);
        std::fclose(f);
    }
}

struct Peak {
    long before = bench::StatusKb("VmRSS");
    double MegabytesAbove() const {
        return static_cast<double>(bench::StatusKb("VmHWM") - before) / 1024.0;
    }
};

bool WriteFile(const QString& path, long lines) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    std::string buffer(kRecordTitleLine);
    std::tm start{};
    start.tm_year = 2024 - 1900;
    start.tm_mon = 2;
    start.tm_mday = 1;
    start.tm_hour = 8;
    std::time_t t = timegm(&start);
    unsigned seed = 1;
    int colour = 1;
    for (long i = 0; i < lines; ++i) {
        t += i == lines * 3 / 5 ? 3600 : 1;
        if (i % 50000 == 0) colour = 1 + static_cast<int>(i / 50000) % 7;
        seed = seed * 1103515245u + 12345u;
        const int noise = static_cast<int>((seed >> 16) % 41) - 20;
        const double drift = std::sin(static_cast<double>(i) / 40000.0);
        LiveData live{};
        live.Red = static_cast<Word>(2000 + 600 * drift + noise);
        live.Green = static_cast<Word>(1500 - 400 * drift - noise);
        live.Blue = static_cast<Word>(800 + 200 * drift + noise / 2);
        live.X = static_cast<Word>(3100 + 50 * drift + noise);
        live.Y = static_cast<Word>(2900 - 50 * drift + noise);
        live.Int = static_cast<Word>(1500 + 300 * drift);
        live.ColorNo = static_cast<Word>(colour);
        live.DeltaC = static_cast<std::int16_t>(noise - 5);
        live.Temp = static_cast<Word>(30 + i / 100000);
        std::tm local{};
        gmtime_r(&t, &local);
        RecordLineBuffer line;
        const int n = FormatRecordLine(live, local, line);
        if (i % 200000 == 100000) {
            buffer.append(line.data(), static_cast<std::size_t>(n / 2));  // a half line
            buffer += "\r\n";
        } else {
            buffer.append(line.data(), static_cast<std::size_t>(n));
        }
        if (buffer.size() > (1u << 20)) {
            if (file.write(buffer.data(), static_cast<qint64>(buffer.size())) !=
                static_cast<qint64>(buffer.size()))
                return false;
            buffer.clear();
        }
    }
    return file.write(buffer.data(), static_cast<qint64>(buffer.size())) ==
           static_cast<qint64>(buffer.size());
}

std::unique_ptr<QCustomPlot> NewPlot() {
    auto plot = std::make_unique<QCustomPlot>();
    plot->resize(1920, 1080);
    for (int s = 0; s < kRecordSignalCount; ++s) plot->addGraph();
    plot->show();
    return plot;
}

double ReplotMs(QCustomPlot& plot, double from, double to) {
    plot.xAxis->setRange(from, to);
    plot.yAxis->setRange(-100, 4000);
    QElapsedTimer timer;
    timer.start();
    plot.replot(QCustomPlot::rpImmediateRefresh);
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

int Run(long lines) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("record.txt"));
    if (!WriteFile(path, lines)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return 1;
    }
    const double fileMb = static_cast<double>(QFile(path).size()) / 1e6;

    // Ours: load, outline, replot.
    std::vector<double> loadMs, loadMb, wholeMs, hourMs, replotMs;
    std::size_t lineCount = 0, damaged = 0, points = 0;
    for (int run = 0; run < kRuns; ++run) {
        ResetPeak();
        Peak peak;
        RecordHistory h;
        QElapsedTimer timer;
        timer.start();
        QString error;
        if (!LoadRecordFile(path, h, &error)) {
            std::fprintf(stderr, "load failed: %s\n", qPrintable(error));
            return 1;
        }
        loadMs.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
        loadMb.push_back(peak.MegabytesAbove());
        lineCount = h.size();
        damaged = h.damagedLines();

        const RecordTime first = h.time(0), last = h.time(h.size() - 1);
        std::vector<std::vector<RecordHistory::Point>> outlines(kRecordSignalCount);
        timer.restart();
        for (int s = 0; s < kRecordSignalCount; ++s)
            h.Outline(RecordSignal(s), first, last, kColumns, outlines[s]);
        wholeMs.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
        const RecordTime hour = first + (last - first) / 2;
        std::vector<RecordHistory::Point> window;
        timer.restart();
        for (int s = 0; s < kRecordSignalCount; ++s)
            h.Outline(RecordSignal(s), hour, hour + 3599, kColumns, window);
        hourMs.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);

        auto plot = NewPlot();
        points = 0;
        for (int s = 0; s < kRecordSignalCount; ++s) {
            QVector<double> keys, values;
            for (const auto& p : outlines[s]) {
                keys.push_back(p.time);
                values.push_back(p.value);
            }
            points += outlines[s].size();
            plot->graph(s)->setData(keys, values, true);
        }
        replotMs.push_back(ReplotMs(*plot, static_cast<double>(first), static_cast<double>(last)));
    }

    // The naive way: every point into the plot.
    std::vector<double> naiveMs, naiveMb, naiveReplotMs;
    for (int run = 0; run < kRuns; ++run) {
        ResetPeak();
        Peak peak;
        QElapsedTimer timer;
        timer.start();
        auto plot = NewPlot();
        {
            RecordHistory h;
            QString error;
            if (!LoadRecordFile(path, h, &error)) return 1;
            QVector<double> keys(static_cast<qsizetype>(h.size())), values(keys.size());
            for (std::size_t i = 0; i < h.size(); ++i) keys[static_cast<qsizetype>(i)] = static_cast<double>(h.time(i));
            for (int s = 0; s < kRecordSignalCount; ++s) {
                for (std::size_t i = 0; i < h.size(); ++i)
                    values[static_cast<qsizetype>(i)] = h.value(RecordSignal(s), i);
                plot->graph(s)->setData(keys, values, true);
            }
        }
        naiveMs.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
        naiveMb.push_back(peak.MegabytesAbove());
        const auto& data = plot->graph(0)->data();
        naiveReplotMs.push_back(
            ReplotMs(*plot, data->constBegin()->key, (data->constEnd() - 1)->key));
    }

    // The window's plot as the operator moves it.
    RecordHistory h;
    QString error;
    if (!LoadRecordFile(path, h, &error)) return 1;
    HistoryPlot plot;
    plot.resize(1920, 1080);
    plot.show();
    plot.SetHistory(&h);
    const double first = static_cast<double>(h.time(0));
    const double last = static_cast<double>(h.time(h.size() - 1));
    const auto redraw = [&plot](double from, double to) {
        QElapsedTimer timer;
        timer.start();
        plot.SetTimeRange(from, to);
        plot.replot(QCustomPlot::rpImmediateRefresh);
        return static_cast<double>(timer.nsecsElapsed()) / 1e6;
    };
    std::vector<double> wholeRedraw, zoomRedraw, panRedraw;
    for (int i = 0; i < 20; ++i) wholeRedraw.push_back(redraw(first, last - (i % 2)));
    const double centre = (first + last) / 2;
    const double factor = std::pow(3600.0 / (last - first), 1.0 / 20);
    double width = last - first;
    for (int i = 0; i < 40; ++i) {
        width = i < 20 ? width * factor : width / factor;
        zoomRedraw.push_back(redraw(centre - width / 2, centre + width / 2));
    }
    for (const double view : {86400.0, 3600.0}) {
        double from = centre - 20 * view / 10;
        for (int i = 0; i < 40; ++i, from += view / 10) panRedraw.push_back(redraw(from, from + view));
    }
    const auto slowest = [](const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); };

    std::printf("record file: %ld lines written, %.1f MB; %zu read, %zu damaged\n", lines, fileMb,
                lineCount, damaged);
    std::printf("medians of %d runs          %12s %12s\n", kRuns, "outline", "naive");
    std::printf("load (ms)                   %12.1f %12.1f\n", Median(loadMs), Median(naiveMs));
    std::printf("peak memory above (MB)      %12.1f %12.1f\n", Median(loadMb), Median(naiveMb));
    std::printf("9 outlines, whole (ms)      %12.2f %12s\n", Median(wholeMs), "-");
    std::printf("9 outlines, 1 hour (ms)     %12.2f %12s\n", Median(hourMs), "-");
    std::printf("points in the plot          %12zu %12zu\n", points,
                lineCount * kRecordSignalCount);
    std::printf("replot 1920x1080 (ms)       %12.1f %12.1f\n", Median(replotMs),
                Median(naiveReplotMs));
    std::printf("history plot redraw (ms)    %12s %12s\n", "median", "slowest");
    std::printf("  whole file                %12.1f %12.1f\n", Median(wholeRedraw), slowest(wholeRedraw));
    std::printf("  zoom steps                %12.1f %12.1f\n", Median(zoomRedraw), slowest(zoomRedraw));
    std::printf("  pan steps                 %12.1f %12.1f\n", Median(panRedraw), slowest(panRedraw));
    return 0;
}

}  // namespace
}  // namespace varnek

int main(int argc, char** argv) {
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Large blocks always from mmap and back to the system when freed, so that each run's peak
    // is measured from the same ground (glibc otherwise raises its threshold after the first
    // run and keeps the freed heap, which later runs reuse unseen).
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
    QApplication application(argc, argv);
    const long lines = argc > 1 ? std::atol(argv[1]) : 1000000;
    return varnek::Run(lines > 0 ? lines : 1000000);
}
