/*
 * Builds a QTableWidget whose columns each carry a ColumnSpec in columns_, addressed from column
 * 1. SetColumnKind stores a spec and reshapes every existing cell of that column to fit it.
 * WordCellDelegate reads the spec at edit time to pick an editor. After writing the editor's
 * result to the model, it calls operatorEdited only when the text form has changed, which emits
 * cellValueChanged. Writes made by the program do not pass through the delegate, so they raise no
 * signal.
 */
#include "toolkit/WordTable.h"

#include <QLineEdit>
#include <QSpinBox>
#include <QStyledItemDelegate>

namespace varnek {

// Editors by column kind: a spin box limited to 0..65535, or a line edit with the column's
// maximum length. Reports a changed value to the table after writing it to the model.
class WordCellDelegate : public QStyledItemDelegate {
public:
    explicit WordCellDelegate(WordTable* table) : QStyledItemDelegate(table), table_(table) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&,
                          const QModelIndex& index) const override {
        // Model columns count from 0, specs from 1.
        const WordTable::ColumnSpec spec = table_->spec(index.column() + 1);
        switch (spec.kind) {
            case WordTable::ColumnKind::Word: {
                auto* spin = new QSpinBox(parent);
                spin->setRange(0, 65535);
                // No buttons and no frame, so the editor fits inside the cell.
                spin->setButtonSymbols(QAbstractSpinBox::NoButtons);
                spin->setFrame(false);
                return spin;
            }
            case WordTable::ColumnKind::Text: {
                auto* edit = new QLineEdit(parent);
                if (spec.maxTextLength > 0) edit->setMaxLength(spec.maxTextLength);
                edit->setFrame(false);
                return edit;
            }
            // Colour columns get no editor; SetColumnKind also leaves their cells not editable.
            case WordTable::ColumnKind::Colour:
                break;
        }
        return nullptr;
    }

    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        const QVariant value = index.data(Qt::EditRole);
        if (auto* spin = qobject_cast<QSpinBox*>(editor))
            spin->setValue(value.toInt());
        else if (auto* edit = qobject_cast<QLineEdit*>(editor))
            edit->setText(value.toString());
    }

    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override {
        const QVariant before = index.data(Qt::EditRole);
        QVariant after;
        if (auto* spin = qobject_cast<QSpinBox*>(editor)) {
            // Takes in digits still being typed, so a value not yet confirmed with Enter is not
            // lost.
            spin->interpretText();
            after = spin->value();
        } else if (auto* edit = qobject_cast<QLineEdit*>(editor)) {
            after = edit->text();
        } else {
            return;
        }
        // Compared as strings, so the same number counts as unchanged whatever type each QVariant
        // holds: before 5 and after 5 raise no signal.
        const bool changed = before.toString() != after.toString();
        // Written even when unchanged; the signal comes after the write, so a listener reading the
        // cell sees the new value.
        model->setData(index, after, Qt::EditRole);
        if (changed) table_->operatorEdited(index.column() + 1, index.row() + 1);
    }

private:
    WordTable* table_;
};

WordTable::WordTable(int rows, int columns, QWidget* parent) : QTableWidget(rows, columns, parent) {
    setItemDelegate(new WordCellDelegate(this));
    // Giving every column a kind creates every cell, and a new numeric cell reads 0 (an empty
    // value masked to 0).
    for (int c = 1; c <= columns; ++c) SetColumnKind(c, ColumnKind::Word);
}

WordTable::ColumnSpec WordTable::spec(int column) const {
    // A column that was never given a spec reads as the default Word spec.
    if (column < 1 || column > columns_.size()) return {};
    return columns_[column - 1];
}

WordTable::ColumnKind WordTable::columnKind(int column) const {
    return spec(column).kind;
}

int WordTable::maxTextLength(int column) const {
    const ColumnSpec s = spec(column);
    return s.kind == ColumnKind::Text ? s.maxTextLength : 0;
}

void WordTable::SetColumnKind(int column, ColumnKind kind, int maxTextLength) {
    // Columns beyond columnCount are ignored; columns_ grows with default specs until it reaches
    // the requested column.
    if (column < 1 || column > columnCount()) return;
    while (columns_.size() < column) columns_.append(ColumnSpec{});
    // The length limit is kept only for Text columns.
    columns_[column - 1] = ColumnSpec{kind, kind == ColumnKind::Text ? maxTextLength : 0};

    for (int r = 0; r < rowCount(); ++r) {
        QTableWidgetItem* cell = item(r, column - 1);
        if (cell == nullptr) {
            cell = new QTableWidgetItem();
            setItem(r, column - 1, cell);
        }
        Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
        switch (kind) {
            case ColumnKind::Word:
                // Keeps the low 16 bits: 70000 becomes 4464 and -1 becomes 65535.
                cell->setData(Qt::EditRole, cell->data(Qt::EditRole).toInt() & 0xFFFF);
                cell->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
                break;
            case ColumnKind::Text: {
                const QString text = cell->data(Qt::EditRole).toString();
                // Existing text is cut to the limit: "ABCDEF" with limit 4 becomes "ABCD".
                cell->setData(Qt::EditRole, maxTextLength > 0 ? text.left(maxTextLength) : text);
                cell->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
                break;
            }
            case ColumnKind::Colour:
                // The value is cleared and only ItemIsEnabled remains, so the cell can be neither
                // selected nor edited.
                cell->setData(Qt::EditRole, QVariant());
                flags = Qt::ItemIsEnabled;
                break;
        }
        cell->setFlags(flags);
    }
}

}  // namespace varnek
