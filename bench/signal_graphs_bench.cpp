// Per-frame cost of the live graphs, offscreen: UpdateSignalGraphs for each SOURCE view in the
// calculation modes X/Y INT (0) and X/Y/INT (2, with the 3-sides view shown), including the
// repaint it causes, and the same with UpdateLiveDisplays in front (the whole per-frame work
// of the live loop outside its pause). "outside:1" puts the point beyond every taught colour,
// where the zooms change with every frame. The main window is shown with the data panel, a taught
// table and the figures drawn, as during a live run; the point moves a little every frame.
//
// Counters: p50_us and p99_us per frame; paints of the plots per frame and the thousands of
// pixels they cover (what the drawing costs, independent of the load of the machine).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QPaintEvent>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <qcustomplot.h>
#include <vector>

#include "GuiBenchMain.h"
#include "app/App.h"
#include "app/MainPanel.h"
#include "app/display/ColourSpaceGraphs.h"
#include "app/display/DataPanel.h"
#include "app/display/DisplayRules.h"
#include "app/display/LiveDisplay.h"
#include "app/display/SidesViewPanel.h"
#include "app/graphs/SignalGraphs.h"
#include "app/settings/SettingsPanel.h"
#include "app/settings/SettingsRules.h"
#include "app/settings/TeachTablePanel.h"
#include "core/Popups.h"
#include "toolkit/TableCells.h"
#include "toolkit/ValueRing.h"
#include "toolkit/WordTable.h"

namespace varnek {

// Counts the paints of the plots it watches and the pixels they cover.
class PaintCounter : public QObject {
public:
    long paints = 0;
    double pixels = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            ++paints;
            for (const QRect& r : static_cast<QPaintEvent*>(event)->region())
                pixels += double(r.width()) * r.height();
        }
        return false;
    }
};

struct Program {
    Program() : app(popups, dir.path()) {
        for (int i = 0; i < kDiagonalPoints; ++i) {
            app.colourSpace.DiagonalX[static_cast<std::size_t>(i)] = static_cast<Word>(i);
            app.colourSpace.DiagonalY[static_cast<std::size_t>(i)] = static_cast<Word>(4095 - i);
        }
        // Fifteen taught colours spread over the plane.
        for (int r = 0; r < kCttRows; ++r) {
            const Word w[kCttValuesPerRow] = {Word(800 + 150 * r), Word(2600 - 100 * r),
                                              Word(60 + 5 * r), Word(1500 + 20 * r), Word(80)};
            for (int k = 0; k < kCttValuesPerRow; ++k)
                SetTableCellVal(app.TTP->gridCtt, k + 1, r + 1, w[k]);
        }
        app.MAINP->resize(1024, 768);
        app.MAINP->show();
        app.DATAP->show();
        QList<QWidget*> plots{app.DATAP->rgbStripPlot, app.DATAP->intensityStripPlot,
                              app.DATAP->pairGraphLargePlot, app.DATAP->pairGraphSmallPlot,
                              app.DATAP->bandGraphPlot};
        plots += app.P3SIDESVIEW->graphWidgets();
        for (QWidget* w : plots) w->installEventFilter(&counter);
    }

    // The state a live run of `source` in `mode` starts from.
    void Prepare(Word source, Word mode) {
        app.PARAP->calcmode->SetValue(mode);
        app.link.settings[Calcmode] = mode;
        ApplyCalculationModeLabels(app);  // shows the 3-sides view in the 3-D modes
        ApplyCalculationModeScales(app);
        for (int r = 0; r < kCttRows; ++r)
            for (int k = 0; k < kCttValuesPerRow; ++k)
                app.link.ctt.CttValues[static_cast<std::size_t>(r)][static_cast<std::size_t>(k)] =
                    GetTableCellVal(app.TTP->gridCtt, k + 1, r + 1);
        DrawTeachTableGraphs(app);
        app.DATAP->selectSource->SetValue(source);
        ApplySourceView(app);
        for (int i = 0; i < 200; ++i) {
            NextFrame();
            UpdateLiveDisplays(app);
            UpdateSignalGraphs(app);
        }
        Settle();
    }

