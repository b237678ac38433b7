// Cost of the record graphs as a recording grows, offscreen: a recording runs for hours, so the
// work per recorded line must not grow with the number of samples already drawn.
//
//   BM_FillRecordGraphs/N    PlotRecordSample N times from empty graphs (no repaint): time per
//                            sample, and the memory the graphs take per sample (bytes_per_sample,
//                            from the resident set of the process).
//   BM_RecordSampleAt/N      one more sample when the graphs already hold N samples, with the
//                            repaint of the graph shown on the graph panel: p50_us and p99_us
//                            of the whole line, plot_us of PlotRecordSample alone.
//
// The sample number is 16 bits: at 65536 samples the graphs start afresh, so they never hold
// more than that (points_in_graph says how many the shown graph holds).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <vector>

#include "GuiBenchMain.h"
#include "app/App.h"
#include "app/MainPanel.h"
#include "app/graphs/GraphPanel.h"
#include "app/recorder/Recorder.h"
#include "core/Popups.h"
#include "toolkit/Graph.h"

namespace varnek {
namespace {

double ResidentBytes() {
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly)) return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toDouble() * static_cast<double>(sysconf(_SC_PAGESIZE))
                             : 0;
}

struct Program {
    Program() : app(popups, dir.path()) {
        app.MAINP->resize(1100, 700);
        app.MAINP->show();
        CBF_ButtonShowGraph(app);  // the graph panel in view, showing the red graph
        Settle();
    }

    // A frame that wanders a little, as a recorded signal does.
    void NextFrame() {
        seed = seed * 1103515245u + 12345u;
        const int noise = static_cast<int>((seed >> 16) % 61) - 30;
        LiveData& l = app.link.live;
        l.Red = static_cast<Word>(2000 + noise);
        l.Green = static_cast<Word>(1500 - noise);
        l.Blue = static_cast<Word>(800 + noise / 2);
        l.X = static_cast<Word>(1100 + noise);
        l.Y = static_cast<Word>(2400 - noise);
        l.Int = static_cast<Word>(1540 + noise);
        l.Temp = static_cast<Word>(35 + noise / 20);
    }

    void Fill(int samples) {
        ResetRecordGraphs(app);
        for (int i = 0; i < samples; ++i) {
            NextFrame();
            PlotRecordSample(app);
        }
    }

    int PointsShown() const {
        const Graph& g = *app.GRAPHP->graphs[RedGraph];
        int n = 0;
        for (int handle : g.plotHandles()) n += static_cast<int>(g.plotPoints(handle).size());
        return n;
    }

    static void Settle() {
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }

    QTemporaryDir dir;
    ScriptedPopups popups;
    App app;
    unsigned seed = 1;
};

Program* theProgram = nullptr;

void BM_FillRecordGraphs(benchmark::State& state) {
    Program& p = *theProgram;
    const int samples = static_cast<int>(state.range(0));
    double seconds = 0;
    double bytes = 0;
    for (auto _ : state) {
        p.Fill(0);
        Program::Settle();
        const double before = ResidentBytes();
        const auto t0 = std::chrono::steady_clock::now();
        p.Fill(samples);
        const double s =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        state.SetIterationTime(s);
        seconds += s;
        bytes = std::max(bytes, ResidentBytes() - before);
    }
    state.counters["us_per_sample"] =
        seconds / static_cast<double>(state.iterations()) / samples * 1e6;
    state.counters["bytes_per_sample"] = bytes / samples;
    state.counters["points_in_graph"] = p.PointsShown();
}

void BM_RecordSampleAt(benchmark::State& state) {
    Program& p = *theProgram;
    p.Fill(static_cast<int>(state.range(0)));
    Program::Settle();
    std::vector<double> line, plot;
    line.reserve(static_cast<std::size_t>(state.max_iterations));
    plot.reserve(static_cast<std::size_t>(state.max_iterations));
    for (auto _ : state) {
        p.NextFrame();
        const auto t0 = std::chrono::steady_clock::now();
        PlotRecordSample(p.app);
        const auto t1 = std::chrono::steady_clock::now();
        Program::Settle();  // the queued repaint of the shown graph
        const auto t2 = std::chrono::steady_clock::now();
        const double s = std::chrono::duration<double>(t2 - t0).count();
        state.SetIterationTime(s);
        line.push_back(s);
        plot.push_back(std::chrono::duration<double>(t1 - t0).count());
    }
    const auto at = [](std::vector<double>& v, double q) {
        std::sort(v.begin(), v.end());
        return v[std::min(v.size() - 1, static_cast<std::size_t>(q * v.size()))] * 1e6;
    };
    state.counters["p50_us"] = at(line, 0.50);
    state.counters["p99_us"] = at(line, 0.99);
    state.counters["plot_us"] = at(plot, 0.50);
    state.counters["points_in_graph"] = p.PointsShown();
}

BENCHMARK(BM_FillRecordGraphs)
    ->ArgName("samples")
    ->Arg(10000)
    ->Arg(100000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(BM_RecordSampleAt)
    ->ArgName("samples")
    ->Arg(100)
    ->Arg(10000)
    ->Arg(60000)
    ->Arg(100000)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(300);

}  // namespace
}  // namespace varnek

int main(int argc, char** argv) { return varnek::RunGuiBenchmarks(argc, argv, varnek::theProgram); }
