/*
 * Applies display choices to DATAP and the windows around it. ApplySourceView picks which graphs
 * and fields SOURCE shows. ApplyGroupDisplay shows or hides the group number.
 * ApplyCalculationModeScales relabels the pair and intensity fields, recolours them and rescales
 * the graphs for the calculation mode. The group and mode functions copy their control's value
 * into link.settings before acting. ConnectDisplayCallbacks ties the SOURCE ring to
 * ApplySourceView and attaches the help texts.
 */
#include "app/display/DisplayRules.h"

#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <qcustomplot.h>

#include "app/App.h"
#include "app/display/DataPanel.h"
#include "app/display/SidesViewPanel.h"
#include "app/graphs/GraphPanel.h"
#include "app/settings/SettingsPanel.h"
#include "app/settings/TeachTablePanel.h"
#include "toolkit/Colours.h"
#include "toolkit/Graph.h"
#include "toolkit/StripChart.h"
#include "toolkit/ValueRing.h"

namespace varnek {
namespace {

// A pair indicator's two colours: the first behind the digits, the second filling the rest of
// the field (a wide frame round the digits). The digits keep the normal dark text colour, so
// they stay legible on either colour.
constexpr int kIndicatorFrame = 3;

// The digits sit on digitsBackground inside a kIndicatorFrame-pixel border in fill. For example,
// (0xFF0000, 0xE0E0E0) gives red behind the digits with a light grey frame, both written as
// #rrggbb names.
void ColourIndicator(QLineEdit* display, int digitsBackground, int fill) {
    display->setStyleSheet(QStringLiteral("QLineEdit { background: %1; border: %2px solid %3; }")
                               .arg(ToQColor(digitsBackground).name())
                               .arg(kIndicatorFrame)
                               .arg(ToQColor(fill).name()));
}

}  // namespace

void ApplySourceView(App& app) {
    DataPanel& d = *app.DATAP;
    const Word source = d.selectSource->GetValue();
    // A value above 3 leaves every widget as it was.
    if (source > 3) return;
    const bool rgb = source == 0;
    // The bars show only in the RGB view; the pair and intensity fields and their labels show in
    // every other view.
    for (QWidget* w : QList<QWidget*>{d.barRed, d.barGreen, d.barBlue}) w->setVisible(rgb);
    for (QWidget* w : QList<QWidget*>{d.dispX, d.dispY, d.dispInt, d.labelX, d.labelY, d.labelInt})
        w->setVisible(!rgb);
    // Sources 0 to 2 each show one full-width plot. Source 3 shows the small pair graph and the
    // band graph side by side.
    d.rgbStripPlot->setVisible(source == 0);
    d.pairGraphLargePlot->setVisible(source == 1);
    d.intensityStripPlot->setVisible(source == 2);
    d.pairGraphSmallPlot->setVisible(source == 3);
    d.bandGraphPlot->setVisible(source == 3);
    if (source == 3) {
        app.link.settings[Calcmode] = app.PARAP->calcmode->GetValue();
        // In the 3-D modes the side-view window is opened. This function only shows it and never
        // hides it.
        if (app.link.settings[Calcmode] == 2 || app.link.settings[Calcmode] == 3) app.P3SIDESVIEW->show();
    }
}

void ApplyGroupDisplay(App& app) {
    const Word groups = app.PGROUP->colorGroups->GetValue();
    app.link.settings[ColorGroups] = groups;
    // 0 hides GRP and its big window, and 1 shows the field and label but not the big window. Any
    // other value changes only the setting.
    if (groups == 0) {
        app.DATAP->dispGroup->setVisible(false);
        app.DATAP->labelGroup->setVisible(false);
        app.GRPBIGP->hide();
    } else if (groups == 1) {
        app.DATAP->dispGroup->setVisible(true);
        app.DATAP->labelGroup->setVisible(true);
    }
}

void ApplyCalculationModeScales(App& app) {
    const Word mode = app.PARAP->calcmode->GetValue();
    app.link.settings[Calcmode] = mode;
    // A mode above 3 is still stored in the settings, but nothing on screen changes.
    if (mode > 3) return;
    const bool xy = mode == 0 || mode == 2;
    DataPanel& d = *app.DATAP;
    // Modes 0 and 2 use X, Y and INT; modes 1 and 3 use s, i and M.
    const QString names[3] = {xy ? QStringLiteral("X") : QStringLiteral("s"),
                              xy ? QStringLiteral("Y") : QStringLiteral("i"),
                              xy ? QStringLiteral("INT") : QStringLiteral("M")};
    d.labelX->setText(names[0]);
    d.labelY->setText(names[1]);
    d.labelInt->setText(names[2]);
    if (xy) {
        // The X/Y modes put red and green behind the digits inside grey frames. The other modes
        // use red inside green and yellow inside light cyan.
        ColourIndicator(d.dispX, 0xFF0000, 0xE0E0E0);
        ColourIndicator(d.dispY, 0x00FF00, 0xE0E0E0);
    } else {
        ColourIndicator(d.dispX, 0xFF0000, 0x00FF00);
        ColourIndicator(d.dispY, 0xFFFF00, 0x80FFFF);
    }
    // Every figure is cleared, so nothing drawn on the old scale remains.
    for (Graph* g : {d.pairGraphLarge, d.pairGraphSmall, d.bandGraph, app.P3SIDESVIEW->SideXY,
                     app.P3SIDESVIEW->SideXZ, app.P3SIDESVIEW->SideYZ})
        g->DeleteGraphPlot(Graph::kAllPlots);
    // In modes 1 and 3 the pair graph runs to 10000 by 4000, and intensity and band run to 1200;
    // in modes 0 and 2 all of them run to 4096.
    d.pairGraphLarge->SetAxisRange(Axis::X, 0, xy ? 4096 : 10000);
    d.pairGraphLarge->SetAxisRange(Axis::Y, 0, xy ? 4096 : 4000);
    d.intensityStrip->SetAxisRange(Axis::Y, 0, xy ? 4096 : 1200);
    d.bandGraph->SetAxisRange(Axis::X, 0, xy ? 4096 : 1200);
    // The graph panel: its three value labels and the SIGNAL items 3, 4 and 5 (values kept).
    for (int i = 0; i < 3; ++i) {
        app.GRAPHP->valueLabels[static_cast<std::size_t>(i)]->setText(names[i]);
        // Only the texts of items XGraph, XGraph + 1 and XGraph + 2 change; their values stay.
        app.GRAPHP->editSignal->SetItemText(XGraph + i, names[i]);
    }
}

void ConnectDisplayCallbacks(App& app) {
    DataPanel& d = *app.DATAP;
    // The view changes when the ring commits a value, not on each intermediate change.
    QObject::connect(d.selectSource, &ValueRing::committed, &app, [&app] { ApplySourceView(app); });
    app.Info(d.selectSource, QStringLiteral(" Select a signal to be displayed in the graph."));
    app.Info(d.status, QStringLiteral(" Displays interface status."));
    app.Info(d.dispX, QStringLiteral(" Displays the red content of the color currently arriving at the receiver."));
    app.Info(d.dispY, QStringLiteral(" Displays the green content of the color currently arriving at the receiver. "));
    app.Info(d.dispInt, QStringLiteral(" Displays the intensity of the color currently arriving at the receiver. "));
    const QString rgb = QStringLiteral(" Displays the current color intensity of RED,GREEN and BLUE. ");
    for (QWidget* w : QList<QWidget*>{d.dispRed, d.dispGreen, d.dispBlue, d.barRed, d.barGreen, d.barBlue})
        app.Info(w, rgb);
    app.Info(d.dispDeltaC, QStringLiteral(" Displays the distance to a COLOR HIT. \n When no color is detected, delta C depends on the EVALUATION MODE as follows: \n FIRST HIT: delta C is the distance to the last enabled row in the TEACH TABLE. \n BEST HIT and MIN DIST: delta C is -1. \n When INT or M is lower than INTLIM, delta C is set to -1."));
    app.Info(d.dispColorNo, QStringLiteral(" Displays the current detected color number in \n accordance with the row in the COLOR TEACH TABLE. \n Double click opens a big display. \n Close the big display with a right mouse click. \n\n Failure condition is 255."));
    app.Info(d.dispGroup, QStringLiteral(" Displays the current detected color group. \n Double click opens a big display. \n Close the big display with a right mouse click.\n\n Failure condition is 255."));
    app.Info(d.dispTemp, QStringLiteral(" Displays actual temperature in the sensor."));
    const QString graphs = QStringLiteral(" Displays a signal selected with SOURCE.");
    for (QWidget* w : QList<QWidget*>{d.rgbStripPlot, d.intensityStripPlot, d.pairGraphLargePlot,
                                                      d.pairGraphSmallPlot, d.bandGraphPlot})
        app.Info(w, graphs);
}

}  // namespace varnek
