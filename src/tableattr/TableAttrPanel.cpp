/*
 * Builds the TAP panel in one grid: a bold heading, the row-specification table with a text column
 * of at most 99 characters and a colour column, and below it the indicator-colour ring with its
 * label.
 */
#include "tableattr/TableAttrPanel.h"

#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>

#include "link/ParameterImage.h"
#include "shell/toolkit/TableCells.h"
#include "shell/toolkit/ValueRing.h"
#include "shell/toolkit/WordTable.h"
#include "shell/toolkit/Buddy.h"

namespace varnek {

TableAttrPanel::TableAttrPanel(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("TAP"));
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("<b>TABLE ATTRIBUTES</b>"), this), 0, 0, 1, 2);
    rowTextTable = new WordTable(kCttRows, 2, this);
    rowTextTable->SetColumnKind(1, WordTable::ColumnKind::Text, 99);
    rowTextTable->SetColumnKind(2, WordTable::ColumnKind::Colour);
    QStringList labels;
    for (int r = 0; r < kCttRows; ++r) labels << QString::number(r);
    rowTextTable->setVerticalHeaderLabels(labels);
    SetTableColumnTitle(rowTextTable, 1, QStringLiteral("ROW SPECIFICATION"));
    SetTableColumnTitle(rowTextTable, 2, QString());
    // These header calls take Qt's section numbers, which count from 0.
    rowTextTable->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    rowTextTable->setColumnWidth(1, 24);
    rowTextTable->verticalHeader()->setDefaultSectionSize(22);
    // Tall enough for every row at the 22-pixel row height set above, plus 28 pixels beyond the
    // rows.
    rowTextTable->setMinimumHeight(22 * kCttRows + 28);
    rowTextTable->setAccessibleName(QStringLiteral("ROW SPECIFICATION"));
    grid->addWidget(rowTextTable, 1, 0, 1, 2);
    editSetColor = new ValueRing(this);
    editSetColor->AddItem(QStringLiteral("Manually"), 0);
    editSetColor->AddItem(QStringLiteral("Automatically"), 1);
    grid->addWidget(Buddy(new QLabel(QStringLiteral("INDICATOR COLORS"), this), editSetColor), 2, 0);
    grid->addWidget(editSetColor, 2, 1);
    // The empty row 3 takes all spare height, which keeps the table and the ring at the top.
    grid->setRowStretch(3, 1);
}

}  // namespace varnek
