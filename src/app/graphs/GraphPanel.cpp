/*
 * Builds the recorded-signals panel: a SIGNAL selector, a CLOSE button, a row of seven read-only
 * value displays and seven plots stacked in one grid cell, of which only one is visible at a time.
 * Each plot is wrapped in a Graph that joins its segments, so the drawn line grows as recorded
 * lines arrive. KeepInView keeps a small extent per graph so that the axes only widen, and
 * ClearRecordGraphs resets plots, axes and extents together. The free functions switch the visible
 * graph, swap this panel with the data panel and wire the buttons and help texts.
 */
#include "app/graphs/GraphPanel.h"

#include <qcustomplot.h>

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "app/App.h"
#include "app/display/DataPanel.h"
#include "toolkit/Buddy.h"
#include "toolkit/Colours.h"
#include "toolkit/Graph.h"
#include "toolkit/ValueRing.h"

namespace varnek {
namespace {

// Until the recording reaches it, the x axis shows this many samples.
constexpr int kInitialSamples = 10;
// The smallest margin above and below the values of a graph.
constexpr int kMinValueMargin = 10;

// A read-only, right-aligned field 64 pixels wide that starts at "0".
QLineEdit* Display(QWidget* parent) {
    auto* d = new QLineEdit(QStringLiteral("0"), parent);
    d->setReadOnly(true);
    d->setFixedWidth(64);
    d->setAlignment(Qt::AlignRight);
    return d;
}

}  // namespace

GraphPanel::GraphPanel(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("GRAPHP"));
    auto* outer = new QVBoxLayout(this);

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("<b>RECORDED SIGNALS</b>"), this));
    top->addStretch(1);
    editSignal = new ValueRing(this);
    // The order must match the RecordGraph values, because item i gets value i and
    // ShowSelectedSignal uses that value directly as an index into plots.
    const char* const items[kRecordGraphCount] = {"RED", "GREEN", "BLUE", "X", "Y", "INT", "TEMP"};
    for (int i = 0; i < kRecordGraphCount; ++i)
        editSignal->AddItem(QString::fromLatin1(items[i]), static_cast<Word>(i));
    top->addWidget(Buddy(new QLabel(QStringLiteral("SIGNAL"), this), editSignal));
    top->addWidget(editSignal);
    buttonGpClose = new QPushButton(QStringLiteral("CLOSE"), this);
    SetButtonColor(buttonGpClose, kLightGrey);
    top->addWidget(buttonGpClose);
    outer->addLayout(top);

    // The value displays of the latest recorded line.
    auto* values = new QGridLayout;
    const char* const names[kRecordGraphCount] = {"R", "G", "B", "X", "Y", "INT", "TEMP"};
    for (int i = 0; i < kRecordGraphCount; ++i) {
        auto* label = new QLabel(QString::fromLatin1(names[i]), this);
        QLineEdit* d = Display(this);
        Buddy(label, d);
        valueDisplays[static_cast<std::size_t>(i)] = d;
        values->addWidget(label, 0, i);
        values->addWidget(d, 1, i);
        // Only X, Y and INT go into valueLabels, shifted down by XGraph: i = 3 lands at index 0
        // and i = 5 at index 2, while TEMP is left out.
        if (i >= XGraph && i <= IntGraph) valueLabels[static_cast<std::size_t>(i - XGraph)] = label;
    }
    // The stretch sits in the empty eighth column, so the seven displays stay packed at the left.
    values->setColumnStretch(kRecordGraphCount, 1);
    outer->addLayout(values);

    // The seven graphs on top of each other; one is shown.
    graphArea = new QWidget(this);
    auto* stack = new QGridLayout(graphArea);
    stack->setContentsMargins(0, 0, 0, 0);
    for (int i = 0; i < kRecordGraphCount; ++i) {
        auto* plot = new QCustomPlot(graphArea);
        plot->setAccessibleName(QStringLiteral("%1 graph").arg(QString::fromLatin1(items[i])));
        plot->xAxis->setLabel(QStringLiteral("SAMPLE"));
        plots[static_cast<std::size_t>(i)] = plot;
        graphs[static_cast<std::size_t>(i)] = new Graph(plot);
        // One segment per recorded line: joined into one plot that grows.
        graphs[static_cast<std::size_t>(i)]->SetJoinSegments(true);
        // Every plot goes into the same cell (0, 0), so they lie on top of each other and
        // visibility alone decides which one is seen.
        stack->addWidget(plot, 0, 0);
        plot->setVisible(i == RedGraph);
    }
    outer->addWidget(graphArea, 1);
    // Gives every graph its start axes (0..10 samples, 0..4096) and empty extents before the first
    // sample arrives.
    ClearRecordGraphs();
}

