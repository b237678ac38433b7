/*
 * Keeps the parameter controls consistent with each other and with the program's copy of the
 * settings in app.link.settings. Each rule reads its control, stores the value in the copy, and
 * then enables, disables, forces or shows other controls on the settings, data, teach-table,
 * group, table-attribute and 3-sides panels. Rules call each other: external teach re-runs the
 * power rule, and evaluation mode runs the colour-limit check. ConnectSettingsCallbacks ties each
 * control's committed signal to its rule and sets the help texts. ApplyAllSettings runs every rule
 * in a fixed order. ChangeCalculationMode converts the teach-table layout and sends the parameters
 * to the sensor's RAM.
 */
#include "app/settings/SettingsRules.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "app/App.h"
#include "app/display/DataPanel.h"
#include "app/display/DisplayRules.h"
#include "app/display/SidesViewPanel.h"
#include "app/settings/SettingsPanel.h"
#include "app/settings/TeachTablePanel.h"
#include "app/tableattr/TableAttrPanel.h"
#include "app/teach/TeachOps.h"
#include "app/transfer/Transfer.h"
#include "core/Popups.h"
#include "toolkit/Graph.h"
#include "toolkit/Led.h"
#include "toolkit/TableCells.h"
#include "toolkit/ValueRing.h"
#include "toolkit/WordSlider.h"
#include "toolkit/WordSpin.h"
#include "toolkit/WordTable.h"

