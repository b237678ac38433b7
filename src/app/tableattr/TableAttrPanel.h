// TAP: the row indicator colours and row texts. The indicator colour of each teach-table row
// is the background of one cell in three grids (teach table column 6, group table column 2,
// row-text table column 2) and the colour of the row's tolerance figures; RowIndicatorColours
// holds it. Colours are assigned by hand here or, in automatic mode, by teaching.
#pragma once

#include <QWidget>

#include "toolkit/Colours.h"
#include "toolkit/Word.h"

class QPushButton;

namespace varnek {

class App;
class ColourSelector;
class ValueRing;
class WordSpin;
class WordTable;

class TableAttrPanel : public QWidget {
    Q_OBJECT
public:
    explicit TableAttrPanel(QWidget* parent = nullptr);

    WordTable* rowTextTable;  // column 1 text (at most 99 characters), column 2 colour
    ValueRing* editSetColor;  // indicator mode: 0 Manually, 1 Automatically
    WordSpin* editRow;        // the row to colour, 0..14
    ColourSelector* editColorNumericRow;
    QPushButton* buttonSetRowColor;
    QPushButton* buttonSaveArray;
    QPushButton* buttonGetArray;
    QPushButton* buttonSetStartupArray;
};

inline constexpr Word kIndicatorManual = 0;
inline constexpr Word kIndicatorAutomatic = 1;

// True when the indicator mode is exactly "Automatically": teaching then colours the row.
bool AutomaticIndicatorColours(App& app);

// Gives teach-table row `row` (0..14) `colour`: its three indicator cells and its entry of
// RowIndicatorColours. Other rows are ignored.
void SetRowIndicatorColour(App& app, int row, Rgb colour);
// Sets the indicator cells of all 15 rows from RowIndicatorColours.
void ColourRowIndicators(App& app);
// Redraws the tolerance figures in the current row colours, where figures are shown; graphs
// that show none (nothing taught yet, or a reset table) stay empty.
void RedrawRowColourFigures(App& app);

// Manually: row selector, colour selector and assign button usable, the data panel's colour
// patch hidden. Any other mode: the three dimmed, the patch shown.
void ApplyIndicatorMode(App& app);
// The chosen colour to the chosen row.
void AssignRowColour(App& app);

void CBF_ButtonSetRowColor(App& app);
void CBF_ButtonSaveArray(App& app);
void CBF_ButtonGetArray(App& app);
void CBF_ButtonSetStartupArray(App& app);

// The controls of the panel, their help, and the initial indicator mode (Manually).
void ConnectTableAttrCallbacks(App& app);

}  // namespace varnek
