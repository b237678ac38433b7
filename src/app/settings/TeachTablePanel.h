// TTP: the colour teach table grid (15 rows; columns 1-5 the row's values, column 6 its
// indicator colour) with the row number, auto-increment and teach buttons.
#pragma once

#include <QWidget>

class QCheckBox;
class QPushButton;

namespace varnek {

class WordSpin;
class WordTable;

class TeachTablePanel : public QWidget {
    Q_OBJECT
public:
    explicit TeachTablePanel(QWidget* parent = nullptr);

    WordTable* gridCtt;
    WordSpin* editNo;          // "No.:" 0..14
    QCheckBox* radioInc;       // auto increment of "No.:"
    QPushButton* buttonTeachDataTo;
    QPushButton* buttonResetTable;
    QPushButton* buttonApplyFromAll;
    QPushButton* buttonTeachMeanVal;
};

// PGROUP: the group number of each teach-table row, the GROUPS switch and the group reset.
class GroupPanel : public QWidget {
    Q_OBJECT
public:
    explicit GroupPanel(QWidget* parent = nullptr);

    WordTable* gridGroups;     // column 1 group number, column 2 indicator colour
    class ValueRing* colorGroups;  // GROUPS: 0 off, 1 on
    QPushButton* buttonResetGroupTable;
};

}  // namespace varnek
