// PASSWORDP: the pop-up that asks for the access password of the offset panel, modal for the
// whole application.
#pragma once

#include <QDialog>

class QLabel;

namespace varnek {

class PasswordEntry;

class PasswordPanel : public QDialog {
    Q_OBJECT
public:
    explicit PasswordPanel(QWidget* parent = nullptr);
    PasswordEntry* field;
    QLabel* notice;  // says why no password opens the panel (a damaged password file)
};

}  // namespace varnek
