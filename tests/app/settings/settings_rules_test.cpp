// The rules of the settings panel, the teach table and the group table as the operator meets
// them: control values, dimmed and shown states, column titles, row-label colours and the
// warnings, after the operator's commit.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "AppHarness.h"
#include "app/MainPanel.h"
#include "app/display/DataPanel.h"
#include "app/display/SidesViewPanel.h"
#include "app/settings/SettingsPanel.h"
#include "app/settings/SettingsRules.h"
#include "app/settings/TeachTablePanel.h"
#include "app/tableattr/TableAttrPanel.h"
#include "app/transfer/Transfer.h"
#include "toolkit/Led.h"
#include "toolkit/TableCells.h"
#include "toolkit/ValueRing.h"
#include "toolkit/WordSlider.h"
#include "toolkit/WordSpin.h"
#include "toolkit/WordTable.h"

namespace varnek::apptest {
namespace {

// Text of the INFO popup that a MAXCOL commit raises under a DIRECT out mode with groups off; the
// first case of ColourLimitsWarnWithoutChangingValues (5 colours, DIRECT, no groups) shows it, and
// the same 5 colours under BINARY, or with groups on, raise nothing.
const QString kMaxcolWarning = QStringLiteral(
    " ATTENTION! \n \n MAXCOL-No. IS TOO HIGH \n DECREASE MAXCOL-No. OR SWITCH TO OUTMODE=BINARY");
// Text of the INFO popup for a group number above 3 under DIRECT HI or DIRECT LO; it is raised
// both from a MAXCOL commit and from a direct edit of the group grid.
const QString kGroupsWarning = QStringLiteral(
    " ATTENTION! \n If OUTMODE=DIRECT HI or DIRECT LO: \n 4 groups are possible! GROUP 0,1,2,3. \n "
    "If OUTMODE=BINARY: \n 15 groups are possible. GROUP 0,1,2.....14.");

// Out mode and evaluation mode control values that the tests commit or set, named here so the case
// tables stay readable.
constexpr Word kDirectLo = 0;
constexpr Word kBinary = 1;
constexpr Word kDirectHi = 2;
constexpr Word kEvalMinDist = 2;
constexpr Word kEvalOutBits = 3;

// Flattens each recorded popup to "title|text" so a whole sequence of popups, including none at
// all, can be checked with one EXPECT_EQ.
QStringList Messages(const ScriptedPopups& p) {
    QStringList out;
    for (const auto& m : p.messages()) out << m.title + "|" + m.text;
    return out;
}
// Builds the expected flattened form of an INFO popup, matching what Messages produces.
QString Info(const QString& text) {
    return QStringLiteral("INFO!|") + text;
}

class SettingsRulesTest : public ::testing::Test {
protected:
    // Every test in the fixture gets its own app started offline, so no sensor traffic takes part
    // in these rules.
    void SetUp() override { h.StartOffline(); }
    SettingsPanel& p() { return *h.app->PARAP; }
    // Lists the trigger combo as "text=value" pairs in item order, so a test catches a wrong
    // label, a wrong value, a reordering or a duplicated item.
    QStringList TriggerItems() {
        QStringList out;
        for (int i = 0; i < p().trigger->Count(); ++i)
            out << p().trigger->ItemText(i) + "=" + QString::number(p().trigger->ItemValue(i));
        return out;
    }
    AppHarness h;
};

// INTLIM is set to 300 first, so forcing it to 0 is visible; the steps run in order and the STAT
// step relies on the DYN step having already zeroed it.
TEST_F(SettingsRulesTest, TransmitterModeDimsPowerOrWindowAndForcesIntlim) {
    p().intlim->SetValue(300);
    struct Step {
        Word pmode;
        bool powerDimmed, windowDimmed, intlimDimmed;
        Word intlim;
    } const steps[] = {
        {kPmodeDyn, true, false, true, 0},
        {kPmodeStat, false, true, false, 0},  // enabled again, still showing 0
    };
    for (const Step& s : steps) {
        Commit(p().pmode, s.pmode);
        EXPECT_EQ(Dimmed(p().power), s.powerDimmed) << s.pmode;
        EXPECT_EQ(Dimmed(p().dynWinLo), s.windowDimmed) << s.pmode;
        EXPECT_EQ(Dimmed(p().dynWinHi), s.windowDimmed) << s.pmode;
        EXPECT_EQ(Dimmed(p().intlim), s.intlimDimmed) << s.pmode;
        EXPECT_EQ(p().intlim->GetValue(), s.intlim) << s.pmode;
    }
}

// The trigger is moved to EXT2 with SetValue, without a commit, so only the external-teach commit
// can reset it; turning external teach off a second time checks that restoring the EXT items does
// not add them twice.
TEST_F(SettingsRulesTest, ExternalTeachTakesTheExtTriggersAwayAndBringsThemBack) {
    const QStringList all{"CONT=0", "SELF=1", "EXT1=2", "EXT2=3", "EXT3=4", "EXT4=5"};
    ASSERT_EQ(TriggerItems(), all);
    p().trigger->SetValue(3);  // EXT2
    Commit(p().exteach, 1);
    EXPECT_EQ(p().trigger->GetValue(), 0);
    EXPECT_EQ(TriggerItems(), (QStringList{"CONT=0", "SELF=1"}));
    Commit(p().exteach, 0);
    EXPECT_EQ(TriggerItems(), all);
    Commit(p().exteach, 0);
    EXPECT_EQ(TriggerItems(), all);
    EXPECT_FALSE(Dimmed(p().pmode));
    EXPECT_FALSE(Dimmed(p().power));
}

// Each case first turns external teach off and commits its own transmitter mode, so no case
// depends on the one before; the check on PMODE expects modes 2 and 3 to force STAT and modes 0
// and 1 to leave the prior mode.
TEST_F(SettingsRulesTest, ExternalTeachModesSetTheTransmitterControls) {
    struct Case {
        Word exteach;
        Word pmodeBefore;
        bool pmodeDimmed, powerDimmed, windowDimmed;
    } const cases[] = {
        {3, kPmodeDyn, true, true, false},   // DYN1: PMODE STAT, dimmed; window enabled
        {2, kPmodeDyn, true, false, true},   // STAT1: PMODE STAT, dimmed; POWER enabled
        {1, kPmodeDyn, false, true, false},  // ON: the transmitter mode's own rule
        {0, kPmodeStat, false, false, true},
    };
    for (const Case& c : cases) {
        Commit(p().exteach, 0);
        Commit(p().pmode, c.pmodeBefore);
        Commit(p().exteach, c.exteach);
        EXPECT_EQ(p().pmode->GetValue(), c.exteach >= 2 ? kPmodeStat : c.pmodeBefore) << c.exteach;
        EXPECT_EQ(Dimmed(p().pmode), c.pmodeDimmed) << c.exteach;
        EXPECT_EQ(Dimmed(p().power), c.powerDimmed) << c.exteach;
        EXPECT_EQ(Dimmed(p().dynWinLo), c.windowDimmed) << c.exteach;
        EXPECT_EQ(Dimmed(p().dynWinHi), c.windowDimmed) << c.exteach;
    }
}

// External teach is committed only when it differs from the step's starting value, so the only
// commit under test is the trigger's; every EXT trigger forces it to 0 and dims it, and the
// trigger LED and its label show for every trigger except CONT.
TEST_F(SettingsRulesTest, TriggerModeDecidesExternalTeachAndTheTriggerLed) {
    DataPanel& d = *h.app->DATAP;
    struct Step {
        Word trigger;
        Word exteachBefore, exteach;
        bool exteachDimmed, ledShown;
    } const steps[] = {
        {1, 2, 2, false, true},   // SELF
        {2, 0, 0, true, true},    // EXT1 forces OFF
        {5, 0, 0, true, true},    // EXT4
        {0, 0, 0, false, false},  // CONT
    };
    for (const Step& s : steps) {
        if (p().exteach->GetValue() != s.exteachBefore) Commit(p().exteach, s.exteachBefore);
        Commit(p().trigger, s.trigger);
        EXPECT_EQ(p().exteach->GetValue(), s.exteach) << s.trigger;
        EXPECT_EQ(Dimmed(p().exteach), s.exteachDimmed) << s.trigger;
        EXPECT_EQ(d.ledTrig->isVisible(), s.ledShown) << s.trigger;
        EXPECT_EQ(d.labelTrig->isVisible(), s.ledShown) << s.trigger;
    }
}

// Each case builds its own harness, because popups, the group panel's visibility and the grid
// contents would otherwise carry over between cases.
TEST(SettingsRules, ColourLimitsWarnWithoutChangingValues) {
    struct Case {
        const char* name;
        Word maxcol, outmode, groups;
        int groupRow;  // grid row given group 4 (0: none)
        QStringList messages;
        bool groupPanel;
    } const cases[] = {
        {"5 colours, DIRECT, no groups", 5, kDirectLo, 0, 0, {Info(kMaxcolWarning)}, false},
        {"5 colours, BINARY", 5, kBinary, 0, 0, {}, false},
        {"5 colours, DIRECT, groups", 5, kDirectHi, 1, 0, {}, false},
        {"4 colours, DIRECT", 4, kDirectHi, 0, 0, {}, false},
        {"group 4 in an inactive row, DIRECT", 1, kDirectLo, 1, 15, {Info(kGroupsWarning)}, true},
        {"group 4, BINARY", 1, kBinary, 1, 15, {}, false},
        {"group 4, DIRECT, groups off", 1, kDirectLo, 0, 15, {}, false},
    };
    for (const Case& c : cases) {
        AppHarness fresh;
        fresh.StartOffline();
        SettingsPanel& s = *fresh.app->PARAP;
        // Puts group 4 in column 1 of the given row; with MAXCOL 1, row 15 lies beyond the active
        // rows, and the DIRECT case still warns.
        if (c.groupRow) SetTableCellVal(fresh.app->PGROUP->gridGroups, 1, c.groupRow, 4);
        // Groups and out mode are set without a commit, so the MAXCOL commit alone runs the rules
        // that may warn.
        fresh.app->PGROUP->colorGroups->SetValue(c.groups);
        s.outmode->SetValue(c.outmode);
        Commit(s.maxcolNo, c.maxcol);
        EXPECT_EQ(Messages(fresh.popups), c.messages) << c.name;
        EXPECT_EQ(fresh.app->PGROUP->isVisible(), c.groupPanel) << c.name;
        // When the warning opens the group panel, the main panel's group button is expected grey.
        if (c.groupPanel) {
            EXPECT_EQ(ButtonColour(fresh.app->MAINP->buttonColorGroups), kGrey);
        }
        // The warning only informs: MAXCOL and the out mode keep the values the case gave them.
        EXPECT_EQ(s.maxcolNo->GetValue(), c.maxcol) << c.name;
        EXPECT_EQ(s.outmode->GetValue(), c.outmode) << c.name;
    }
}

// The same colouring must hold on the teach table, the group table and the row text table alike:
// rows 1 to MAXCOL green (0x008000), the rest red (0xFF0000); MAXCOL 0 leaves all 15 red, 15 makes
// all green, and 6 splits between rows 6 and 7.
TEST_F(SettingsRulesTest, RowLabelsShowTheActiveRows) {
    QTableWidget* grids[] = {h.app->TTP->gridCtt, h.app->PGROUP->gridGroups,
                             h.app->TAP->rowTextTable};
    p().outmode->SetValue(kBinary);
    for (Word maxcol : {Word{0}, Word{15}, Word{6}}) {
        Commit(p().maxcolNo, maxcol);
        for (QTableWidget* g : grids)
            for (int row = 1; row <= 15; ++row)
                EXPECT_EQ(GetTableRowLabelColour(g, row), row <= maxcol ? 0x008000 : 0xFF0000)
                    << g->objectName().toStdString() << " MAXCOL " << maxcol << " row " << row;
    }
}

// The setup (DIRECT LO, 9 colours, groups on) is the state the output-bits mode must override;
// popups are cleared afterwards, so only messages from the evaluation-mode commit are counted.
TEST_F(SettingsRulesTest, OutputBitsModeFixesColoursOutputsAndGroups) {
    DataPanel& d = *h.app->DATAP;
    p().outmode->SetValue(kDirectLo);
    p().maxcolNo->SetValue(9);
    Commit(h.app->PGROUP->colorGroups, 1);
    h.popups.shown.clear();

    // Output-bits mode forces 4 colours, BINARY and groups off, and raises no popup even though 9
    // colours under DIRECT LO were set before; rows 1 to 4 turn green and row 5 red.
    Commit(p().evalmode, kEvalOutBits);
    EXPECT_EQ(p().maxcolNo->GetValue(), 4);
    EXPECT_EQ(p().outmode->GetValue(), kBinary);
    EXPECT_EQ(h.app->PGROUP->colorGroups->GetValue(), 0);
    EXPECT_TRUE(Dimmed(p().maxcolNo));
    EXPECT_TRUE(Dimmed(p().outmode));
    EXPECT_FALSE(h.app->MAINP->buttonColorGroups->isVisible());
    EXPECT_FALSE(d.dispGroup->isVisible());
    EXPECT_FALSE(d.dispColorNo->isVisible());
    EXPECT_FALSE(d.dispDeltaC->isVisible());
    EXPECT_TRUE(d.outputLedBox->isVisible());
    EXPECT_EQ(GetTableRowLabelColour(h.app->TTP->gridCtt, 4), 0x008000);
    EXPECT_EQ(GetTableRowLabelColour(h.app->TTP->gridCtt, 5), 0xFF0000);
    EXPECT_EQ(h.popups.messages().size(), 0);

    // Leaving the mode frees the controls but does not switch groups back on.
    Commit(p().evalmode, 1);
    EXPECT_FALSE(Dimmed(p().maxcolNo));
    EXPECT_FALSE(Dimmed(p().outmode));
    EXPECT_TRUE(h.app->MAINP->buttonColorGroups->isVisible());
    EXPECT_TRUE(d.dispColorNo->isVisible());
    EXPECT_FALSE(d.outputLedBox->isVisible());
    EXPECT_EQ(h.app->PGROUP->colorGroups->GetValue(), 0);
}

// SetValue followed by ApplyAllSettings skips the per-control commit; calculation modes 2 and 3
// show the sides view, modes 0 and 2 use the X/Y/INT names and 1 and 3 the s/i/M names, and
// evaluation mode 2 blanks one column.
TEST_F(SettingsRulesTest, ColumnTitlesFollowCalculationAndEvaluationMode) {
    struct Case {
        Word calc, eval;
        QStringList titles;
        bool sidesView;
    } const cases[] = {
        {0, 0, {"X", "Y", "CTO", "INT", "ITO"}, false},
        {0, kEvalMinDist, {"X", "Y", "", "INT", "ITO"}, false},
        {1, kEvalMinDist, {"s", "i", "", "M", "MTO"}, false},
        {2, 1, {"X", "Y", "INT", "TOL", ""}, true},
        {2, kEvalMinDist, {"X", "Y", "INT", "", ""}, true},
        {3, 0, {"s", "i", "M", "TOL", ""}, true},
        {1, 0, {"s", "i", "siTO", "M", "MTO"}, false},
    };
    for (const Case& c : cases) {
        // As after a read from the sensor or a file.
        p().calcmode->SetValue(c.calc);
        p().evalmode->SetValue(c.eval);
        ApplyAllSettings(*h.app);
        QStringList shown;
        for (int col = 1; col <= 5; ++col) shown << ShownTitle(h.app->TTP->gridCtt, col);
        EXPECT_EQ(shown, c.titles) << c.calc << "/" << c.eval;
        EXPECT_EQ(h.app->P3SIDESVIEW->isVisible(), c.sidesView) << c.calc;
        EXPECT_EQ(h.app->DATAP->labelX->text(), c.calc == 0 || c.calc == 2 ? "X" : "s");
        // Source item 3 joins the first two titles with "/", then adds "/" under the sides view or
        // a space otherwise, then INT or M: calculation 2 gives "X/Y/INT" and calculation 1 gives
        // "s/i M".
        EXPECT_EQ(h.app->DATAP->selectSource->ItemText(3),
                  c.titles[0] + "/" + c.titles[1] + (c.sidesView ? "/" : " ") +
                      (c.calc == 0 || c.calc == 2 ? "INT" : "M"));
    }
}

// EEPROM is selected first, so the test can show that a calculation-mode commit switches the
// target to RAM.
TEST(SettingsRules, CalculationModeChangeConvertsTheTableAndSendsItToRam) {
    AppHarness h;
    h.Start(Line::Tcp);
    App& app = *h.app;
    h.app->MAINP->selectEeprom->click();
    ASSERT_EQ(app.transfer.TransferTarget, TargetEeprom);
    // Row 1 of the teach table starts as 1000, 2000, 30, 1500, 40 under calculation mode 0.
    const Word row[5] = {1000, 2000, 30, 1500, 40};
    for (int k = 0; k < 5; ++k) SetTableCellVal(app.TTP->gridCtt, k + 1, 1, row[k]);

    // Traced in order: to mode 2 columns 3 and 4 swap and column 5 becomes 1; back to mode 0 they
    // swap again and column 5 becomes 30; mode 1 leaves the values alone.
    struct Step {
        Word mode;
        std::array<Word, 5> row;
    } const steps[] = {
        {2, {1000, 2000, 1500, 30, 1}},
        {0, {1000, 2000, 30, 1500, 30}},
        {1, {1000, 2000, 30, 1500, 30}},  // same family: only the titles change
    };
    for (const Step& s : steps) {
        h.model.clearReceived();
        Commit(app.PARAP->calcmode, s.mode);
        std::array<Word, 5> grid{};
        for (int k = 0; k < 5; ++k)
            grid[static_cast<std::size_t>(k)] = GetTableCellVal(app.TTP->gridCtt, k + 1, 1);
        EXPECT_EQ(grid, s.row) << s.mode;
        // Every commit sends one header and all 15 rows, and the simulated sensor's RAM must then
        // hold the new mode and the converted first row.
        EXPECT_EQ(h.commands(), QList<Word>{CmdSendHeader} + Repeat(CmdSendRow, 15)) << s.mode;
        const auto& ram = h.model.ram();
        EXPECT_EQ(ram.header[Calcmode], s.mode);
        EXPECT_EQ((std::array<Word, 5>{ram.rows[0][0], ram.rows[0][1], ram.rows[0][2],
                                       ram.rows[0][3], ram.rows[0][4]}),
                  s.row);
        EXPECT_EQ(app.transfer.TransferTarget, TargetRam);
        EXPECT_TRUE(app.MAINP->selectRam->isChecked());
        EXPECT_FALSE(app.MAINP->selectEeprom->isChecked());
        EXPECT_FALSE(Dimmed(app.PARAP->calcmode));
    }
    EXPECT_EQ(ShownTitle(app.TTP->gridCtt, 3), QStringLiteral("siTO"));
    // None of the successful sends may leave a TIMEOUT status behind.
    EXPECT_FALSE(h.StatusIs(QStringLiteral("TIMEOUT")));

    // A send that fails ends in TIMEOUT; the panels are relabelled anyway.
    h.model.clearReceived();
    // With a wrong echo on the header, only the header goes out and the app ends in its failure
    // state, yet the titles switch to mode 3 and the table is still converted: column 3 goes from
    // 30 to 1500.
    h.model.setFaultForCommand(CmdSendHeader, {sim::FaultKind::WrongEcho});
    Commit(app.PARAP->calcmode, 3);
    EXPECT_EQ(h.commands(), QList<Word>{CmdSendHeader});
    EXPECT_TRUE(h.InFailureState());
    EXPECT_EQ(ShownTitle(app.TTP->gridCtt, 3), QStringLiteral("M"));
    EXPECT_EQ(ShownTitle(app.TTP->gridCtt, 5), QString());
    EXPECT_EQ(GetTableCellVal(app.TTP->gridCtt, 3, 1), 1500);
    EXPECT_FALSE(Dimmed(app.PARAP->calcmode));
}

// Each case commits the out mode, then edits column 1 of row 5; the DIRECT modes warn for any
// group above 3, 65535 included, BINARY accepts 4 and 14 silently, and the edited value is kept in
// every case.
TEST_F(SettingsRulesTest, GroupNumberAboveThreeWarnsInTheDirectModes) {
    struct Case {
        Word outmode;
        Word group;
        bool warned;
    } const cases[] = {
        {kDirectLo, 4, true}, {kDirectHi, 65535, true}, {kDirectLo, 3, false},
        {kBinary, 4, false},  {kBinary, 14, false},
    };
    for (const Case& c : cases) {
        h.popups.shown.clear();
        Commit(p().outmode, c.outmode);
        EditCell(h.app->PGROUP->gridGroups, 1, 5, c.group);
        EXPECT_EQ(Messages(h.popups), c.warned ? QStringList{Info(kGroupsWarning)} : QStringList{})
            << c.outmode << "/" << c.group;
        EXPECT_EQ(GetTableCellVal(h.app->PGROUP->gridGroups, 1, 5), c.group);
    }
}

// RunFlag 1 stands for a running loop; an edit of any teach-table cell must reset it to 0.
TEST_F(SettingsRulesTest, EditingTheTeachTableStopsARunningLoop) {
    h.app->RunFlag = 1;
    EditCell(h.app->TTP->gridCtt, 2, 7, 1234);
    EXPECT_EQ(h.app->RunFlag, 0);
}

}  // namespace
}  // namespace varnek::apptest
