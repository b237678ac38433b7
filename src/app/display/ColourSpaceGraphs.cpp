/*
 * Draws the teach table's figures onto the data panel's pair, small-pair and band graphs and onto
 * the three side views. Each drawing first copies the calculation mode from the settings panel
 * into the settings record, then clears the target plots and redraws them from CttValues. Modes 0
 * and 1 count as 2-D and modes 2 and 3 as 3-D. Each row gives X and Y in columns 0 and 1; column 2
 * is the radius in 2-D modes and the Z coordinate in 3-D modes, where column 3 is the radius.
 */
#include "app/display/ColourSpaceGraphs.h"

#include <QPushButton>
#include <algorithm>

#include "app/App.h"
#include "app/display/DataPanel.h"
#include "app/display/SidesViewPanel.h"
#include "app/settings/SettingsPanel.h"
#include "app/settings/TeachTablePanel.h"
#include "app/transfer/Transfer.h"
#include "toolkit/Graph.h"
#include "toolkit/PendingEdit.h"
#include "toolkit/TableCells.h"
#include "toolkit/ValueRing.h"
#include "toolkit/WordSpin.h"
#include "toolkit/WordTable.h"

namespace varnek {
namespace {

// kBandTop caps the band's upper edge at the graphs' 4096 scale. kBandHeight fills the band
// graph's 0..100 Y axis.
constexpr Rgb kBoundaryColour = 0xA0A0A0;
constexpr Rgb kBandColour = 0x408080;
constexpr int kBandTop = 4096;
constexpr double kBandHeight = 100.0;

// A mode above 3 is neither 2-D nor 3-D: Tolerance then reads column 3, and no side-view circles
// are drawn.
bool TwoD(Word mode) { return mode == 0 || mode == 1; }
bool ThreeD(Word mode) { return mode == 2 || mode == 3; }

// The calculation mode as the settings panel shows it, kept in the settings record.
Word ReadCalcmode(App& app) {
    // The value is stored before it is returned, so later code that reads settings[Calcmode] sees
    // the same mode as this drawing.
    app.link.settings[Calcmode] = app.PARAP->calcmode->GetValue();
    return app.link.settings[Calcmode];
}

// Radius of a row's figures: CTO (siTO) in the 2-D modes, TOL in the 3-D modes.
int Tolerance(const std::array<Word, kCttValuesPerRow>& row, Word mode) {
    // For the row {1000, 2000, 50, 80}, the radius is 50 in modes 0 and 1 and 80 in modes 2 and 3;
    // in the 3-D modes, 50 is then the Z coordinate.
    return TwoD(mode) ? row[2] : row[3];
}

// One plain arc around (x, y) with radius t.
void PlotCircle(Graph* graph, int x, int y, int t, Rgb colour) {
    // The arc's bounding box is the square around the centre. For x 1000, y 2000 and t 50, it runs
    // from 950 to 1050 and from 1950 to 2050.
    graph->PlotArc(x - t, y - t, x + t, y + t, colour, kTransparent);
}

void PlotAllThickCircles(App& app, Graph* graph, Word mode) {
    const auto& rows = app.link.ctt.CttValues;
    // Row r takes RowIndicatorColours[r], so that array needs at least as many entries as
    // CttValues has rows.
    for (std::size_t r = 0; r < rows.size(); ++r)
        PlotThickCircle(graph, rows[r][0], rows[r][1], Tolerance(rows[r], mode),
                        app.colourSpace.RowIndicatorColours[r]);
}

}  // namespace

void PlotThickCircle(Graph* graph, int x, int y, int t, Rgb colour) {
    // The corners are kept as doubles, so the 0.025 and 0.05 shifts below are not lost to integer
    // rounding.
    const double x1 = x - t, y1 = y - t, x2 = x + t, y2 = y + t;
    graph->PlotArc(x1, y1, x2, y2, colour, kTransparent);
    graph->PlotArc(x1 + 0.025, y1 + 0.025, x2 + 0.025, y2 + 0.025, colour, kTransparent);
    graph->PlotArc(x1 + 0.05, y1 + 0.05, x2 + 0.005, y2 + 0.005, colour, kTransparent);
}

void DrawTeachTableGraphs(App& app) {
    DataPanel& d = *app.DATAP;
    SidesViewPanel& sides = *app.P3SIDESVIEW;
    // The band comes from the teach-table grid as shown, not from CttValues, and clears its own
    // graph.
    DrawIntensityBand(app);
    // Every plot is cleared first, so that figures from an earlier mode or table do not remain.
    for (Graph* g : {d.pairGraphLarge, d.pairGraphSmall, sides.SideXY, sides.SideXZ, sides.SideYZ})
        g->DeleteGraphPlot(Graph::kAllPlots);
    const Word mode = ReadCalcmode(app);
    // The boundary line is drawn only in modes 0 and 2. DiagonalX and DiagonalY each supply
    // kDiagonalPoints points.
    if (mode == 0 || mode == 2)
        d.pairGraphLarge->PlotXY(app.colourSpace.DiagonalX.data(), app.colourSpace.DiagonalY.data(), kDiagonalPoints,
                                 kBoundaryColour, LineStyle::Solid);
    const auto& rows = app.link.ctt.CttValues;
    if (ThreeD(mode)) {
        for (std::size_t r = 0; r < rows.size(); ++r) {
            const auto& w = rows[r];
            const int t = w[3];
            const Rgb colour = app.colourSpace.RowIndicatorColours[r];
            // Each sphere is cut by three planes with the same radius w[3]. XY uses columns 0 and
            // 1, XZ uses columns 0 and 2, and YZ uses columns 1 and 2.
            PlotCircle(sides.SideXY, w[0], w[1], t, colour);
            PlotCircle(sides.SideXZ, w[0], w[2], t, colour);
            PlotCircle(sides.SideYZ, w[1], w[2], t, colour);
        }
    }
    // The small pair graph gets the circles in every mode. The large one gets them only through
    // ShowAllTaughtColours.
    PlotAllThickCircles(app, d.pairGraphSmall, mode);
}

void DrawIntensityBand(App& app) {
    const Word mode = ReadCalcmode(app);
    // The grid row is one past the value of No.:, so value 0 reads grid row 1.
    const int row = app.TTP->editNo->GetValue() + 1;
    // The 2-D modes take the centre from column 4 and its tolerance from column 5; the 3-D modes
    // take them from columns 3 and 4.
    const int centreColumn = TwoD(mode) ? 4 : 3;
    const int centre = GetTableCellVal(app.TTP->gridCtt, centreColumn, row);
    const int tolerance = GetTableCellVal(app.TTP->gridCtt, centreColumn + 1, row);
    // For centre 4050 and tolerance 100, upper is 4150 clamped to 4096 and lower is 3950. For
    // centre 30, lower 0 replaces -70.
    const int upper = std::min(centre + tolerance, kBandTop);
    const int lower = std::max(centre - tolerance, 0);
    Graph* band = app.DATAP->bandGraph;
    band->DeleteGraphPlot(Graph::kAllPlots);
    band->PlotRectangle(lower, 0.0, upper, kBandHeight, kBandColour, kBandColour);
}

void ShowAllTaughtColours(App& app) {
    app.RunFlag = 0;  // a running acquisition ends at its next pass
    // The panel is read before drawing, so that CttValues holds the table as shown.
    ReadSettingsFromPanel(app);
    DrawTeachTableGraphs(app);
    // This call must come after DrawTeachTableGraphs, because that function clears the large pair
    // graph.
    PlotAllThickCircles(app, app.DATAP->pairGraphLarge, app.link.settings[Calcmode]);
}

void CBF_ButtonApplyFromAll(App& app) {
    // This runs before ShowAllTaughtColours reads the panel.
    CommitPendingEdit();
    ShowAllTaughtColours(app);
}

void ConnectColourSpaceGraphCallbacks(App& app) {
    QPushButton* showAll = app.TTP->buttonApplyFromAll;
    // The lambda holds app by reference. Since app is also the connection's context object, the
    // connection ends with it.
    QObject::connect(showAll, &QPushButton::clicked, &app, [&app] { CBF_ButtonApplyFromAll(app); });
    app.Info(showAll, kApplyFromAllHelp);
    for (QWidget* graph : app.P3SIDESVIEW->graphWidgets()) app.Info(graph, kGraph3SidesViewHelp);
}

}  // namespace varnek
