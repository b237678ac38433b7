// The grid of the teach table, group table and row-text table: numeric cells take
// exactly the words 0..65535, text columns have a maximum length, colour columns only show
// a background. Operator edits are reported (1-based); values set by the program are not.
#pragma once

#include <QList>
#include <QTableWidget>

namespace varnek {

class WordTable : public QTableWidget {
    Q_OBJECT
public:
    enum class ColumnKind {
        Word,    // an unsigned 16-bit number (the default)
        Text,    // free text, optionally limited in length
        Colour,  // no value, not editable; its background is what counts
    };

    // Every cell exists from the start; numeric cells hold 0.
    WordTable(int rows, int columns, QWidget* parent = nullptr);

    // Column from 1. `maxTextLength` (> 0) limits a text column; typed and set texts alike.
    void SetColumnKind(int column, ColumnKind kind, int maxTextLength = 0);
    ColumnKind columnKind(int column) const;
    int maxTextLength(int column) const;  // 0: no limit

signals:
    // The operator committed a different value or text in cell (column, row), both from 1.
    void cellValueChanged(int column, int row);

private:
    friend class WordCellDelegate;
    struct ColumnSpec {
        ColumnKind kind = ColumnKind::Word;
        int maxTextLength = 0;
    };
    ColumnSpec spec(int column) const;
    void operatorEdited(int column, int row) { emit cellValueChanged(column, row); }

    QList<ColumnSpec> columns_;
};

}  // namespace varnek
