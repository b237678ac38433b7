/*
 * Builds the table attributes panel and holds the functions behind it. A row's indicator colour is
 * stored in app.colourSpace.RowIndicatorColours. SetRowIndicatorColour copies it to one cell in
 * each of three grids, ColourRowIndicators repaints every row from that array, and
 * RedrawRowColourFigures redraws the graphs that already show figures. ConnectTableAttrCallbacks
 * wires the controls: the three selectors only reapply the indicator mode, while each button first
 * commits a pending edit, then assigns a colour or saves or loads attributes. It dereferences
 * app.TAP, app.TTP, app.PGROUP and app.DATAP, so these panels must exist before it runs.
 */
#include "app/tableattr/TableAttrPanel.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>

#include "app/App.h"
#include "app/display/ColourSpaceGraphs.h"
#include "app/display/DataPanel.h"
#include "app/display/SidesViewPanel.h"
#include "app/settings/TeachTablePanel.h"
#include "app/tableattr/ColourSelector.h"
#include "app/tableattr/TableAttributeFile.h"
#include "core/ParameterImage.h"
#include "toolkit/Buddy.h"
#include "toolkit/Graph.h"
#include "toolkit/PendingEdit.h"
#include "toolkit/TableCells.h"
#include "toolkit/ValueRing.h"
#include "toolkit/WordSpin.h"
#include "toolkit/WordTable.h"

namespace varnek {
namespace {

// The attribute record and the teach table must agree in colour count and row count, so each
// record row lines up with a teach-table row.
static_assert(kRowIndicatorColours == kAttributeColours);
static_assert(kCttRows == kAttributeRows);

// Rows here are 20 pixels high, against 22 in the teach and group tables.
constexpr int kRowHeight = 20;

QPushButton* Button(QWidget* parent, const char* text) {
    auto* b = new QPushButton(QString::fromLatin1(text), parent);
    SetButtonColor(b, kLightGrey);
    return b;
}

// This panel's help pop-ups are titled "Info".
void Help(App& app, QWidget* control, const char* text) {
    app.help.add(control, QStringLiteral("Info"), QString::fromLatin1(text));
}

}  // namespace

TableAttrPanel::TableAttrPanel(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("TAP"));
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(6, 6, 6, 6);
    grid->setSpacing(4);
    grid->addWidget(new QLabel(QStringLiteral("<b>TABLE ATTRIBUTES</b>"), this), 0, 0, 1, 4);

    rowTextTable = new WordTable(kCttRows, 2, this);
    rowTextTable->SetColumnKind(1, WordTable::ColumnKind::Text, kRowTextMax);
    rowTextTable->SetColumnKind(2, WordTable::ColumnKind::Colour);
    for (int row = 1; row <= kCttRows; ++row)
        SetTableCellText(rowTextTable, 1, row, QString());  // not "0"
    QStringList labels;
    for (int r = 0; r < kCttRows; ++r) labels << QString::number(r);
    rowTextTable->setVerticalHeaderLabels(labels);
    SetTableColumnTitle(rowTextTable, 1, QStringLiteral("ROW SPECIFICATION"));
    SetTableColumnTitle(rowTextTable, 2, QString());
    rowTextTable->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    rowTextTable->setColumnWidth(1, 24);
    rowTextTable->verticalHeader()->setDefaultSectionSize(kRowHeight);
    rowTextTable->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    rowTextTable->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    rowTextTable->setMinimumHeight(kRowHeight * kCttRows + 26);
    rowTextTable->setAccessibleName(QStringLiteral("ROW SPECIFICATION"));
    grid->addWidget(rowTextTable, 1, 0, 1, 4);

    editSetColor = new ValueRing(this);
    editSetColor->AddItem(QStringLiteral("Manually"), kIndicatorManual);
    editSetColor->AddItem(QStringLiteral("Automatically"), kIndicatorAutomatic);
    grid->addWidget(Buddy(new QLabel(QStringLiteral("INDICATOR COLORS"), this), editSetColor), 2, 0,
                    1, 2);
    grid->addWidget(editSetColor, 2, 2, 1, 2);

