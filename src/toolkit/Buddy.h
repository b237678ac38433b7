// The name a screen reader and GUI automation find a control by is the text of the label
// beside it: Buddy ties the two together and returns the label for the layout.
#pragma once

#include <QLabel>

namespace varnek {

inline QLabel* Buddy(QLabel* label, QWidget* control) {
    label->setBuddy(control);
    return label;
}

}  // namespace varnek
