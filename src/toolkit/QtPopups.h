// The program's pop-ups as real Qt dialogs: message box, yes/no question, file chooser and the
// busy cursor.
#pragma once

#include <QPointer>
#include <QWidget>

#include "core/Popups.h"

namespace varnek {

class QtPopups : public Popups {
public:
    // Dialogs are centred on `parent`, or on the active window when there is none.
    explicit QtPopups(QWidget* parent = nullptr) : parent_(parent) {}
    ~QtPopups() override;

    void MessagePopup(const QString& title, const QString& text) override;
    int ConfirmPopup(const QString& title, const QString& text) override;
    // One dialog for choosing a file to write and a file to read: a non-native save dialog
    // that does not ask before an existing file is chosen. Result 1 existing, 2 new, 0 none.
    FileSelection FileSelectPopup(const FileSelectRequest& request) override;
    // Balanced: repeated "on" calls need only one "off".
    void SetWaitCursor(bool on) override;

private:
    QWidget* dialogParent() const;

    QPointer<QWidget> parent_;
    bool waitCursorOn_ = false;
};

}  // namespace varnek
