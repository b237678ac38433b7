/*
 * Builds the two panels that show the colour teach table and the colour group table. Each
 * constructor lays out a grid with a WordTable of kCttRows rows whose last column is of the Colour
 * kind, and exposes its controls as public members for other code to connect; no signal is
 * connected here. Both tables go through PrepareGrid, so their row labels, row heights and zeroed
 * value cells match. Buttons get one light-grey look through Button.
 */
#include "app/settings/TeachTablePanel.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>

#include "core/ParameterImage.h"
#include "toolkit/Buddy.h"
#include "toolkit/Colours.h"
#include "toolkit/TableCells.h"
#include "toolkit/ValueRing.h"
#include "toolkit/WordSpin.h"
#include "toolkit/WordTable.h"

namespace varnek {
namespace {

// Row labels 0..14 as the operator knows the rows; all cells start at 0.
void PrepareGrid(WordTable* t, int valueColumns) {
    // Header labels count from 0, while the cell helpers count rows and columns from 1, so label 0
    // is cell row 1.
    QStringList labels;
    for (int r = 0; r < kCttRows; ++r) labels << QString::number(r);
    t->setVerticalHeaderLabels(labels);
    // Only the value columns get 0; the column after them, the Colour column, is left as it is.
    for (int r = 1; r <= kCttRows; ++r)
        for (int c = 1; c <= valueColumns; ++c) SetTableCellVal(t, c, r, 0);
    // Rows are fixed at 22 pixels and the scroll bars are off, so the minimum heights below, 22 *
    // kCttRows plus 28, must keep every row visible.
    t->verticalHeader()->setDefaultSectionSize(22);
    t->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    t->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    t->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

QPushButton* Button(QWidget* parent, const char* text) {
    auto* b = new QPushButton(QString::fromLatin1(text), parent);
    SetButtonColor(b, kLightGrey);
    return b;
}

}  // namespace

TeachTablePanel::TeachTablePanel(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("TTP"));
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("<b>COLOR TEACH TABLE</b>"), this), 0, 0, 1, 3);

    // Six columns: five value columns zeroed by PrepareGrid, and a sixth Colour column for the
    // row's indicator.
    gridCtt = new WordTable(kCttRows, 6, this);
    gridCtt->SetColumnKind(6, WordTable::ColumnKind::Colour);
    PrepareGrid(gridCtt, 5);
    const char* const titles[] = {"X", "Y", "CTO", "INT", "ITO", ""};
    for (int c = 1; c <= 6; ++c) SetTableColumnTitle(gridCtt, c, QString::fromLatin1(titles[c - 1]));
    gridCtt->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    // Qt sections count from 0, so section 5 is helper column 6, the indicator; it stays 16 pixels
    // wide while the value columns stretch.
    gridCtt->horizontalHeader()->setSectionResizeMode(5, QHeaderView::Fixed);
    gridCtt->setColumnWidth(5, 16);
    gridCtt->setMinimumHeight(22 * kCttRows + 28);
    gridCtt->setAccessibleName(QStringLiteral("COLOR TEACH TABLE"));
    grid->addWidget(gridCtt, 1, 0, 1, 3);

    editNo = new WordSpin(this);
    grid->addWidget(Buddy(new QLabel(QStringLiteral("No.:"), this), editNo), 2, 0);
    // The range is the row number as labelled, 0 to kCttRows - 1, not the helpers' 1-based row.
    editNo->SetOperatorRange(0, kCttRows - 1);
    grid->addWidget(editNo, 2, 1);
    radioInc = new QCheckBox(QStringLiteral("INC"), this);
    grid->addWidget(radioInc, 2, 2);

    buttonTeachDataTo = Button(this, "TEACH DATA TO");
    buttonResetTable = Button(this, "RESET TABLE");
    buttonApplyFromAll = Button(this, "SHOW ALL");
    buttonTeachMeanVal = Button(this, "TEACH MEAN VALUE");
    grid->addWidget(buttonTeachDataTo, 3, 0, 1, 2);
    grid->addWidget(buttonResetTable, 3, 2);
    grid->addWidget(buttonApplyFromAll, 4, 0, 1, 2);
    grid->addWidget(buttonTeachMeanVal, 4, 2);
    grid->setRowStretch(5, 1);
}

GroupPanel::GroupPanel(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("PGROUP"));
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("<b>COLOR GROUPS</b>"), this), 0, 0, 1, 2);
    // Two columns: the group number, which PrepareGrid zeroes, and the indicator colour.
    gridGroups = new WordTable(kCttRows, 2, this);
    gridGroups->SetColumnKind(2, WordTable::ColumnKind::Colour);
    PrepareGrid(gridGroups, 1);
    SetTableColumnTitle(gridGroups, 1, QStringLiteral("GROUP"));
    SetTableColumnTitle(gridGroups, 2, QString());
    // Section 0 is the group column and takes the spare width; section 1 is the indicator, given
    // 24 pixels.
    gridGroups->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    gridGroups->setColumnWidth(1, 24);
    gridGroups->setMinimumHeight(22 * kCttRows + 28);
    gridGroups->setAccessibleName(QStringLiteral("COLOR GROUPS"));
    grid->addWidget(gridGroups, 1, 0, 1, 2);

    colorGroups = new ValueRing(this);
    grid->addWidget(Buddy(new QLabel(QStringLiteral("GROUPS"), this), colorGroups), 2, 0);
    // Each ValueRing item pairs a label with the value it stands for, so OFF reads 0 and ON reads
    // 1.
    colorGroups->AddItem(QStringLiteral("OFF"), 0);
    colorGroups->AddItem(QStringLiteral("ON"), 1);
    grid->addWidget(colorGroups, 2, 1);
    buttonResetGroupTable = Button(this, "RESET GROUP TABLE");
    grid->addWidget(buttonResetGroupTable, 3, 0, 1, 2);
    grid->setRowStretch(4, 1);
}

}  // namespace varnek
