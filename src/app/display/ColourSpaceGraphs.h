// The taught colours as figures in the colour space: a thick tolerance circle per teach-table
// row in the pair plane, the boundary line X + Y = 4095, the intensity band of the selected
// row and, in the 3-D calculation modes, the cross-sections of each tolerance sphere on the
// three side views. Only the static figures: the per-frame cursors and zooms are drawn by the
// signal graphs.
#pragma once

#include <QString>

#include "toolkit/Colours.h"

namespace varnek {

class App;
class Graph;

inline const QString kApplyFromAllHelp = QStringLiteral(
    " Displays the graph with all the taught colors in the COLOR TEACH TABLE \n and the corresponding tolerance circles (radius = CTO respectively siTO).");

// Three arcs around (x, y) with radius t, each over a box slightly shifted from the last, so
// that the circle shows thicker than one pixel; transparent inside.
void PlotThickCircle(Graph* graph, int x, int y, int t, Rgb colour);

// All figures from CttValues as they stand: the intensity band, the boundary line (X/Y modes),
// the side-view circles (3-D modes) and the circles on the small pair graph.
void DrawTeachTableGraphs(App& app);
// The tolerance band of the row chosen with "No.:", from the teach-table grid as shown.
void DrawIntensityBand(App& app);
// Stops a running acquisition, reads the panel and draws every taught colour also on the
// large pair graph.
void ShowAllTaughtColours(App& app);

void CBF_ButtonApplyFromAll(App& app);

// The SHOW ALL button of the teach-table panel and the help of the 3-sides view's graphs.
void ConnectColourSpaceGraphCallbacks(App& app);

}  // namespace varnek