namespace varnek {
namespace {

// EXTEACH ring values in item order: OFF 0, ON 1, STAT1 2, DYN1 3.
constexpr Word kExteachOff = 0;
constexpr Word kExteachOn = 1;
constexpr Word kExteachStat1 = 2;
constexpr Word kExteachDyn1 = 3;
// TRIGGER values CONT 0 and SELF 1; the values 2..5 are EXT1..EXT4.
constexpr Word kTriggerCont = 0;
constexpr Word kTriggerSelf = 1;
// Row label colours as 0xRRGGBB: green for rows up to MAXCOL-No., red for the rows after it.
constexpr int kActiveRowColour = 0x008000;
constexpr int kInactiveRowColour = 0xFF0000;

// Shown both by the colour-limit check and by a group-table edit when a group number does not suit
// a DIRECT outmode.
const QString kGroupsWarning = QStringLiteral(
    " ATTENTION! \n If OUTMODE=DIRECT HI or DIRECT LO: \n 4 groups are possible! GROUP 0,1,2,3. \n If OUTMODE=BINARY: \n 15 groups are possible. GROUP 0,1,2.....14.");

void SetDynWindowEnabled(SettingsPanel& p, bool on) {
    p.dynWinLo->setEnabled(on);
    p.dynWinHi->setEnabled(on);
}

}  // namespace

// STAT keeps POWER editable, locks the DYN window and leaves INTLIM editable. DYN locks POWER,
// opens the DYN window, and sets INTLIM to 0 and locks it. Any other PMODE value is still stored
// but changes no control.
void ApplyPowerMode(App& app) {
    SettingsPanel& p = *app.PARAP;
    app.link.settings[Pmode] = p.pmode->GetValue();
    switch (app.link.settings[Pmode]) {
        case kPmodeStat:
            p.power->setEnabled(true);
            SetDynWindowEnabled(p, false);
            p.intlim->setEnabled(true);
            break;
        case kPmodeDyn:
            p.power->setEnabled(false);
            SetDynWindowEnabled(p, true);
            p.intlim->SetValue(0);
            p.intlim->setEnabled(false);
            break;
        default:
            break;
    }
}

// Stores EXTEACH, then restores or removes the EXT trigger choices and sets what PMODE and POWER
// allow. A value outside 0..3 is stored and changes nothing else.
void ApplyExternalTeachMode(App& app) {
    SettingsPanel& p = *app.PARAP;
    const Word mode = p.exteach->GetValue();
    app.link.settings[Exteach] = mode;
    if (mode == kExteachOff) {
        // Restores EXT1..EXT4 only when they were removed (the ring then has only CONT and SELF).
        // Repeated OFF therefore adds no duplicates. Item v gets text EXT(v-1) and value v, so 2
        // becomes "EXT1".
        if (p.trigger->Count() < 3)
            for (Word v = 2; v <= 5; ++v) p.trigger->InsertItem(v, QStringLiteral("EXT%1").arg(v - 1), v);
        p.pmode->setEnabled(true);
        p.power->setEnabled(true);
        // Re-applies the power rule after the unlock, so under DYN POWER is locked again at once.
        ApplyPowerMode(app);
        return;
    }
    if (mode != kExteachOn && mode != kExteachStat1 && mode != kExteachDyn1) return;
    // The trigger must leave the EXT values before their items are deleted, so the ring never
    // holds a value it no longer lists. EXT3, for example, becomes CONT.
    if (p.trigger->GetValue() > kTriggerSelf) p.trigger->SetValue(kTriggerCont);
    if (p.trigger->Count() > 2) p.trigger->DeleteFrom(2);
    switch (mode) {
        case kExteachOn:
            p.pmode->setEnabled(true);
            p.power->setEnabled(true);
            ApplyPowerMode(app);
            break;
        // STAT1 and DYN1 both force PMODE to STAT and lock it. They differ only in POWER and the
        // DYN window: STAT1 keeps POWER and locks the window, DYN1 does the opposite.
        case kExteachStat1:
            p.pmode->SetValue(kPmodeStat);
            p.pmode->setEnabled(false);
            p.power->setEnabled(true);
            SetDynWindowEnabled(p, false);
            break;
        case kExteachDyn1:
            p.pmode->SetValue(kPmodeStat);
            p.pmode->setEnabled(false);
            p.power->setEnabled(false);
            SetDynWindowEnabled(p, true);
            break;
    }
}

// CONT and SELF leave EXTEACH free; the trigger LED and its label are shown only in SELF.
// EXT1..EXT4 force EXTEACH to OFF, lock it and show the LED. Values above 5 are stored and change
// no control.
void ApplyTriggerMode(App& app) {
    SettingsPanel& p = *app.PARAP;
    const Word trigger = p.trigger->GetValue();
    app.link.settings[Trigger] = trigger;
    const auto showLed = [&app](bool on) {
        app.DATAP->ledTrig->setVisible(on);
        app.DATAP->labelTrig->setVisible(on);
    };
    if (trigger == kTriggerCont || trigger == kTriggerSelf) {
        p.exteach->setEnabled(true);
        showLed(trigger == kTriggerSelf);
    } else if (trigger >= 2 && trigger <= 5) {
        p.exteach->SetValue(kExteachOff);
        p.exteach->setEnabled(false);
        showLed(true);
    }
}

// Stores both CALCMODE and EVALMODE, then sets the teach-table column titles, the data-panel
// displays and the locks on MAXCOL-No. and OUTMODE. The calculation-mode scales are applied
// whatever the mode.
void ApplyEvaluationMode(App& app) {
    SettingsPanel& p = *app.PARAP;
    DataPanel& d = *app.DATAP;
    const Word calc = p.calcmode->GetValue();
    const Word eval = p.evalmode->GetValue();
    app.link.settings[Calcmode] = calc;
    app.link.settings[Evalmode] = eval;

    // Both titles are shown first, so leaving MIN DIST brings back the one it hid. Under MIN DIST,
    // calc modes 0/1 hide column 3 and modes 2/3 hide column 4.
    SetTableColumnTitleVisible(app.TTP->gridCtt, 3, true);
    SetTableColumnTitleVisible(app.TTP->gridCtt, 4, true);
    if (eval == kEvalMinDist) {
        if (calc == 0 || calc == 1) SetTableColumnTitleVisible(app.TTP->gridCtt, 3, false);
        if (calc == 2 || calc == 3) SetTableColumnTitleVisible(app.TTP->gridCtt, 4, false);
    }

    // Modes 0..2 show the colour number and delta displays, hide the output LEDs, unlock
    // MAXCOL-No. and OUTMODE, and offer colour groups again.
    if (eval <= 2) {
        d.outputLedBox->setVisible(false);
        for (QWidget* w : QList<QWidget*>{d.dispDeltaC, d.labelDeltaC, d.dispColorNo, d.labelColorNo})
            w->setVisible(true);
        p.maxcolNo->setEnabled(true);
        p.outmode->setEnabled(true);
        emit app.colourGroupsOffered(true);
    } else if (eval == kEvalOutputLeds) {
        for (QWidget* w : QList<QWidget*>{d.dispDeltaC, d.labelDeltaC, d.dispColorNo, d.labelColorNo})
            w->setVisible(false);
        d.outputLedBox->setVisible(true);
        app.PGROUP->hide();
        app.PGROUP->colorGroups->SetValue(0);
        d.dispGroup->setVisible(false);
        d.labelGroup->setVisible(false);
        emit app.colourGroupsOffered(false);
        p.maxcolNo->SetValue(kDirectColorLimit);
        p.maxcolNo->setEnabled(false);
        p.outmode->SetValue(kOutmodeBinary);
        p.outmode->setEnabled(false);
        // Runs after the forced values so that they reach the copy and the row colours. With
        // groups 0 and BINARY, neither warning in the check can fire.
        CheckColourLimits(app);
    }
    ApplyCalculationModeScales(app);
}

// Stores MAXCOL-No., OUTMODE and the colour-groups switch, colours the row labels of the three
// tables, then warns about a combination that DIRECT outmodes cannot serve. With MAXCOL-No. 3,
// rows 1..3 turn green and rows 4..kCttRows red; with 0, every row is red.
void CheckColourLimits(App& app) {
    // Taken into the program's copy like every rule's input: the group-table check
    // (CBF_EditGridGroups) goes by the OUTMODE last read from the panel.
    const Word maxcol = app.link.settings[MaxcolNo] = app.PARAP->maxcolNo->GetValue();
    const Word outmode = app.link.settings[Outmode] = app.PARAP->outmode->GetValue();
    const Word groups = app.link.settings[ColorGroups] = app.PGROUP->colorGroups->GetValue();
    for (int row = 1; row <= kCttRows; ++row) {
        const int colour = row <= maxcol ? kActiveRowColour : kInactiveRowColour;
        SetTableRowLabelColour(app.TTP->gridCtt, row, colour);
        SetTableRowLabelColour(app.PGROUP->gridGroups, row, colour);
        SetTableRowLabelColour(app.TAP->rowTextTable, row, colour);
    }
    // Groups off with a DIRECT outmode: too many colours for the outputs. This needs groups == 0
    // and the next check needs groups == 1, so one call shows at most one of the two messages.
    if (maxcol > kDirectColorLimit && outmode != kOutmodeBinary && groups == 0)
        app.popups.MessagePopup(QStringLiteral("INFO!"),
                                QStringLiteral(" ATTENTION! \n \n MAXCOL-No. IS TOO HIGH \n DECREASE MAXCOL-No. OR SWITCH TO OUTMODE=BINARY"));
    // Groups on with a DIRECT outmode: every row's group number in column 1 is checked. One value
    // above kDirectColorLimit - 1 is enough to open the group panel and warn.
    if (outmode != kOutmodeBinary && groups == 1) {
        bool tooHigh = false;
        for (int row = 1; row <= kCttRows; ++row)
            tooHigh = tooHigh || GetTableCellVal(app.PGROUP->gridGroups, 1, row) > kDirectColorLimit - 1;
        if (tooHigh) {
            SwitchPanel(app, kPanelGroups);
            app.popups.MessagePopup(QStringLiteral("INFO!"), kGroupsWarning);
        }
    }
}

// ConvertCttLayout must run before the label and evaluation rules. Those rules write the new
// CALCMODE into the copy, and ConvertCttLayout takes the old mode from the copy; run later, it
// would see old == new and convert nothing. SetBusy(1) and SetBusy(0) bracket the whole change,
// including the send to RAM.
void ChangeCalculationMode(App& app) {
    SelectTransferTarget(app, TargetRam);
    SetBusy(app, 1);
    ConvertCttLayout(app);
    SendParameters(app);
    ApplyCalculationModeLabels(app);
    ApplyEvaluationMode(app);
    SetMeanTeachLabels(app);
    SetBusy(app, 0);
}

// Later rules can override what earlier ones set. ApplyExternalTeachMode runs after ApplyPowerMode
// and under STAT1 or DYN1 re-locks PMODE and changes POWER. CheckColourLimits runs after
// ApplyEvaluationMode and ApplyGroupDisplay, so it sees their forced values.
void ApplyAllSettings(App& app) {
    ApplyPowerMode(app);
    ApplyEvaluationMode(app);
    ApplyCalculationModeLabels(app);
    ApplyExternalTeachMode(app);
    ApplyTriggerMode(app);
    ApplyGroupDisplay(app);
    CheckColourLimits(app);
    ApplySourceView(app);
    SetMeanTeachLabels(app);
}

// ----- Teach table and group table ----------------------------------------------------------

void ApplyCalculationModeLabels(App& app) {
    // The mode is stored even when it is above 3; such a mode then changes no label. Modes 0 and 1
    // hide the 3-sides view, and modes 2 and 3 title its three sides and show it.
    const Word mode = app.PARAP->calcmode->GetValue();
    app.link.settings[Calcmode] = mode;
    struct Labels {
        const char* titles[5];
        const char* source[3];
        const char* sides[3];  // nullptr: the 3-sides view is hidden
    };
    // Indexed by CALCMODE. In modes 2 and 3 the fifth column title is empty.
    static const Labels kLabels[] = {
        {{"X", "Y", "CTO", "INT", "ITO"}, {"X/Y", "INT", "X/Y INT"}, {nullptr, nullptr, nullptr}},
        {{"s", "i", "siTO", "M", "MTO"}, {"s/i", "M", "s/i M"}, {nullptr, nullptr, nullptr}},
        {{"X", "Y", "INT", "TOL", ""}, {"X/Y", "INT", "X/Y/INT"}, {"X/Y", "X/INT", "Y/INT"}},
        {{"s", "i", "M", "TOL", ""}, {"s/i", "M", "s/i/M"}, {"s/i", "s/M", "i/M"}},
    };
    if (mode > 3) return;
    const Labels& l = kLabels[mode];
    for (int c = 0; c < 5; ++c) SetTableColumnTitle(app.TTP->gridCtt, c + 1, QString::fromLatin1(l.titles[c]));
    // Renames selector items 1..3 only; item 0 keeps its text in every mode.
    for (int i = 0; i < 3; ++i) app.DATAP->selectSource->SetItemText(i + 1, QString::fromLatin1(l.source[i]));
    if (l.sides[0] == nullptr) {
        app.P3SIDESVIEW->hide();
        return;
    }
    app.P3SIDESVIEW->SideXY->SetTitle(QString::fromLatin1(l.sides[0]));
    app.P3SIDESVIEW->SideXZ->SetTitle(QString::fromLatin1(l.sides[1]));
    app.P3SIDESVIEW->SideYZ->SetTitle(QString::fromLatin1(l.sides[2]));
    app.P3SIDESVIEW->show();
}

// The old mode must be read from the copy before ReadSettingsFromPanel replaces it with the
// panel's mode. Only a move between the pair family (0/1) and the space family (2/3) changes the
// table; anything else returns with the values untouched.
void ConvertCttLayout(App& app) {
    const Word oldMode = app.link.settings[Calcmode];
    ReadSettingsFromPanel(app);
    const Word newMode = app.link.settings[Calcmode];
    const auto pairFamily = [](Word m) { return m == 0 || m == 1; };
    const auto spaceFamily = [](Word m) { return m == 2 || m == 3; };
    auto& values = app.link.ctt.CttValues;
    if (pairFamily(oldMode) && spaceFamily(newMode)) {
        // Swaps the third and fourth values and sets the fifth to 1. A row {10, 20, 30, 40, 50}
        // becomes {10, 20, 40, 30, 1}.
        for (auto& w : values) w = {w[0], w[1], w[3], w[2], 1};
    } else if (spaceFamily(oldMode) && pairFamily(newMode)) {
        // Swaps back and copies the new third value into the fifth. {10, 20, 40, 30, 1} becomes
        // {10, 20, 30, 40, 30}.
        for (auto& w : values) w = {w[0], w[1], w[3], w[2], w[3]};
    } else {
        return;  // same family (or an unknown mode): the numbers stay where they are
    }
    // Writes the converted values back to the grid, whose cells are addressed 1-based as (column
    // k+1, row r+1).
    for (int r = 0; r < kCttRows; ++r)
        for (int k = 0; k < kCttValuesPerRow; ++k) SetTableCellVal(app.TTP->gridCtt, k + 1, r + 1, values[r][k]);
}

// Checks the cell last stored in groupTableActiveCell against the OUTMODE held in the copy. It
// only warns and leaves the value in the cell.
void CBF_EditGridGroups(App& app) {
    const QPoint cell = app.settings.groupTableActiveCell;
    const Word value = GetTableCellVal(app.PGROUP->gridGroups, cell.x(), cell.y());
    if (app.link.settings[Outmode] != kOutmodeBinary && value > kDirectColorLimit - 1)
        app.popups.MessagePopup(QStringLiteral("INFO!"), kGroupsWarning);
}

// Sets the group number in column 1 of every row to 0.
void ResetGroupTable(App& app) {
    for (int row = 1; row <= kCttRows; ++row) SetTableCellVal(app.PGROUP->gridGroups, 1, row, 0);
}

void ConnectSettingsCallbacks(App& app) {
    SettingsPanel& p = *app.PARAP;
    QObject::connect(p.pmode, &ValueRing::committed, &app, [&app] { ApplyPowerMode(app); });
    // Evaluation mode also changes which mean and teach labels apply, so these are refreshed after
    // the rule.
    QObject::connect(p.evalmode, &ValueRing::committed, &app, [&app] {
        ApplyEvaluationMode(app);
        SetMeanTeachLabels(app);
    });
    QObject::connect(p.exteach, &ValueRing::committed, &app, [&app] { ApplyExternalTeachMode(app); });
    QObject::connect(p.trigger, &ValueRing::committed, &app, [&app] { ApplyTriggerMode(app); });
    // MAXCOL-No. and OUTMODE both feed the row colours and the limit warnings, so either change
    // re-runs the whole check.
    QObject::connect(p.maxcolNo, &WordSpin::committed, &app, [&app] { CheckColourLimits(app); });
    QObject::connect(p.outmode, &ValueRing::committed, &app, [&app] { CheckColourLimits(app); });
    // CALCMODE is the only setting here whose change converts the teach table and sends the
    // parameters to the sensor at once.
    QObject::connect(p.calcmode, &ValueRing::committed, &app, [&app] { ChangeCalculationMode(app); });

    app.Info(p.power, QStringLiteral(" Select the intensity of the transmitter LED. \n 0 = no intensity,  1000 = full intensity."));
    app.Info(p.pmode, QStringLiteral(" Select the operating mode of the transmitter unit. \n\n STAT: Transmitter power is constantly kept at the POWER-SLIDER value. \n\n DYN : Transmitter power is dynamically tuned in accordance with the amount of radiation that \n       is diffusely reflected from the target. Sensor should not exceed the dynamic range. \n       The dynamic range can be selected with DYN WIN LO and DYN WIN HI."));
    const QString dynWin = QStringLiteral(" Select a window for dynamic \n regaluation when PMOD = DYNAMIC.");
    app.Info(p.dynWinLo, dynWin);
    app.Info(p.dynWinHi, dynWin);
    app.Info(p.average, QStringLiteral(" Select the number of scanning values (measured values) \n over which the raw signal is averaged (meanvalue!)."));
    app.Info(p.integral, QStringLiteral(" Select the number (0...250) of values \n over which the raw signal is integrated."));
    app.Info(p.intlim, QStringLiteral(" Select an intensity limit. \n Color evaluation is stopped, if the current intensity INT falls below this limit. \n ERROR STATE is output (C-No: = 255)."));
    app.Info(p.hold, QStringLiteral(" Select the minimum pulse length when a digital output changes."));
    app.Info(p.evalmode, QStringLiteral("See manual."));
    app.Info(p.calcmode, QStringLiteral(" Select a calculation mode: \n X/Y  INT = X/Y pairs and intensity. \n s/i  M   = s/i pairs and M. \n X/Y/INT = X/Y/INT pairs. \n s/i/M = s/i/M pairs."));
    app.Info(p.maxcolNo, QStringLiteral(" Select the number of color-vectors in the COLOR TEACH TABLE \n to be checked (beginning from row 0). \n Aktive rows in the color teach table \n are labelled green, inaktive are labelled red."));
    app.Info(p.outmode, QStringLiteral(" Select how to control the 4 digital outputs. \n\n BINARY:\n If a color (row 0-14 in the COLOR TEACH TABLE) is detected, \n this color is displayed in C-No: and is set binary to the digital outputs (OUT0-OUT3). \n If color groups is enabled, the detected group is dsplayed in GRP, and is set to the outputs. \n If no color is detected, C-No: is 255. The digital outputs (OUT0-OUT3) are set to HI \n\n DIRECT LO:\n If color group is disabled, the maximum number of colors to be taught is 4. \n If a color (row 0-3 in the COLOR TEACH TABLE) is detected, the special digital output is set to LO, all others are HI. \n If color group is enabled, the maximum number of colors to be taught is 15, but only 4 groups are possible. \n If a group is detected, the digital output is set to LO, all others are HI. \n If no color is detected, C-No: is 255. The digital outputs (OUT0-OUT3) are set to HI \n\n DIRECT HI:\n If color group is disabled, the maximum number of colors to be taught is 4. \n If a color (row 0-4 in the COLOR TEACH TABLE) is detected, the special digital output is set to HI, all others are LO. \n If color group is enabled, the maximum number of colors to be taught is 15, but only 4 groups are possible. \n If a group is detected, the digital output is set to HI, all others are LO. \n If no color is detected, C-No: is 255. The digital outputs (OUT0-OUT3) are set to LO"));
    app.Info(p.trigger, QStringLiteral(" Select the trigger mode for the sensor. \n\n CONT: Continuous color detection (no trigger event required). \n\n SELF: Self Trigger! 'Trigger' is given, when the actual color is anything else than color 0. \n       Color detection as long as trigger (color is not color 0). \n       When trigger goes low (redetection of color 0), the most detected color will be hold at the output. \n\n EXT1: Color detection as long as trigger (IN0) is high. \n       When trigger goes low, the last detected color will be hold at the output. \n\n EXT2: Color detection as long as trigger (IN0) is high. \n       When trigger goes low, fail condition is output. \n\n EXT3: Color detection as long as trigger (IN0) is high. \n       When trigger goes low, the most detected color will be hold at the output. \n\n EXT4: Transmitter is aktiv when trigger (IN0) is high. \n\n LED TRIG is green when the sensor is triggered."));
    app.Info(p.exteach, QStringLiteral(" Select external teach mode. \n\n OFF: No external teach. \n\n ON: External teach to all rows of the teach table (See manual). \n ATTENTION! The taught values are stored into the EEPROM of the sensor. \n If you are in the GO mode during an external teach, \n you will get a TIMEOUT, because of the EEPROM transfer. \n\n STAT1: External teach to row 0 of the teach table. \n Transmitter power is the power selected with the power slider. \n The taught values are stored into the RAM of the sensor. \n\n DYN1: External teach to row 0 of the teach table. \n The transmitter power is adjusted dynamically, when IN0 goes high. \n After the power is adjusted, the sensor works on static with this detected power value. \n The taught values are stored into the RAM of the sensor. "));

    // Teach table and group table.
    TeachTablePanel& t = *app.TTP;
    GroupPanel& g = *app.PGROUP;
    // Any teach-table edit clears RunFlag, the flag every running loop tests, so a loop in
    // progress ends.
    QObject::connect(t.gridCtt, &WordTable::cellValueChanged, &app, [&app](int, int) { app.RunFlag = 0; });
    // The grid reports 0-based positions; they are stored 1-based as (column, row) for
    // GetTableCellVal. A negative position, meaning no current cell, leaves the stored cell as it
    // was.
    QObject::connect(g.gridGroups, &WordTable::currentCellChanged, &app, [&app](int row, int column, int, int) {
        if (row >= 0 && column >= 0) app.settings.groupTableActiveCell = QPoint(column + 1, row + 1);
    });
    // The edited cell is stored as (column, row) before the check runs, because CBF_EditGridGroups
    // reads the cell only from groupTableActiveCell.
    QObject::connect(g.gridGroups, &WordTable::cellValueChanged, &app, [&app](int column, int row) {
        app.settings.groupTableActiveCell = QPoint(column, row);
        CBF_EditGridGroups(app);
    });
    // Switching colour groups changes the group display first; the limit check then stores the new
    // switch value and warns if it no longer fits OUTMODE.
    QObject::connect(g.colorGroups, &ValueRing::committed, &app, [&app] {
        ApplyGroupDisplay(app);
        CheckColourLimits(app);
    });
    QObject::connect(g.buttonResetGroupTable, &QPushButton::clicked, &app, [&app] { ResetGroupTable(app); });
    app.Info(g.colorGroups, QStringLiteral(" Activate color groups."));
    app.Info(g.buttonResetGroupTable, QStringLiteral(" Reset the GROUP TABLE. \n All cells are set to 0."));
}

}  // namespace varnek