    editRow = new WordSpin(this);
    // The row is 0-based as labelled; SetRowIndicatorColour adds 1 for the cell helpers.
    editRow->SetOperatorRange(0, kCttRows - 1);
    editColorNumericRow = new ColourSelector(this);
    grid->addWidget(Buddy(new QLabel(QStringLiteral("ROW"), this), editRow), 3, 0);
    grid->addWidget(editRow, 3, 1);
    grid->addWidget(Buddy(new QLabel(QStringLiteral("COLOR"), this), editColorNumericRow), 3, 2);
    grid->addWidget(editColorNumericRow, 3, 3);
    buttonSetRowColor = Button(this, "ASSIGN COLOR TO ROW");
    grid->addWidget(buttonSetRowColor, 4, 0, 1, 4);

    auto* files = new QHBoxLayout;
    buttonSaveArray = Button(this, "SAVE");
    buttonGetArray = Button(this, "LOAD");
    buttonSetStartupArray = Button(this, "SET STARTUP");
    for (QPushButton* b : {buttonSaveArray, buttonGetArray, buttonSetStartupArray})
        files->addWidget(b);
    grid->addLayout(files, 5, 0, 1, 4);
    grid->setColumnStretch(3, 1);
    grid->setRowStretch(6, 1);
}

bool AutomaticIndicatorColours(App& app) {
    return app.TAP->editSetColor->GetValue() == kIndicatorAutomatic;
}

void SetRowIndicatorColour(App& app, int row, Rgb colour) {
    // A row out of range returns before any cell or array entry is touched, so the index into
    // RowIndicatorColours stays in bounds.
    if (row < 0 || row >= kCttRows) return;
    SetTableCellBackground(app.TTP->gridCtt, 6, row + 1, colour);
    SetTableCellBackground(app.TAP->rowTextTable, 2, row + 1, colour);
    SetTableCellBackground(app.PGROUP->gridGroups, 2, row + 1, colour);
    // The array is written after the cells; ColourRowIndicators passes each entry back unchanged,
    // so there only the cells change.
    app.colourSpace.RowIndicatorColours[static_cast<std::size_t>(row)] = colour;
}

void ColourRowIndicators(App& app) {
    for (int r = 0; r < kCttRows; ++r)
        SetRowIndicatorColour(app, r, app.colourSpace.RowIndicatorColours[static_cast<std::size_t>(r)]);
}

void RedrawRowColourFigures(App& app) {
    DataPanel& d = *app.DATAP;
    SidesViewPanel& sides = *app.P3SIDESVIEW;
    bool shown = false;
    // If none of the small pair graph and the three side views holds a plot, nothing has been
    // drawn, and returning keeps those graphs empty.
    for (Graph* g : {d.pairGraphSmall, sides.SideXY, sides.SideXZ, sides.SideYZ})
        shown = shown || g->plotCount() > 0;
    if (!shown) return;
    // The large pair graph holds the rows' circles only after SHOW ALL; otherwise at most the
    // boundary line.
    bool allShownLarge = false;
    // Any single arc in the large pair graph counts as SHOW ALL. The flag is taken before
    // DrawTeachTableGraphs, so it reflects what was shown before the redraw.
    for (int h : d.pairGraphLarge->plotHandles())
        allShownLarge = allShownLarge || d.pairGraphLarge->plotKind(h) == Graph::PlotKind::Arc;
    DrawTeachTableGraphs(app);
    if (!allShownLarge) return;
    // Calculation modes 0 and 1 count as two-dimensional and use each row's value at index 2,
    // other modes the one at index 3; for a row {100, 200, 12, 30}, mode 1 passes 12 and mode 2
    // passes 30.
    const Word mode = app.link.settings[Calcmode];
    const bool twoD = mode == 0 || mode == 1;
    const auto& rows = app.link.ctt.CttValues;
    for (std::size_t r = 0; r < rows.size(); ++r)
        PlotThickCircle(d.pairGraphLarge, rows[r][0], rows[r][1], twoD ? rows[r][2] : rows[r][3],
                        app.colourSpace.RowIndicatorColours[r]);
}

