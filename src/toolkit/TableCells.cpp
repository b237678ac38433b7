/*
 * Gives callers 1-based access to the cells, row labels, column titles and current cell of a
 * QTableWidget, with the column before the row, and turns each index into Qt's 0-based row and
 * column. Every function checks the table and its indices first, so an index out of range does
 * nothing and reads back 0, an empty string, kTransparent or (0, 0). Setters create a cell or
 * header item when there is none; getters never do, so reading never adds items. A column title is
 * stored in an item role of its own, so it can be hidden and shown again without being lost.
 */
#include "toolkit/TableCells.h"

#include <QTableWidget>

#include "toolkit/WordTable.h"

namespace varnek {

namespace {

// Keeps the title while the header text is blanked to hide it.
constexpr int kTitleRole = Qt::UserRole + 1;  // a column title, also while hidden
// An unset value counts as shown.
constexpr int kTitleShownRole = Qt::UserRole + 2;

bool InRange(const QTableWidget* table, int column, int row) {
    return table != nullptr && column >= 1 && row >= 1 && column <= table->columnCount() &&
           row <= table->rowCount();
}

// For setters only: creates the missing item so that the value has somewhere to go.
QTableWidgetItem* CellItem(QTableWidget* table, int column, int row) {
    if (!InRange(table, column, row)) return nullptr;
    QTableWidgetItem* item = table->item(row - 1, column - 1);
    if (item == nullptr) {
        item = new QTableWidgetItem();
        table->setItem(row - 1, column - 1, item);
    }
    return item;
}

const QTableWidgetItem* ExistingItem(const QTableWidget* table, int column, int row) {
    if (!InRange(table, column, row)) return nullptr;
    return table->item(row - 1, column - 1);
}

// `section` is 0-based here, unlike the public functions.
QTableWidgetItem* HeaderItem(QTableWidget* table, Qt::Orientation orientation, int section) {
    const bool horizontal = orientation == Qt::Horizontal;
    QTableWidgetItem* item =
        horizontal ? table->horizontalHeaderItem(section) : table->verticalHeaderItem(section);
    if (item == nullptr) {
        // Keep the label the header showed so far (the section number).
        item = new QTableWidgetItem(
            table->model()->headerData(section, orientation, Qt::DisplayRole).toString());
        if (horizontal)
            table->setHorizontalHeaderItem(section, item);
        else
            table->setVerticalHeaderItem(section, item);
    }
    return item;
}

}  // namespace

void SetTableCellVal(QTableWidget* table, int column, int row, Word value) {
    if (QTableWidgetItem* item = CellItem(table, column, row))
        item->setData(Qt::EditRole, static_cast<int>(value));
}

Word GetTableCellVal(const QTableWidget* table, int column, int row) {
    const QTableWidgetItem* item = ExistingItem(table, column, row);
    if (item == nullptr) return 0;
    bool ok = false;
    const qlonglong value = item->data(Qt::EditRole).toLongLong(&ok);
    // Only the low 16 bits are kept, so 65537 reads back as 1; text that is not a number reads
    // back as 0.
    return ok ? static_cast<Word>(value & 0xFFFF) : 0;
}

void SetTableCellText(QTableWidget* table, int column, int row, const QString& text) {
    QTableWidgetItem* item = CellItem(table, column, row);
    if (item == nullptr) return;
    // A limit of 0 means no limit; only a WordTable supplies a per-column limit.
    int limit = 0;
    if (const auto* words = qobject_cast<const WordTable*>(table))
        limit = words->maxTextLength(column);
    item->setData(Qt::EditRole, limit > 0 ? text.left(limit) : text);
}

QString GetTableCellText(const QTableWidget* table, int column, int row) {
    const QTableWidgetItem* item = ExistingItem(table, column, row);
    return item == nullptr ? QString() : item->data(Qt::EditRole).toString();
}

void SetTableCellBackground(QTableWidget* table, int column, int row, Rgb colour) {
    if (QTableWidgetItem* item = CellItem(table, column, row))
        item->setBackground(QBrush(ToQColor(colour)));
}

Rgb GetTableCellBackground(const QTableWidget* table, int column, int row) {
    const QTableWidgetItem* item = ExistingItem(table, column, row);
    // NoBrush means no background was ever set.
    if (item == nullptr || item->background().style() == Qt::NoBrush) return kTransparent;
    return FromQColor(item->background().color());
}

void SetTableRowLabelColour(QTableWidget* table, int row, Rgb colour) {
    if (table == nullptr || row < 1 || row > table->rowCount()) return;
    HeaderItem(table, Qt::Vertical, row - 1)->setForeground(QBrush(ToQColor(colour)));
}

Rgb GetTableRowLabelColour(const QTableWidget* table, int row) {
    if (table == nullptr || row < 1 || row > table->rowCount()) return kTransparent;
    const QTableWidgetItem* item = table->verticalHeaderItem(row - 1);
    // Without a colour of its own, the label reports the palette's button text colour.
    if (item == nullptr || item->foreground().style() == Qt::NoBrush)
        return FromQColor(table->palette().color(QPalette::ButtonText));
    return FromQColor(item->foreground().color());
}

void SetTableColumnTitle(QTableWidget* table, int column, const QString& title) {
    if (table == nullptr || column < 1 || column > table->columnCount()) return;
    QTableWidgetItem* item = HeaderItem(table, Qt::Horizontal, column - 1);
    item->setData(kTitleRole, title);
    const QVariant shown = item->data(kTitleShownRole);
    // The title is shown unless it was hidden explicitly, so a title set on a hidden column stays
    // blank until the column is shown.
    item->setText(!shown.isValid() || shown.toBool() ? title : QString());
}

void SetTableColumnTitleVisible(QTableWidget* table, int column, bool visible) {
    if (table == nullptr || column < 1 || column > table->columnCount()) return;
    QTableWidgetItem* item = HeaderItem(table, Qt::Horizontal, column - 1);
    // When a column is first hidden, its current text (the section number, unless set before)
    // becomes the title, so showing it again restores that text.
    if (!item->data(kTitleRole).isValid()) item->setData(kTitleRole, item->text());
    item->setData(kTitleShownRole, visible);
    item->setText(visible ? item->data(kTitleRole).toString() : QString());
}

QString GetTableColumnTitle(const QTableWidget* table, int column) {
    if (table == nullptr || column < 1 || column > table->columnCount()) return {};
    const QTableWidgetItem* item = table->horizontalHeaderItem(column - 1);
    // Without a header item, the label comes from the model.
    if (item == nullptr) return table->model()->headerData(column - 1, Qt::Horizontal).toString();
    const QVariant title = item->data(kTitleRole);
    // Items created without a title role (by HeaderItem for a row colour, say) fall back to their
    // text.
    return title.isValid() ? title.toString() : item->text();
}

QPoint GetActiveTableCell(const QTableWidget* table) {
    // The point holds the column in x and the row in y, both 1-based; (0, 0) means no current
    // cell.
    if (table == nullptr || table->currentRow() < 0 || table->currentColumn() < 0) return {0, 0};
    return {table->currentColumn() + 1, table->currentRow() + 1};
}

void SetActiveTableCell(QTableWidget* table, int column, int row) {
    if (!InRange(table, column, row)) return;
    table->setCurrentCell(row - 1, column - 1);
}

}  // namespace varnek
