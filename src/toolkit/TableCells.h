// Cell, header and active-cell operations on any QTableWidget, addressed as the panels count:
// column and row both from 1. Cells that do not exist yet are created on first write.
#pragma once

#include <QPoint>
#include <QString>

#include "toolkit/Colours.h"
#include "toolkit/Word.h"

class QTableWidget;

namespace varnek {

// Numeric cells hold one unsigned 16-bit word.
void SetTableCellVal(QTableWidget* table, int column, int row, Word value);
// An empty or non-numeric cell reads 0; larger numbers wrap modulo 65536.
Word GetTableCellVal(const QTableWidget* table, int column, int row);

// Text cells. A text column of a WordTable keeps at most its maximum length.
void SetTableCellText(QTableWidget* table, int column, int row, const QString& text);
QString GetTableCellText(const QTableWidget* table, int column, int row);

void SetTableCellBackground(QTableWidget* table, int column, int row, Rgb colour);
Rgb GetTableCellBackground(const QTableWidget* table, int column, int row);

// Text colour of a row's label in the vertical header.
void SetTableRowLabelColour(QTableWidget* table, int row, Rgb colour);
Rgb GetTableRowLabelColour(const QTableWidget* table, int row);

// A column's title; while switched off the header shows nothing, and switching it on again
// brings the title back.
void SetTableColumnTitle(QTableWidget* table, int column, const QString& title);
void SetTableColumnTitleVisible(QTableWidget* table, int column, bool visible);
QString GetTableColumnTitle(const QTableWidget* table, int column);  // as set, shown or not

// (column, row) of the active cell, (0, 0) when there is none.
QPoint GetActiveTableCell(const QTableWidget* table);
void SetActiveTableCell(QTableWidget* table, int column, int row);

}  // namespace varnek
