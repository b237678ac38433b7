// Teaching as the operator does it: TEACH DATA TO from the live frame with default tolerances,
// auto increment, automatic row colours and the table reset on the teach-table panel; the
// mean-value teach panel opened from there (starting the live mode), captures, undo, reset,
// means and scatter, and teaching the mean with the chosen tolerances.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <array>
#include <functional>
#include <map>
#include <tuple>

#include "AppHarness.h"
#include "app/MainPanel.h"
#include "app/acquisition/Acquisition.h"
#include "app/calibration/CalibrationPanels.h"
#include "app/display/DataPanel.h"
#include "app/display/LiveDisplay.h"
#include "app/display/SidesViewPanel.h"
#include "app/settings/SettingsPanel.h"
#include "app/settings/TeachTablePanel.h"
#include "app/tableattr/TableAttrPanel.h"
#include "app/teach/MeanTeachPanel.h"
#include "toolkit/Graph.h"
#include "toolkit/TableCells.h"
#include "toolkit/ValueRing.h"
#include "toolkit/WordSpin.h"
#include "toolkit/WordTable.h"

namespace varnek::apptest {
namespace {

using Row = std::array<Word, kCttValuesPerRow>;
using Capture = std::array<Word, MeanTeachPanel::kColumns>;

constexpr int kSafetyStopFrame = 400;  // a loop that a test forgot to stop ends here

// Runs the action given for the n-th good frame from the loop's pause (a zero timer), as an
// operator's click between two frames arrives.
class FrameScript : public LiveFrameProbe {
public:
    void FrameShown(double) override {
        ++frames;
        const auto it = actions.find(frames);
        if (it != actions.end()) QTimer::singleShot(0, it->second);
    }
    int frames = 0;
    std::map<int, std::function<void()>> actions;
};

void Click(QAbstractButton* button) {
    QTest::mouseClick(button, Qt::LeftButton);
}

// Types a number into a grid cell and presses Enter, key by key as the operator does.
void TypeCell(WordTable* grid, int column, int row, Word value) {
    grid->setFocus();
    grid->setCurrentCell(row - 1, column - 1);
    for (const QChar digit : QString::number(value))
        QTest::keyClicks(QApplication::focusWidget(), QString(digit));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCoreApplication::sendPostedEvents();  // the view commits the editor's value queued
}

Row CttRow(const App& app, int r) {
    Row row{};
    for (int k = 0; k < kCttValuesPerRow; ++k)
        row[static_cast<std::size_t>(k)] = GetTableCellVal(app.TTP->gridCtt, k + 1, r + 1);
    return row;
}

void SetCttRow(App& app, int r, const Row& row) {
    for (int k = 0; k < kCttValuesPerRow; ++k)
        SetTableCellVal(app.TTP->gridCtt, k + 1, r + 1, row[static_cast<std::size_t>(k)]);
}

Capture CaptureRow(App& app, int row) {
    Capture values{};
    for (int c = 1; c <= MeanTeachPanel::kColumns; ++c)
        values[static_cast<std::size_t>(c - 1)] = GetTableCellVal(app.TEACHP->gridTpValues, c, row);
    return values;
}

Capture MeanRow(App& app) {
    Capture values{};
    for (int c = 1; c <= MeanTeachPanel::kColumns; ++c)
        values[static_cast<std::size_t>(c - 1)] = GetTableCellVal(app.TEACHP->gridTpMean, c, 1);
    return values;
}

// The indicator colour of CTT row r as its three colour cells show it.
std::array<Rgb, 3> RowColourCells(const App& a, int r) {
    return {GetTableCellBackground(a.TTP->gridCtt, 6, r + 1),
            GetTableCellBackground(a.TAP->rowTextTable, 2, r + 1),
            GetTableCellBackground(a.PGROUP->gridGroups, 2, r + 1)};
}

Capture Captured(const LiveData& l) {
    return {l.Red, l.Green, l.Blue, l.X, l.Y, l.Int};
}

int Shown(const QLineEdit* display) {
    return display->text().toInt();
}

class TeachTest : public ::testing::Test {
protected:
    void SetUp() override {
        h.app->live.probe = &script;
        script.actions[kSafetyStopFrame] = [this] { Click(h.app->MAINP->buttonStop); };
    }

    void Activate(QWidget* window) {
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    }
    // The program against the simulated sensor on TCP, on the teach-table panel.
    void StartLive() {
        h.Start(Line::Tcp);
        ASSERT_EQ(h.app->link.LinkOk(), 1);
        Activate(h.app->MAINP.get());
        Click(h.app->MAINP->buttonTeachTable);
    }
    void StartWithoutSensor() {
        h.StartOffline();
        Activate(h.app->MAINP.get());
        Click(h.app->MAINP->buttonTeachTable);
    }
    // A frame as the live loop shows it.
    void ShowFrame(const LiveData& live) {
        h.app->link.live = live;
        UpdateLiveDisplays(*h.app);
        QCoreApplication::processEvents();  // as the loop's pause does
    }
    void At(int frame, std::function<void()> action) { script.actions[frame] = std::move(action); }
    void StopAt(int frame) {
        At(frame, [this] { Click(h.app->MAINP->buttonStop); });
    }
    // F11 where the operator's keyboard is; returns when the live mode has ended (the
    // shortcut clicks Go a moment later, and the loop runs inside that click).
    void PressF11() {
        QSignalSpy clicked(h.app->MAINP->buttonGo, &QPushButton::clicked);
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus != nullptr ? focus : h.app->MAINP.get(), Qt::Key_F11);
        ASSERT_TRUE(clicked.count() > 0 || clicked.wait(5000));
    }
    int DataRequests() const { return static_cast<int>(h.commands().count(CmdGetData)); }