void ApplyIndicatorMode(App& app) {
    TableAttrPanel& p = *app.TAP;
    // Only the exact manual value enables the three controls; any other value dims them.
    const bool manual = p.editSetColor->GetValue() == kIndicatorManual;
    for (QWidget* w : QList<QWidget*>{p.editRow, p.editColorNumericRow, p.buttonSetRowColor})
        w->setEnabled(manual);
    // The data panel's colour patch is shown only when the mode is not manual.
    app.DATAP->colourPatch->setVisible(!manual);
}

void AssignRowColour(App& app) {
    const int row = app.TAP->editRow->GetValue();
    // Row and colour are read at the moment of the call, so changing either selector alone colours
    // nothing.
    SetRowIndicatorColour(app, row, app.TAP->editColorNumericRow->GetColour());
    RedrawRowColourFigures(app);
}

void CBF_ButtonSetRowColor(App& app) {
    // As in the other button handlers here, a pending edit is committed before any control is
    // read.
    CommitPendingEdit();
    AssignRowColour(app);
}

void CBF_ButtonSaveArray(App& app) {
    CommitPendingEdit();
    SaveTableAttributes(app);
}

void CBF_ButtonGetArray(App& app) {
    CommitPendingEdit();
    LoadTableAttributes(app);
}

void CBF_ButtonSetStartupArray(App& app) {
    CommitPendingEdit();
    SaveStartupAttributes(app);
}

void ConnectTableAttrCallbacks(App& app) {
    TableAttrPanel& p = *app.TAP;
    // The three selectors only reapply the indicator mode; a colour reaches a row only through the
    // assign button.
    QObject::connect(p.editSetColor, &ValueRing::committed, &app,
                     [&app] { ApplyIndicatorMode(app); });
    QObject::connect(p.editRow, &WordSpin::committed, &app, [&app] { ApplyIndicatorMode(app); });
    QObject::connect(p.editColorNumericRow, &ColourSelector::committed, &app,
                     [&app] { ApplyIndicatorMode(app); });
    // Using &app as context drops each connection when app is destroyed; the action is captured as
    // a plain function pointer.
    const auto onClick = [&app](QPushButton* b, void (*action)(App&)) {
        QObject::connect(b, &QPushButton::clicked, &app, [&app, action] { action(app); });
    };
    onClick(p.buttonSetRowColor, CBF_ButtonSetRowColor);
    onClick(p.buttonSaveArray, CBF_ButtonSaveArray);
    onClick(p.buttonGetArray, CBF_ButtonGetArray);
    onClick(p.buttonSetStartupArray, CBF_ButtonSetStartupArray);

    Help(app, p.editSetColor,
         "Set mode for the row indicator colors. \n\n Manually: Indicator colors can be set "
         "manually. \n\n "
         "Automatically: Indicator colors will be set automatically, \n according to the color "
         "detected from the "
         "sensor.");
    Help(app, p.editRow, "Select a row, which should be set.");
    Help(app, p.editColorNumericRow, "Select a indicator color.");
    Help(app, p.buttonSetRowColor, "Assign selected color to row.");
    Help(app, p.buttonSaveArray,
         "Indicator colors and row specifications \n will be saved to a selectable file. \n "
         "Attention! The table "
         "attributes will be stored \n at the hard disk and NOT in the sensor.");
    Help(app, p.buttonGetArray,
         "Indicator colors and row specifications will be \n read from a selectable file from the "
         "hard disk \n and "
         "assigned to the teach table and specification table.");
    Help(app, p.buttonSetStartupArray, "Present table attributes will be set as startup file.");

    // Until the operator chooses otherwise, colours are set by hand.
    p.editSetColor->SetValue(kIndicatorManual);
    ApplyIndicatorMode(app);
}

}  // namespace varnek
