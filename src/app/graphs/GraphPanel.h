// GRAPHP: the recorded signals, one graph at a time, with their value displays. It shares the
// display area with the data panel; the recorder draws into its seven record graphs.
#pragma once

#include <QWidget>
#include <array>

#include "core/ParameterImage.h"

class QCustomPlot;
class QLabel;
class QLineEdit;
class QPushButton;

namespace varnek {

class App;
class Graph;
class ValueRing;

// The record graphs, numbered as the values of the SIGNAL selector.
enum RecordGraph : int {
    RedGraph = 0,
    GreenGraph = 1,
    BlueGraph = 2,
    XGraph = 3,
    YGraph = 4,
    IntGraph = 5,
    TempGraph = 6,
    kRecordGraphCount = 7,
};

class GraphPanel : public QWidget {
    Q_OBJECT
public:
    explicit GraphPanel(QWidget* parent = nullptr);

    // Removes every plot of the seven graphs, drawn at once, and forgets their value ranges.
    void ClearRecordGraphs();
    // Widens the axes of `graph` so that the sample (x, y) is in view. Constant time: the
    // ranges follow the largest x and the extremes of y seen since the last clear.
    void KeepInView(int graph, Word x, Word y);

    ValueRing* editSignal;       // SIGNAL: which graph is shown
    QPushButton* buttonGpClose;  // back to the data panel
    QWidget* graphArea;          // holds the seven plots on top of each other
    std::array<QCustomPlot*, kRecordGraphCount> plots{};
    std::array<Graph*, kRecordGraphCount> graphs{};
    // The latest recorded Red, Green, Blue, X, Y, Int and Temp.
    std::array<QLineEdit*, kRecordGraphCount> valueDisplays{};
    // Labels of the three value displays that follow the calculation mode ("X", "Y", "INT").
    std::array<QLabel*, 3> valueLabels;

private:
    struct Extent {
        bool any = false;
        Word xMax = 0;
        Word yMin = 0;
        Word yMax = 0;
    };
    std::array<Extent, kRecordGraphCount> extents_{};
};

// Hides all seven graphs and shows the one chosen with SIGNAL; a value outside 0..6 shows the
// red graph.
void ShowSelectedSignal(App& app);
void CBF_ButtonShowGraph(App& app);
void CBF_ButtonGpClose(App& app);

void ConnectGraphPanelCallbacks(App& app);

}  // namespace varnek