    AppHarness h;
    FrameScript script;
};

// ----- Teaching one frame ------------------------------------------------------------------

TEST_F(TeachTest, TeachDataToWritesTheFrameWithDefaultTolerancesByMode) {
    StartWithoutSensor();
    App& a = *h.app;
    // The displays show X 1234, Y 2345 and INT 999; the frame decoded last holds other values:
    // the pair is taken from the displays, the intensity from the frame.
    LiveData shown;
    shown.X = 1234;
    shown.Y = 2345;
    shown.Int = 999;
    ShowFrame(shown);
    a.link.live.X = 4321;
    a.link.live.Y = 5432;
    a.link.live.Int = 3456;
    struct Case {
        Word calc, eval, pmode;
        Word col3, col4, col5;
    };
    constexpr Word kKept = 7777;  // what column 5 held before
    const Case cases[] = {
        {0, 1, kPmodeStat, 200, 3456, 200},   {0, 1, kPmodeDyn, 200, 3456, 100},
        {0, 2, kPmodeStat, 40, 3456, 200},    {0, 2, kPmodeDyn, 40, 3456, 100},
        {0, 0, kPmodeStat, 100, 3456, 100},   {0, 3, kPmodeDyn, 100, 3456, 50},
        {1, 1, kPmodeDyn, 200, 3456, 50},     {1, 2, kPmodeStat, 40, 3456, 50},
        {1, 0, kPmodeStat, 100, 3456, 50},    {2, 1, kPmodeStat, 3456, 200, kKept},
        {2, 2, kPmodeDyn, 3456, 40, kKept},   {3, 0, kPmodeDyn, 3456, 100, kKept},
        {3, 3, kPmodeStat, 3456, 100, kKept},
        {4, 1, kPmodeStat, 1, 1, kKept},  // an unknown calculation mode: the pair only
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "calc " << c.calc << " eval " << c.eval << " pmode " << c.pmode);
        a.PARAP->calcmode->SetValue(c.calc);
        a.PARAP->evalmode->SetValue(c.eval);
        a.PARAP->pmode->SetValue(c.pmode);
        Commit(a.TTP->editNo, 6);
        SetCttRow(a, 6, {1, 1, 1, 1, kKept});
        Click(a.TTP->buttonTeachDataTo);
        const Row expected = {1234, 2345, c.col3, c.col4, c.col5};
        EXPECT_EQ(CttRow(a, 6), expected);
        EXPECT_EQ(a.link.ctt.CttValues[6], expected);  // taken into the teach table at once
    }
}

TEST_F(TeachTest, AutoIncrementStopsAtTheLastRow) {
    StartWithoutSensor();
    App& a = *h.app;
    LiveData frame;
    frame.X = 11;
    ShowFrame(frame);
    struct Case {
        bool inc;
        Word no, after;
    };
    for (const Case& c : {Case{true, 13, 14}, Case{true, 14, 14}, Case{false, 5, 5}}) {
        SCOPED_TRACE(testing::Message() << "No.: " << c.no << " INC " << c.inc);
        a.TTP->radioInc->setChecked(c.inc);
        Commit(a.TTP->editNo, c.no);
        SetCttRow(a, c.no, {0, 0, 0, 0, 0});
        Click(a.TTP->buttonTeachDataTo);
        EXPECT_EQ(CttRow(a, c.no)[0], 11);
        EXPECT_EQ(a.TTP->editNo->GetValue(), c.after);
    }
}

TEST_F(TeachTest, RowTakesTheFrameColourOnlyInAutomaticIndicatorMode) {
    StartWithoutSensor();
    App& a = *h.app;
    LiveData frame;
    frame.Red = 4095;
    frame.Green = 2048;
    frame.Blue = 15;
    ShowFrame(frame);
    const Rgb frameColour = MakeColor(255, 128, 0);
    const auto cells = [&a](int r) { return RowColourCells(a, r); };
    const std::array<Rgb, 3> before = cells(4);
    const std::array<int, kRowIndicatorColours> stored = a.colourSpace.RowIndicatorColours;

    Commit(a.TAP->editSetColor, 0);  // manually
    Commit(a.TTP->editNo, 4);
    Click(a.TTP->buttonTeachDataTo);
    EXPECT_EQ(cells(4), before);
    EXPECT_EQ(a.colourSpace.RowIndicatorColours, stored);

    Commit(a.TAP->editSetColor, 1);  // automatically
    Commit(a.TTP->editNo, 4);
    Click(a.TTP->buttonTeachDataTo);
    EXPECT_EQ(cells(4), (std::array<Rgb, 3>{frameColour, frameColour, frameColour}));
    std::array<int, kRowIndicatorColours> expected = stored;
    expected[4] = frameColour;
    EXPECT_EQ(a.colourSpace.RowIndicatorColours, expected);
}

