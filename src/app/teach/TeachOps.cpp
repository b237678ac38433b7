/*
 * Teaches from the teach-table panel and wires up both teach panels. TeachCurrentValues takes the
 * last frame's pair and intensity and default tolerances from DefaultToleranceTable, and lays them
 * out in the "No.:" row according to the calculation mode. It can then advance "No.:" and colour
 * the row. ResetTeachTable fills the table with 1 and clears the graphs. The CBF_ handlers commit
 * any pending edit before acting and then re-read the settings and redraw. ConnectTeachCallbacks
 * and MakeMeanTeachPanel connect the buttons to these functions and to the mean-teach operations,
 * and register their help texts.
 */
#include "app/teach/TeachOps.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

#include "app/App.h"
#include "app/display/ColourSpaceGraphs.h"
#include "app/display/DataPanel.h"
#include "app/display/SidesViewPanel.h"
#include "app/settings/SettingsPanel.h"
#include "app/settings/TeachTablePanel.h"
#include "app/tableattr/TableAttrPanel.h"
#include "app/teach/MeanTeachPanel.h"
#include "app/transfer/Transfer.h"
#include "toolkit/Graph.h"
#include "toolkit/PendingEdit.h"
#include "toolkit/TableCells.h"
#include "toolkit/ValueRing.h"
#include "toolkit/WordSpin.h"
#include "toolkit/WordTable.h"