    // A frame near the third taught colour (or, with `outside`, beyond every taught colour, so
    // that the zooms follow the point), with a little noise.
    void NextFrame() {
        seed = seed * 1103515245u + 12345u;
        const int noise = static_cast<int>((seed >> 16) % 41) - 20;
        LiveData& l = app.link.live;
        l.Red = static_cast<Word>(2000 + noise);
        l.Green = static_cast<Word>(1500 - noise);
        l.Blue = static_cast<Word>(800 + noise / 2);
        const int away = outside ? 2000 : 0;
        l.X = static_cast<Word>(1100 + away + noise);
        l.Y = static_cast<Word>(2400 + away - noise);
        l.Int = static_cast<Word>(1540 + away + noise);
        l.ColorNo = 2;
        l.GroupNo = 0;
        l.Temp = 35;
    }

    static void Settle() {
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }

    QTemporaryDir dir;
    ScriptedPopups popups;
    App app;
    PaintCounter counter;
    unsigned seed = 1;
    bool outside = false;
};

// Made in main, after the application object and destroyed before it.
Program* theProgram = nullptr;

enum class Work { Graphs, WholeFrame };

void Run(benchmark::State& state, Work work) {
    Program& p = *theProgram;
    const Word source = static_cast<Word>(state.range(0));
    const Word mode = static_cast<Word>(state.range(1));
    p.outside = state.range(2) != 0;
    p.Prepare(source, mode);
    std::vector<double> seconds;
    seconds.reserve(static_cast<std::size_t>(state.max_iterations));
    const long paintsBefore = p.counter.paints;
    const double pixelsBefore = p.counter.pixels;
    for (auto _ : state) {
        p.NextFrame();
        if (work == Work::Graphs) PushHistories(p.app);  // what the displays do first
        const auto t0 = std::chrono::steady_clock::now();
        if (work == Work::WholeFrame) UpdateLiveDisplays(p.app);
        UpdateSignalGraphs(p.app);
        Program::Settle();  // the queued redraw and the paint
        const auto t1 = std::chrono::steady_clock::now();
        const double s = std::chrono::duration<double>(t1 - t0).count();
        state.SetIterationTime(s);
        seconds.push_back(s);
    }
    std::sort(seconds.begin(), seconds.end());
    const double frames = static_cast<double>(seconds.size());
    const auto at = [&seconds, frames](double q) {
        const auto i = std::min(seconds.size() - 1, static_cast<std::size_t>(q * frames));
        return seconds[i] * 1e6;
    };
    state.counters["p50_us"] = at(0.50);
    state.counters["p99_us"] = at(0.99);
    state.counters["paints"] = static_cast<double>(p.counter.paints - paintsBefore) / frames;
    state.counters["kpixels"] = (p.counter.pixels - pixelsBefore) / 1000.0 / frames;
}

void BM_UpdateSignalGraphs(benchmark::State& state) { Run(state, Work::Graphs); }
void BM_LiveFrame(benchmark::State& state) { Run(state, Work::WholeFrame); }

void Views(benchmark::internal::Benchmark* b) {
    b->ArgNames({"source", "mode", "outside"});
    for (int mode : {0, 2}) {
        for (int source = 0; source <= 3; ++source) b->Args({source, mode, 0});
        b->Args({3, mode, 1});
    }
    b->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(1000);
}

BENCHMARK(BM_UpdateSignalGraphs)->Apply(Views);
BENCHMARK(BM_LiveFrame)->Apply(Views);

}  // namespace varnek

int main(int argc, char** argv) { return varnek::RunGuiBenchmarks(argc, argv, varnek::theProgram); }