TEST_F(TeachTest, ResetSetsEveryValueToOneAndClearsTheFiguresButKeepsColoursAndGroups) {
    StartWithoutSensor();
    App& a = *h.app;
    a.PARAP->calcmode->SetValue(2);  // the side views get figures too
    Commit(a.TTP->editNo, 9);
    Click(a.TTP->buttonTeachDataTo);
    SetTableCellVal(a.PGROUP->gridGroups, 1, 3, 2);
    const Ctt inMemory = a.link.ctt;
    const std::array<int, kRowIndicatorColours> colours = a.colourSpace.RowIndicatorColours;
    const Rgb cell6 = GetTableCellBackground(a.TTP->gridCtt, 6, 1);
    DataPanel& d = *a.DATAP;
    SidesViewPanel& s = *a.P3SIDESVIEW;
    const QList<Graph*> graphs = {d.pairGraphLarge, d.pairGraphSmall, d.bandGraph,
                                  s.SideXY,         s.SideXZ,         s.SideYZ};
    for (Graph* g : graphs) ASSERT_GT(g->plotCount(), 0);

    Click(a.TTP->buttonResetTable);
    for (int r = 0; r < kCttRows; ++r) EXPECT_EQ(CttRow(a, r), (Row{1, 1, 1, 1, 1})) << "row " << r;
    EXPECT_EQ(a.TTP->editNo->GetValue(), 0);
    for (Graph* g : graphs) EXPECT_EQ(g->plotCount(), 0);
    EXPECT_EQ(a.colourSpace.RowIndicatorColours, colours);
    EXPECT_EQ(GetTableCellBackground(a.TTP->gridCtt, 6, 1), cell6);
    EXPECT_EQ(GetTableCellVal(a.PGROUP->gridGroups, 1, 3), 2);
    EXPECT_EQ(a.link.ctt, inMemory);  // the grid is taken with the next teach or Go
}

TEST_F(TeachTest, TypedRowNumberRedrawsTheIntensityBandOfThatRow) {
    StartWithoutSensor();
    App& a = *h.app;
    SetCttRow(a, 3, {0, 0, 0, 2000, 100});
    WordSpin* no = a.TTP->editNo;
    no->setFocus();
    no->selectAll();
    QTest::keyClicks(no, QStringLiteral("3"));
    QTest::keyClick(no, Qt::Key_Return);
    const Graph* band = a.DATAP->bandGraph;
    ASSERT_EQ(band->plotCount(), 1);
    EXPECT_EQ(band->plotBounds(band->plotHandles().first()),
              QRectF(QPointF(1900, 0), QPointF(2100, 100)));
}

TEST_F(TeachTest, TeachDuringLiveModeTakesTheLastFrameAndTheLoopRunsOn) {
    StartLive();
    App& a = *h.app;
    h.model.setNoise(30);  // every frame differs
    Commit(a.TAP->editSetColor, 1);
    Commit(a.TTP->editNo, 0);
    LiveData taught;
    Rgb colour = 0;
    At(3, [&] {
        taught = a.link.live;
        colour = a.live.CurrentColour;
        Click(a.TTP->buttonTeachDataTo);
    });
    StopAt(6);
    h.model.clearReceived();
    PressF11();
    EXPECT_EQ(script.frames, 6);
    EXPECT_EQ(DataRequests(), 6);
    const Row row = CttRow(a, 0);
    EXPECT_EQ(row[0], taught.X);
    EXPECT_EQ(row[1], taught.Y);
    EXPECT_EQ(row[3], taught.Int);
    const LiveData& last = a.link.live;  // later frames did not go into the row
    EXPECT_NE(std::tuple(last.X, last.Y, last.Int), std::tuple(taught.X, taught.Y, taught.Int));
    EXPECT_EQ(a.colourSpace.RowIndicatorColours[0], colour);
}

// ----- Help -----------------------------------------------------------------------------------

TEST_F(TeachTest, RightClickShowsTheHelpOfEveryTeachControl) {
    StartWithoutSensor();
    App& a = *h.app;
    MeanTeachPanel& p = *a.TEACHP;
    p.show();
    const std::pair<QWidget*, const char*> help[] = {
        {a.TTP->buttonTeachDataTo,
         " Current measured values (X,Y,INT respectively s,i,M) are assigned to the \n COLOR TEACH TABLE row selected in the No.: function field."},
        {a.TTP->buttonResetTable, " Reset the COLOR TEACH TABLE. \n All cells are set to 1."},
        {a.TTP->editNo,
         " Select the current number of a row in the COLOR TEACH TABLE for TEACH DATA TO."},
        {a.TTP->radioInc, " Auto increment of Edit Field No.:"},
        {a.TTP->buttonTeachMeanVal, " Opens a panel to teach a mean value. "},
        {p.buttonTpCapture,
         " Get frame of R,G,B,X,Y,INT \n respectively R,G,B,s,i,M \n and assign to table. "},
        {p.buttonTpUndo, " Remove the last frame from table. "},
        {p.buttonTpResetTable, " Set all table cell to 0."},
        {p.buttonTpTeachToTable,
         " Mean values are assigned to the \n COLOR TEACH TABLE row selected \n in the ROW No.: function field."},
        {p.buttonTpClose, " Close PANEL and return to MAIN PANEL. "},
        {p.gridTpValues->viewport(), " Table to list the captured values. "},
        {p.gridTpMean->viewport(), " Table to list the mean values. "},
        {p.dispTpCounter, " Displays the amount of captured frames. "},
        {p.dispTpMaxDeltaXY, " Displays the maximum (X/Y) to (Xmean/Ymean) distance. Dito (s/i)."},
        {p.dispTpMaxDeltaInt, " Displays the maximum INT to INTmean distance. Dito M."},
        {p.editTpTeachCtoWith,
         " Select which CTO should be transferred  to COLOR TEACH TABLE. \n VALUE CTO will be assigned to CTO in CTT. \n MAX DELTA (X/Y) will be assigned to CTO in CTT. \n MAX DELTA (X/Y) + VALUE CTO will be assigned to CTO in CTT. \n NO CHANGE of CTO in CTT. \n Dito siTO."},
        {p.editTpTeachItoWith,
         " Select which ITO should be transferred to COLOR TEACH TABLE. \n VALUE ITO will be assigned to ITO in CTT. \n MAX DELTA INT will be assigned to ITO in CTT. \n MAX DELTA INT + VALUE ITO will be assigned to ITO in CTT. \n NO CHANGE of ITO in CTT. \n Dito M."},
        {p.editTpValueCto, " Select CTO respectively siTO. "},
        {p.editTpValueIto, " Select ITO respectively MTO. "},
        {p.editTpRowNo, " Select row in COLOR TEACH TABLE."},
    };
    for (const auto& [control, text] : help) {
        h.popups.shown.clear();
        QTest::mouseClick(control, Qt::RightButton);
        ASSERT_EQ(h.popups.messages().size(), 1) << text;
        EXPECT_EQ(h.popups.messages()[0].title, QStringLiteral("INFO!"));
        EXPECT_EQ(h.popups.messages()[0].text, QString::fromLatin1(text));
    }
    EXPECT_EQ(a.RunFlag, 0);  // help starts nothing
}

