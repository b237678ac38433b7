// TAP: row indicator colours and row texts.
#pragma once

#include <QWidget>

namespace varnek {

class ValueRing;
class WordTable;

class TableAttrPanel : public QWidget {
    Q_OBJECT
public:
    explicit TableAttrPanel(QWidget* parent = nullptr);

    WordTable* rowTextTable;  // column 1 text (at most 99 characters), column 2 colour
    ValueRing* editSetColor;        // indicator mode: 0 Manually, 1 Automatically
};

}  // namespace varnek
