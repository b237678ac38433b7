// PASSWORDP: the modal pop-up that asks for the access password of the offset panel.
#pragma once

#include <QDialog>

namespace varnek {

class PasswordEntry;

class PasswordPanel : public QDialog {
    Q_OBJECT
public:
    explicit PasswordPanel(QWidget* parent = nullptr);
    PasswordEntry* field;
};

}  // namespace varnek