// ----- The mean-value teach panel ---------------------------------------------------------

TEST_F(TeachTest, MeanTeachLabelsFollowTheModes) {
    StartWithoutSensor();
    App& a = *h.app;
    MeanTeachPanel& p = *a.TEACHP;
    struct Case {
        Word calc, eval;
        const char* heads[3];
        const char* dXY;
        const char* valueCto;
        const char* teachCto;
        const char* ctoItems[3];
        bool intensitySide;
        const char* dInt = nullptr;  // the intensity side, shown in the 2-D modes only
        const char* valueIto = nullptr;
        const char* teachIto = nullptr;
        const char* itoItems[3] = {};
    };
    const Case cases[] = {
        {0,
         2,
         {"X", "Y", "INT"},
         "d (X/Y)",
         "VALUE CTO",
         "TEACH CTO WITH",
         {"VALUE CTO", "d (X/Y)", "d (X/Y)+VALUE CTO"},
         true,
         "d INT",
         "VALUE ITO",
         "TEACH ITO WITH",
         {"VALUE ITO", "d INT", "d INT+VALUE ITO"}},
        {1,
         0,
         {"s", "i", "M"},
         "d (s/i)",
         "VALUE siTO",
         "TEACH siTO WITH",
         {"VALUE siTO", "d (s/i)", "d (s/i)+VALUE siTO"},
         true,
         "d M",
         "VALUE MTO",
         "TEACH MTO WITH",
         {"VALUE MTO", "d M", "d M+VALUE MTO"}},
        {2,
         1,
         {"X", "Y", "INT"},
         "d (X/Y/INT)",
         "VALUE TOL",
         "TEACH TOL WITH",
         {"VALUE TOL", "d (X/Y/INT)", "d (X/Y/INT)+VALUE TOL"},
         false},
        {3,
         2,
         {"s", "i", "M"},
         "d (s/i/INT)",
         "VALUE TOL",
         "TEACH TOL WITH",
         {"VALUE TOL", "d (s/i/INT)", "d (s/i/INT)+VALUE TOL"},
         false},
    };
    const QList<QWidget*> intensitySide = {p.labelMaxDeltaInt,  p.dispTpMaxDeltaInt,
                                           p.labelValueIto,     p.editTpValueIto,
                                           p.labelTeachItoWith, p.editTpTeachItoWith};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "calc " << c.calc << " eval " << c.eval);
        a.PARAP->calcmode->SetValue(c.calc);
        Commit(a.PARAP->evalmode, c.eval);  // the evaluation rule reads the calculation mode too
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(ShownTitle(p.gridTpValues, 4 + i), QLatin1String(c.heads[i]));
            EXPECT_EQ(ShownTitle(p.gridTpMean, 4 + i), QLatin1String(c.heads[i]));
            EXPECT_EQ(p.editTpTeachCtoWith->ItemText(i), QLatin1String(c.ctoItems[i]));
        }
        EXPECT_EQ(p.labelMaxDeltaXY->text(), QLatin1String(c.dXY));
        EXPECT_EQ(p.labelValueCto->text(), QLatin1String(c.valueCto));
        EXPECT_EQ(p.labelTeachCtoWith->text(), QLatin1String(c.teachCto));
        EXPECT_EQ(Dimmed(p.editTpTeachCtoWith), c.eval == 2);
        EXPECT_EQ(Dimmed(p.editTpValueCto), c.eval == 2);
        for (QWidget* w : intensitySide)
            EXPECT_EQ(w->isVisibleTo(&p), c.intensitySide) << w->metaObject()->className();
        if (!c.intensitySide) continue;
        EXPECT_EQ(p.labelMaxDeltaInt->text(), QLatin1String(c.dInt));
        EXPECT_EQ(p.labelValueIto->text(), QLatin1String(c.valueIto));
        EXPECT_EQ(p.labelTeachItoWith->text(), QLatin1String(c.teachIto));
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(p.editTpTeachItoWith->ItemText(i), QLatin1String(c.itoItems[i]));
    }
}

