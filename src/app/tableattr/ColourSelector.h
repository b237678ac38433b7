// A colour chosen from a drop-down list of named colours, each with its swatch, plus "Other..."
// for any colour (a colour dialog). It always holds the colour the program set: a colour without
// an item of its own is added as an item named by its hex value.
#pragma once

#include <QComboBox>
#include <functional>
#include <optional>

#include "toolkit/Colours.h"

namespace varnek {

class ColourSelector : public QComboBox {
    Q_OBJECT
public:
    explicit ColourSelector(QWidget* parent = nullptr);

    void SetColour(Rgb colour);
    Rgb GetColour() const { return colour_; }

    // Asks the operator for any colour, starting from `current`; nothing when cancelled. The
    // default opens a colour dialog.
    std::function<std::optional<Rgb>(Rgb current)> chooseOther;

signals:
    // The operator chose a colour (never emitted for SetColour).
    void committed();

private:
    int findColour(Rgb colour) const;  // -1 if no item has it
    void addColourItem(int pos, const QString& name, Rgb colour);
    void select(Rgb colour);  // adds an item when needed, without signals
    void activate(int index);

    Rgb colour_ = 0;
};

}  // namespace varnek