namespace varnek {
namespace {

// The value of the table-attributes panel's editSetColor that turns on the row colouring in step
// 7.
constexpr Word kAutomaticIndicatorColours = 1;  // indicator mode of the table-attributes panel

// A number as a display shows it, as an unsigned 16-bit word (0 when it shows none).
Word DisplayedWord(const QLineEdit* display) {
    bool ok = false;
    const qlonglong value = display->text().trimmed().toLongLong(&ok);
    return ok ? static_cast<Word>(value & 0xFFFF) : 0;
}

}  // namespace

// Only the ITO depends on the transmitter mode, and the MTO is always 50. For example, BEST HIT
// with DYN gives {200, 100, 50}, and FIRST HIT with STAT gives {100, 100, 50}.
DefaultTolerances DefaultToleranceTable(Word evalmode, Word pmode) {
    const bool dyn = pmode == kPmodeDyn;
    switch (evalmode) {
        case 1:  // BEST HIT
            return {200, Word(dyn ? 100 : 200), 50};
        case kEvalMinDist:
            return {40, Word(dyn ? 100 : 200), 50};
        default:  // FIRST HIT, OUT BITS
            return {100, Word(dyn ? 50 : 100), 50};
    }
}

void TeachCurrentValues(App& app) {
    TeachTablePanel& t = *app.TTP;
    WordTable* grid = t.gridCtt;
    // 1. The pair as the displays show it, the intensity as decoded: all of the last frame.
    app.live.displays.Flush();  // the last frame's numbers may still wait for the event pass
    const Word x = DisplayedWord(app.DATAP->dispX);
    const Word y = DisplayedWord(app.DATAP->dispY);
    // The intensity comes from the decoded frame, not from a display.
    const Word intensity = app.link.live.Int;

    // 2., 3.
    const int r = t.editNo->GetValue();
    // "No.:" is 0-based and grid rows are 1-based, so "No.:" 0 writes row 1.
    const int row = r + 1;
    SetTableCellVal(grid, 1, row, x);
    SetTableCellVal(grid, 2, row, y);

    // 4. The modes as the settings panel shows them now.
    SensorSettings& s = app.link.settings;
    // Each mode is read from the settings panel and stored in link.settings, so the table layout
    // and the stored settings agree.
    const Word calc = s[Calcmode] = app.PARAP->calcmode->GetValue();
    const Word eval = s[Evalmode] = app.PARAP->evalmode->GetValue();
    const Word pmode = s[Pmode] = app.PARAP->pmode->GetValue();
    const DefaultTolerances tol = DefaultToleranceTable(eval, pmode);

    // 5.
    switch (calc) {
        // Modes 0 and 1 differ only in the third tolerance: mode 0 writes the ITO and mode 1 the
        // MTO. For example, mode 0 with MIN DIST and STAT writes 40, the intensity and 200 into
        // columns 3, 4 and 5. Any mode above 3 writes only X and Y.
        case 0:
            SetTableCellVal(grid, 3, row, tol.colour);
            SetTableCellVal(grid, 4, row, intensity);
            SetTableCellVal(grid, 5, row, tol.ito);
            break;
        case 1:
            SetTableCellVal(grid, 3, row, tol.colour);
            SetTableCellVal(grid, 4, row, intensity);
            SetTableCellVal(grid, 5, row, tol.mto);
            break;
        case 2:
        case 3:  // column 5 is not used in the 3-D modes: it keeps what it holds
            // In the 3-D modes the intensity moves to column 3 and the single tolerance to column
            // 4.
            SetTableCellVal(grid, 3, row, intensity);
            SetTableCellVal(grid, 4, row, tol.colour);
            break;
        default:
            break;
    }

    // 6.
    if (t.radioInc->isChecked() && r < kCttRows - 1) t.editNo->SetValue(static_cast<Word>(r + 1));

    // 7. In automatic mode the row takes the colour of the frame everywhere it is shown.
    if (app.TAP->editSetColor->GetValue() == kAutomaticIndicatorColours && r < kCttRows) {
        // The same frame colour goes to column 6 of the teach table, the row-text table, the group
        // grid and RowIndicatorColours[r]; the r < kCttRows test keeps that 0-based index in
        // range.
        const Rgb colour = app.live.CurrentColour;
        SetTableCellBackground(grid, 6, row, colour);
        SetTableCellBackground(app.TAP->rowTextTable, 2, row, colour);
        SetTableCellBackground(app.PGROUP->gridGroups, 2, row, colour);
        app.colourSpace.RowIndicatorColours[static_cast<std::size_t>(r)] = colour;
    }
}

void ResetTeachTable(App& app) {
    TeachTablePanel& t = *app.TTP;
    t.editNo->SetValue(0);
    for (int row = 1; row <= kCttRows; ++row)
        for (int c = 1; c <= kCttValuesPerRow; ++c) SetTableCellVal(t.gridCtt, c, row, 1);
    // All plots of the three data-panel graphs and the three side views are deleted and redrawn at
    // once.
    DataPanel& d = *app.DATAP;
    SidesViewPanel& sides = *app.P3SIDESVIEW;
    for (Graph* g : {d.pairGraphLarge, d.pairGraphSmall, d.bandGraph, sides.SideXY, sides.SideXZ,
                     sides.SideYZ})
        g->DeleteGraphPlot(Graph::kAllPlots, /*immediateRedraw=*/true);
}

void CBF_ButtonTeachDataTo(App& app) {
    // The pending edit is committed before any field is read.
    CommitPendingEdit();
    TeachCurrentValues(app);
    // After the row is written, the settings are read back from the panels and the teach-table
    // graphs are redrawn with the new row.
    ReadSettingsFromPanel(app);
    DrawTeachTableGraphs(app);
}

void CBF_ButtonResetTable(App& app) {
    CommitPendingEdit();
    ResetTeachTable(app);
}

// Committing a new "No.:" redraws the intensity band.
void CBF_EditNo(App& app) {
    DrawIntensityBand(app);
}

// Every connection uses the App as its context object.
void ConnectTeachCallbacks(App& app) {
    TeachTablePanel& t = *app.TTP;
    QObject::connect(t.buttonTeachDataTo, &QPushButton::clicked, &app,
                     [&app] { CBF_ButtonTeachDataTo(app); });
    QObject::connect(t.buttonResetTable, &QPushButton::clicked, &app,
                     [&app] { CBF_ButtonResetTable(app); });
    QObject::connect(t.editNo, &WordSpin::committed, &app, [&app] { CBF_EditNo(app); });
    QObject::connect(t.buttonTeachMeanVal, &QPushButton::clicked, &app,
                     [&app] { CBF_ButtonTeachMeanVal(app); });
    app.Info(
        t.buttonTeachDataTo,
        QStringLiteral(
            " Current measured values (X,Y,INT respectively s,i,M) are assigned to the \n COLOR TEACH TABLE row selected in the No.: function field."));
    app.Info(t.buttonResetTable,
             QStringLiteral(" Reset the COLOR TEACH TABLE. \n All cells are set to 1."));
    app.Info(
        t.editNo,
        QStringLiteral(
            " Select the current number of a row in the COLOR TEACH TABLE for TEACH DATA TO."));
    app.Info(t.radioInc, QStringLiteral(" Auto increment of Edit Field No.:"));
    app.Info(t.buttonTeachMeanVal, QStringLiteral(" Opens a panel to teach a mean value. "));
}

// The panel is made without a parent, as its own top-level window.
std::unique_ptr<MeanTeachPanel> MakeMeanTeachPanel(App& app) {
    auto panel = std::make_unique<MeanTeachPanel>();
    MeanTeachPanel& p = *panel;
    QObject::connect(p.buttonTpCapture, &QPushButton::clicked, &app, [&app] {
        CommitPendingEdit();
        CaptureFrame(app);
    });
    QObject::connect(p.buttonTpUndo, &QPushButton::clicked, &app, [&app] {
        CommitPendingEdit();
        RemoveLastFrame(app);
    });
    QObject::connect(p.buttonTpResetTable, &QPushButton::clicked, &app,
                     [&app] { CBF_ButtonTpResetTable(app); });
    QObject::connect(p.buttonTpTeachToTable, &QPushButton::clicked, &app,
                     [&app] { CBF_ButtonTpTeachToTable(app); });
    QObject::connect(p.buttonTpClose, &QPushButton::clicked, &app, [&app] {
        CommitPendingEdit();
        // The panel is reached through app.TEACHP, which holds it once the returned pointer is
        // stored. Like closeEvent, this only hides it.
        app.TEACHP->hide();
    });
    // A change to any captured cell, such as a hand edit, recomputes the means and then the
    // largest distances.
    QObject::connect(p.gridTpValues, &WordTable::cellValueChanged, &app,
                     [&app](int, int) { UpdateMeanValues(app); });

    app.Info(
        p.buttonTpCapture,
        QStringLiteral(
            " Get frame of R,G,B,X,Y,INT \n respectively R,G,B,s,i,M \n and assign to table. "));
    app.Info(p.buttonTpUndo, QStringLiteral(" Remove the last frame from table. "));
    app.Info(p.buttonTpResetTable, QStringLiteral(" Set all table cell to 0."));
    app.Info(
        p.buttonTpTeachToTable,
        QStringLiteral(
            " Mean values are assigned to the \n COLOR TEACH TABLE row selected \n in the ROW No.: function field."));
    app.Info(p.buttonTpClose, QStringLiteral(" Close PANEL and return to MAIN PANEL. "));
    app.Info(p.gridTpValues, QStringLiteral(" Table to list the captured values. "));
    app.Info(p.gridTpMean, QStringLiteral(" Table to list the mean values. "));
    app.Info(p.dispTpCounter, QStringLiteral(" Displays the amount of captured frames. "));
    app.Info(p.dispTpMaxDeltaXY,
             QStringLiteral(" Displays the maximum (X/Y) to (Xmean/Ymean) distance. Dito (s/i)."));
    app.Info(p.dispTpMaxDeltaInt,
             QStringLiteral(" Displays the maximum INT to INTmean distance. Dito M."));
    app.Info(
        p.editTpTeachCtoWith,
        QStringLiteral(
            " Select which CTO should be transferred  to COLOR TEACH TABLE. \n VALUE CTO will be assigned to CTO in CTT. \n MAX DELTA (X/Y) will be assigned to CTO in CTT. \n MAX DELTA (X/Y) + VALUE CTO will be assigned to CTO in CTT. \n NO CHANGE of CTO in CTT. \n Dito siTO."));
    app.Info(
        p.editTpTeachItoWith,
        QStringLiteral(
            " Select which ITO should be transferred to COLOR TEACH TABLE. \n VALUE ITO will be assigned to ITO in CTT. \n MAX DELTA INT will be assigned to ITO in CTT. \n MAX DELTA INT + VALUE ITO will be assigned to ITO in CTT. \n NO CHANGE of ITO in CTT. \n Dito M."));
    app.Info(p.editTpValueCto, QStringLiteral(" Select CTO respectively siTO. "));
    app.Info(p.editTpValueIto, QStringLiteral(" Select ITO respectively MTO. "));
    app.Info(p.editTpRowNo, QStringLiteral(" Select row in COLOR TEACH TABLE."));
    // SetMeanTeachLabels(app) updates only a panel that is already made, so a new panel gets its
    // labels for the current modes here, before it is returned.
    SetMeanTeachLabels(app, p);
    return panel;
}

}  // namespace varnek