// A Get from the sensor and a parameter file loaded bring modes of their own: the panel
// follows them as it follows the settings panel.
TEST_F(TeachTest, MeanTeachLabelsFollowGetAndLoad) {
    StartLive();
    App& a = *h.app;
    MeanTeachPanel& p = *a.TEACHP;
    struct Case {
        bool load;  // a parameter file (FILE), else the sensor's RAM
        Word calc, eval;
        const char* dXY;
        const char* teachCto;
        bool intensitySide;
    } const cases[] = {
        {false, 3, 2, "d (s/i/INT)", "TEACH TOL WITH", false},
        {true, 1, 1, "d (s/i)", "TEACH siTO WITH", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.load ? "Load" : "Get");
        sim::ParameterSet set = sim::ParameterSet::factoryDefaults();
        set[sim::Setting::Calcmode] = c.calc;
        set[sim::Setting::Evalmode] = c.eval;
        if (c.load) {
            h.writeFile("Parameter.ini", ParameterFileBytes(set));
            h.popups.fileAnswers.append({1, h.path("Parameter.ini")});
        } else {
            h.model.setRam(set);
        }
        PickTransferTarget(a, c.load ? TargetFile : TargetRam);
        Click(a.MAINP->buttonGet);
        ASSERT_EQ(a.PARAP->calcmode->GetValue(), c.calc);
        EXPECT_EQ(p.labelMaxDeltaXY->text(), QLatin1String(c.dXY));
        EXPECT_EQ(p.labelTeachCtoWith->text(), QLatin1String(c.teachCto));
        EXPECT_EQ(ShownTitle(p.gridTpValues, 6), QLatin1String(c.calc % 2 == 1 ? "M" : "INT"));
        EXPECT_EQ(Dimmed(p.editTpTeachCtoWith), c.eval == 2);
        EXPECT_EQ(p.editTpTeachItoWith->isVisibleTo(&p), c.intensitySide);
    }
    EXPECT_TRUE(h.popups.messages().isEmpty());
}

// The panel is made when it is first used, not at start: it then shows the modes chosen
// before, as one made at start and relabelled since would, whether the operator opens it or
// another part of the program (a window list) reaches it first.
TEST_F(TeachTest, PanelMadeOnFirstUseShowsTheModesChosenBefore) {
    StartWithoutSensor();
    App& a = *h.app;
    Commit(a.PARAP->calcmode, 1);
    Commit(a.PARAP->evalmode, 2);
    ASSERT_FALSE(a.TEACHP.made());
    MeanTeachPanel& p = *a.TEACHP;
    EXPECT_EQ(ShownTitle(p.gridTpValues, 4), QStringLiteral("s"));
    EXPECT_EQ(p.labelMaxDeltaXY->text(), QStringLiteral("d (s/i)"));
    EXPECT_EQ(p.labelTeachItoWith->text(), QStringLiteral("TEACH MTO WITH"));
    EXPECT_TRUE(Dimmed(p.editTpTeachCtoWith));  // MIN DIST
}

TEST_F(TeachTest, PanelMadeOnFirstOpeningShowsTheModesChosenBefore) {
    StartLive();
    App& a = *h.app;
    EXPECT_FALSE(a.TEACHP.made());
    Commit(a.PARAP->calcmode, 3);
    Commit(a.PARAP->evalmode, 2);
    EXPECT_FALSE(a.TEACHP.made());
    bool shown = false;
    At(2, [&] { shown = a.TEACHP.made() && a.TEACHP->isVisible(); });
    StopAt(3);
    Click(a.TTP->buttonTeachMeanVal);  // returns when the live mode ends

    EXPECT_TRUE(shown);
    MeanTeachPanel& p = *a.TEACHP;
    EXPECT_EQ(ShownTitle(p.gridTpValues, 4), QStringLiteral("s"));
    EXPECT_EQ(ShownTitle(p.gridTpMean, 6), QStringLiteral("M"));
    EXPECT_EQ(p.labelMaxDeltaXY->text(), QStringLiteral("d (s/i/INT)"));
    EXPECT_EQ(p.labelTeachCtoWith->text(), QStringLiteral("TEACH TOL WITH"));
    EXPECT_TRUE(Dimmed(p.editTpTeachCtoWith));  // MIN DIST
    EXPECT_FALSE(p.editTpTeachItoWith->isVisibleTo(&p));
    EXPECT_EQ(a.link.settings[Evalmode], 2);
}

TEST_F(TeachTest, OpeningStartsTheLiveModeAndCapturesTakeTheLastFrame) {
    StartLive();
    App& a = *h.app;
    MeanTeachPanel& p = *a.TEACHP;
    h.model.setNoise(0);
    h.model.setObjectColour({2000, 1500, 800});
    Commit(a.PARAP->calcmode, 2);  // the calculation-mode change relabels the panel as well
    EXPECT_EQ(p.labelTeachCtoWith->text(), QStringLiteral("TEACH TOL WITH"));
    Capture first{}, second{};
    bool shownWhileRunning = false;
    bool goDimmed = false;
    At(2, [&] {
        shownWhileRunning = p.isVisible();
        goDimmed = Dimmed(a.MAINP->buttonGo);
        Click(p.buttonTpCapture);
        first = Captured(a.link.live);
        h.model.setObjectColour({1000, 3000, 600});
    });
    At(4, [&] {
        Click(p.buttonTpCapture);
        second = Captured(a.link.live);
    });
    At(5, [&] { Click(p.buttonTpClose); });
    StopAt(8);
    h.model.clearReceived();
    Click(a.TTP->buttonTeachMeanVal);  // returns when the live mode ends

    EXPECT_TRUE(shownWhileRunning);
    EXPECT_TRUE(goDimmed);
    EXPECT_FALSE(Dimmed(a.MAINP->buttonGo));
    EXPECT_FALSE(p.isVisible());
    EXPECT_EQ(DataRequests(), 8);  // closing the panel did not stop the loop
    EXPECT_NE(first, second);
    EXPECT_EQ(Shown(p.dispTpCounter), 2);
    EXPECT_EQ(CaptureRow(a, 1), first);
    EXPECT_EQ(CaptureRow(a, 2), second);
    EXPECT_EQ(CaptureRow(a, 3), Capture{});
    Capture mean{};
    for (std::size_t c = 0; c < mean.size(); ++c)
        mean[c] = static_cast<Word>((first[c] + second[c]) / 2);
    EXPECT_EQ(MeanRow(a), mean);
    EXPECT_EQ(p.meanValues, mean);
}