void GraphPanel::ClearRecordGraphs() {
    for (int i = 0; i < kRecordGraphCount; ++i) {
        Graph* g = graphs[static_cast<std::size_t>(i)];
        g->DeleteGraphPlot(Graph::kAllPlots, true);
        g->SetAxisRange(Axis::X, 0, kInitialSamples);
        g->SetAxisRange(Axis::Y, 0, 4096);
        // With any reset to false, the next KeepInView takes its first sample as both the minimum
        // and the maximum.
        extents_[static_cast<std::size_t>(i)] = Extent{};
    }
}

void GraphPanel::KeepInView(int graph, Word x, Word y) {
    Extent& e = extents_[static_cast<std::size_t>(graph)];
    Graph* g = graphs[static_cast<std::size_t>(graph)];
    // The y axis is changed only for the first sample or for a new extreme. First y = 100 gives a
    // margin of max(10, 0) = 10 and a range of 90..110; a later y = 300 gives a margin of max(10,
    // 200 / 10) = 20 and a range of 80..320.
    if (!e.any || y < e.yMin || y > e.yMax) {
        e.yMin = e.any ? std::min(e.yMin, y) : y;
        e.yMax = e.any ? std::max(e.yMax, y) : y;
        const int margin = std::max(kMinValueMargin, (e.yMax - e.yMin) / 10);
        // The lower edge is held at 0 even when the margin would push it below.
        g->SetAxisRange(Axis::Y, std::max(0, e.yMin - margin), e.yMax + margin);
    }
    if (!e.any || x > e.xMax) {
        e.xMax = x;
        // A quarter more room each time: the axis does not rescale with every sample.
        const double upper = g->axisRange(Axis::X).upper;
        // Starting from an upper edge of 10, x = 10 sets 0..13 (10 + 2 + 1), and x = 13 then sets
        // 0..17, so the samples in between leave the axis untouched.
        if (x >= upper) g->SetAxisRange(Axis::X, 0, x + x / 4 + 1);
    }
    e.any = true;
}

void ShowSelectedSignal(App& app) {
    GraphPanel& p = *app.GRAPHP;
    int chosen = p.editSignal->GetValue();
    // An out-of-range choice falls back to the red graph instead of indexing past the array.
    if (chosen >= kRecordGraphCount) chosen = RedGraph;
    for (int i = 0; i < kRecordGraphCount; ++i)
        p.plots[static_cast<std::size_t>(i)]->setVisible(false);
    p.plots[static_cast<std::size_t>(chosen)]->setVisible(true);
}

// This panel and the data panel share one display area, so showing one hides the other.
void CBF_ButtonShowGraph(App& app) {
    app.GRAPHP->show();
    app.GRAPHP->raise();
    app.DATAP->hide();
}

void CBF_ButtonGpClose(App& app) {
    app.DATAP->show();
    app.DATAP->raise();
    app.GRAPHP->hide();
}

void ConnectGraphPanelCallbacks(App& app) {
    GraphPanel& p = *app.GRAPHP;
    // With &app as the context object, Qt drops these connections when the app object is
    // destroyed.
    QObject::connect(p.buttonGpClose, &QPushButton::clicked, &app,
                     [&app] { CBF_ButtonGpClose(app); });
    QObject::connect(p.editSignal, &ValueRing::committed, &app,
                     [&app] { ShowSelectedSignal(app); });
    app.Info(p.buttonGpClose, QStringLiteral(" Close PANEL and return to MAIN PANEL. "));
    app.Info(p.editSignal, QStringLiteral(" Select Signal to be displayed in the graph. "));
    app.Info(p.graphArea, QStringLiteral(" Displays the signals selected with SIGNAL. "));
}

}  // namespace varnek