TEST_F(TeachTest, OpeningWhileTheLiveModeRunsStartsNoSecondLoop) {
    StartLive();
    App& a = *h.app;
    bool returned = false;
    bool returnedBeforeNextFrame = false;
    At(2, [&] {
        Click(a.TTP->buttonTeachMeanVal);
        returned = true;
    });
    At(3, [&] { returnedBeforeNextFrame = returned; });
    StopAt(5);
    h.model.clearReceived();
    PressF11();
    EXPECT_TRUE(returnedBeforeNextFrame);
    EXPECT_TRUE(a.TEACHP->isVisible());
    EXPECT_EQ(DataRequests(), 5);
    EXPECT_FALSE(Dimmed(a.MAINP->buttonGo));
}

// TEACH MEAN VALUE clicked while another operation exchanges frames opens the panel and
// starts no loop of its own: the operation keeps its frames, its result and its busy state.
class TeachDuringAnOperation {
public:
    // Clicks the teach-table button, then TEACH MEAN VALUE, from the pause after the sensor
    // has received the `nth` frame with `command`; from then on, notes whether the busy state
    // still dims Go at every frame.
    TeachDuringAnOperation(AppHarness& h, Word command, int nth) : h_(h) {
        QObject::connect(h.tcp.get(), &sim::SensorEndpoint::frameReceived, h.app.get(),
                         [this, command, nth](const QByteArray& bytes) {
                             if (clicked) goStayedDimmed = goStayedDimmed && Dimmed(h_.app->MAINP->buttonGo);
                             if (sim::wordAt(bytes, 1) != command || ++seen_ != nth) return;
                             QTimer::singleShot(0, [this] {
                                 Click(h_.app->MAINP->buttonTeachTable);
                                 Click(h_.app->TTP->buttonTeachMeanVal);
                                 clicked = true;
                                 panelShown = h_.app->TEACHP->isVisible();
                             });
                         });
    }
    bool clicked = false;
    bool panelShown = false;
    bool goStayedDimmed = true;

private:
    AppHarness& h_;
    int seen_ = 0;
};

TEST_F(TeachTest, OpeningDuringASendStartsNoLoopInsideIt) {
    StartLive();
    App& a = *h.app;
    Click(a.MAINP->buttonSend);  // what the panels hold, as the sensor stores it
    const sim::ParameterSet sent = h.model.ram();
    h.model.setRam(DistinctParameters());
    h.model.clearReceived();
    h.statusShown.clear();
    TeachDuringAnOperation teach(h, CmdSendRow, 5);

    Click(a.MAINP->buttonSend);

    EXPECT_TRUE(teach.clicked);
    EXPECT_TRUE(teach.panelShown);
    EXPECT_TRUE(teach.goStayedDimmed);
    EXPECT_EQ(h.commands(), QList<Word>{CmdSendHeader} + Repeat(CmdSendRow, kCttRows));
    EXPECT_EQ(h.model.ram(), sent);
    EXPECT_EQ(a.link.LinkOk(), 1);
    for (const StatusShown& status : h.statusShown) EXPECT_NE(status.text, QStringLiteral("TIMEOUT"));
    EXPECT_EQ(script.frames, 0);
    EXPECT_FALSE(Dimmed(a.MAINP->buttonGo));
}

TEST_F(TeachTest, OpeningDuringTheWhiteLightAveragingStartsNoLoopInsideIt) {
    StartLive();
    App& a = *h.app;
    a.CALIBP1->pauses = {0, 0, 0};
    h.model.setObjectRaw({1000, 1100, 900});
    Click(a.MAINP->buttonCalibrate);
    h.model.clearReceived();
    TeachDuringAnOperation teach(h, CmdGetData, 10);
    StopAt(1);  // the live mode that follows the calculation
    h.popups.confirmAnswers = {1, 1};

    Click(a.CALIBP1->buttonCalcCF);

    EXPECT_TRUE(teach.clicked);
    EXPECT_TRUE(teach.panelShown);
    EXPECT_TRUE(teach.goStayedDimmed);
    const QList<Word> table = QList<Word>{CmdTableStart} + Repeat(CmdTableWrite, 19);
    EXPECT_EQ(h.commands(),
              Repeat(CmdGetData, 100) + QList<Word>{CmdSendCF} + table + QList<Word>{CmdGetData});
    const sim::Rgb factors{1024, 930, 1137};
    EXPECT_EQ(h.model.calibrationFactors(), factors);
    EXPECT_EQ(script.frames, 1);
    EXPECT_FALSE(Dimmed(a.MAINP->buttonGo));
}

TEST_F(TeachTest, HundredCapturesAtMostAndUndoTakesBackTheLast) {
    StartLive();
    App& a = *h.app;
    MeanTeachPanel& p = *a.TEACHP;
    h.model.setNoise(0);
    h.model.setObjectColour({2000, 1500, 800});
    Capture first{}, last{};
    At(1, [&] {
        for (int i = 0; i < MeanTeachPanel::kCaptureRows; ++i) Click(p.buttonTpCapture);
        first = Captured(a.link.live);
        h.model.setObjectColour({1000, 3000, 600});
    });
    QPoint activeAfter101{};
    At(2, [&] {
        Click(p.buttonTpCapture);  // the 101st
        last = Captured(a.link.live);
        activeAfter101 = GetActiveTableCell(p.gridTpValues);
        Click(a.MAINP->buttonStop);
    });
    Click(a.TTP->buttonTeachMeanVal);
    ASSERT_NE(first, last);
    EXPECT_EQ(Shown(p.dispTpCounter), 100);
    EXPECT_EQ(activeAfter101, QPoint(1, 100));
    EXPECT_EQ(CaptureRow(a, 99), first);
    EXPECT_EQ(CaptureRow(a, 100), last);
    Capture mean{};
    for (std::size_t c = 0; c < mean.size(); ++c)
        mean[c] = static_cast<Word>((99 * first[c] + last[c]) / 100);
    EXPECT_EQ(MeanRow(a), mean);

    // Undo, reset and the active row, without the live mode: captures take the frame decoded last.
    struct Step {
        int captures;  // before the undo, after a reset
        int counter;   // after the undo
        int activeRow;
    };
    for (const Step& s : {Step{100, 99, 94}, Step{10, 9, 4}, Step{3, 2, 1}, Step{0, 0, 1}}) {
        SCOPED_TRACE(testing::Message() << s.captures << " captures");
        Click(p.buttonTpResetTable);
        EXPECT_EQ(ButtonColour(p.buttonTpResetTable), kLightGrey);
        EXPECT_EQ(Shown(p.dispTpCounter), 0);
        EXPECT_EQ(CaptureRow(a, 100), Capture{});
        for (int i = 0; i < s.captures; ++i) Click(p.buttonTpCapture);
        if (s.captures > 0) {
            EXPECT_EQ(GetActiveTableCell(p.gridTpValues), QPoint(1, s.captures));  // the new row
        }
        if (s.captures == 0) SetTableCellVal(p.gridTpValues, 3, 1, 99);  // something typed in row 1
        Click(p.buttonTpUndo);
        EXPECT_EQ(Shown(p.dispTpCounter), s.counter);
        EXPECT_EQ(CaptureRow(a, s.counter + 1), Capture{});
        if (s.counter > 0) {
            EXPECT_EQ(CaptureRow(a, s.counter), last);
        }
        EXPECT_EQ(GetActiveTableCell(p.gridTpValues), QPoint(1, s.activeRow));
        EXPECT_EQ(MeanRow(a), s.counter > 0 ? last : Capture{});
    }
}

// Two captured rows with typed X, Y and INT: truncated means, largest distances, and the
// 32-bit squares of far outliers.
TEST_F(TeachTest, TypedValuesGiveTruncatedMeansAndDistances) {
    StartWithoutSensor();
    App& a = *h.app;
    MeanTeachPanel& p = *a.TEACHP;
    Activate(&p);
    struct Case {
        Word calc;
        std::array<Word, 3> row1, row2;  // X, Y, INT
        std::array<Word, 3> mean;
        int maxColour, maxIntensity;
    };
    const Case cases[] = {
        {0, {100, 500, 100}, {103, 500, 101}, {101, 500, 100}, 2, 1},
        {2, {100, 100, 100}, {102, 102, 102}, {101, 101, 101}, 1, 1},  // the root of 3
        {0, {0, 0, 0}, {65535, 65535, 65535}, {32767, 32767, 32767}, 46339, 32768},
        {2, {0, 0, 0}, {65535, 65535, 65535}, {32767, 32767, 32767}, 0, 32768},  // both squares
                                                                                 // wrap
        // Rows that differ only in INT: the intensity is part of the distance in the 3-D modes.
        {0, {100, 500, 100}, {100, 500, 110}, {100, 500, 105}, 0, 5},
        {1, {100, 500, 100}, {100, 500, 110}, {100, 500, 105}, 0, 5},
        {2, {100, 500, 100}, {100, 500, 110}, {100, 500, 105}, 5, 5},
        {3, {100, 500, 100}, {100, 500, 110}, {100, 500, 105}, 5, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "calc " << c.calc << " X " << c.row1[0] << "/" << c.row2[0]);
        a.PARAP->calcmode->SetValue(c.calc);
        Click(p.buttonTpResetTable);
        Click(p.buttonTpCapture);
        Click(p.buttonTpCapture);
        for (int k = 0; k < 3; ++k) {
            TypeCell(p.gridTpValues, 4 + k, 1, c.row1[static_cast<std::size_t>(k)]);
            TypeCell(p.gridTpValues, 4 + k, 2, c.row2[static_cast<std::size_t>(k)]);
        }
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(GetTableCellVal(p.gridTpMean, 4 + k, 1), c.mean[static_cast<std::size_t>(k)]);
        EXPECT_EQ(Shown(p.dispTpMaxDeltaXY), c.maxColour);
        EXPECT_EQ(Shown(p.dispTpMaxDeltaInt), c.maxIntensity);
    }
    // With nothing captured a typed value counts for nothing.
    Click(p.buttonTpResetTable);
    TypeCell(p.gridTpValues, 4, 1, 500);
    EXPECT_EQ(MeanRow(a), Capture{});
    EXPECT_EQ(Shown(p.dispTpMaxDeltaXY), 0);
}

TEST_F(TeachTest, MeanIsTaughtWithTheChosenTolerances) {
    StartWithoutSensor();
    App& a = *h.app;
    MeanTeachPanel& p = *a.TEACHP;
    Activate(&p);
    // In automatic indicator mode, with a frame of another colour than row 8's: a mean teach
    // colours no row.
    Commit(a.TAP->editSetColor, 1);
    LiveData frame;
    frame.Red = 4095;
    frame.Green = 2048;
    frame.Blue = 15;
    ShowFrame(frame);
    const std::array<Rgb, 3> colourCells = RowColourCells(a, 8);
    const std::array<int, kRowIndicatorColours> colours = a.colourSpace.RowIndicatorColours;
    ASSERT_NE(colourCells[0], a.live.CurrentColour);
    // Means X 101, Y 500, INT 100; largest distances 2 (also with the intensity) and 1.
    Click(p.buttonTpCapture);
    Click(p.buttonTpCapture);
    const Word rows[2][3] = {{100, 500, 100}, {103, 500, 101}};
    for (int r = 0; r < 2; ++r)
        for (int k = 0; k < 3; ++k) TypeCell(p.gridTpValues, 4 + k, r + 1, rows[r][k]);
    ASSERT_EQ(Shown(p.dispTpMaxDeltaXY), 2);
    ASSERT_EQ(Shown(p.dispTpMaxDeltaInt), 1);

    using W = MeanTeachPanel::TeachWith;
    struct Case {
        Word calc, eval;
        W cto;
        Word valueCto;
        W ito;
        Word valueIto;
        Row expected;  // from the row [11, 12, 13, 14, 15]
    };
    const Case cases[] = {
        {0, 1, W::WithSum, 10, W::WithValue, 77, {101, 500, 12, 100, 77}},
        {0, 1, W::WithSum, 65535, W::WithSum, 65535, {101, 500, 1, 100, 0}},      // modulo 65536
        {0, 2, W::WithValue, 10, W::WithMaxDistance, 0, {101, 500, 40, 100, 1}},  // MIN DIST: 40
        {1, 0, W::WithNoChange, 10, W::WithNoChange, 0, {101, 500, 13, 100, 15}},
        {2, 0, W::WithMaxDistance, 10, W::WithValue, 77, {101, 500, 100, 2, 15}},
        {2, 1, W::WithNoChange, 10, W::WithValue, 77, {101, 500, 100, 14, 15}},
        {3, 2, W::WithNoChange, 10, W::WithValue, 77, {101, 500, 100, 40, 15}},
        {4, 1, W::WithValue, 10, W::WithValue, 77, {101, 500, 13, 14, 15}},  // the pair only
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "calc " << c.calc << " eval " << c.eval << " CTO with " << c.cto);
        a.PARAP->calcmode->SetValue(c.calc);
        a.PARAP->evalmode->SetValue(c.eval);
        Commit(p.editTpTeachCtoWith, c.cto);
        Commit(p.editTpValueCto, c.valueCto);
        Commit(p.editTpTeachItoWith, c.ito);
        Commit(p.editTpValueIto, c.valueIto);
        Commit(p.editTpRowNo, 8);
        SetCttRow(a, 8, {11, 12, 13, 14, 15});
        Click(p.buttonTpTeachToTable);
        EXPECT_EQ(CttRow(a, 8), c.expected);
        EXPECT_EQ(a.link.ctt.CttValues[8], c.expected);
        EXPECT_EQ(p.editTpRowNo->GetValue(), 8);  // does not advance
        EXPECT_EQ(RowColourCells(a, 8), colourCells);
        EXPECT_EQ(a.colourSpace.RowIndicatorColours, colours);
    }
}

// Not a test of behaviour: the picture of the panel for the README. Runs only when
// VARNEK_SCREENSHOT_DIR names a directory, best on an X server so that fonts render:
//   VARNEK_SCREENSHOT_DIR=docs QT_QPA_PLATFORM=xcb xvfb-run -a build/.../test_app
//     --gtest_filter=TeachTest.MeanTeachPanelPicture
TEST_F(TeachTest, MeanTeachPanelPicture) {
    const QString dir = qEnvironmentVariable("VARNEK_SCREENSHOT_DIR");
    if (dir.isEmpty()) GTEST_SKIP() << "VARNEK_SCREENSHOT_DIR not set";
    StartLive();
    App& a = *h.app;
    MeanTeachPanel& p = *a.TEACHP;
    h.model.setNoise(6);
    Commit(p.editTpTeachCtoWith, MeanTeachPanel::WithSum);
    Commit(p.editTpValueCto, 10);
    Commit(p.editTpTeachItoWith, MeanTeachPanel::WithSum);
    Commit(p.editTpValueIto, 20);
    Commit(p.editTpRowNo, 3);
    for (int i = 1; i <= 12; ++i) At(2 * i, [&] { Click(p.buttonTpCapture); });
    bool saved = false;
    At(26, [&] {
        QCoreApplication::sendPostedEvents();
        saved = p.grab().save(QDir(dir).filePath(QStringLiteral("mean-teach.png")), "PNG");
        Click(a.MAINP->buttonStop);
    });
    Click(a.TTP->buttonTeachMeanVal);
    EXPECT_TRUE(saved);
}

}  // namespace
}  // namespace varnek::apptest
