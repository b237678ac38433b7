/*
 * Typing marks an edit pending and sends edited; Enter, picking a list entry or leaving the field
 * (except to open its own list) sends committed and clears the pending mark. The ownActivation_
 * flag, set while the base class handles Enter and focus loss, makes the activated signal Qt
 * raises there be ignored, so each of those actions commits only once. Every change to the list
 * goes through keepingText, which blocks the combo's signals during the change and then restores
 * the text that was in the field.
 */
#include "toolkit/HistoryCombo.h"

#include <QKeyEvent>
#include <QLineEdit>

namespace varnek {

HistoryCombo::HistoryCombo(QWidget* parent) : QComboBox(parent) {
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    setDuplicatesEnabled(true);
    // No inline completion: "192.168.0.1" must not silently become "192.168.0.10".
    setCompleter(nullptr);
    // A pick from the list counts as both an edit and a commit.
    connect(this, &QComboBox::activated, this, [this](int) {
        if (ownActivation_) return;
        emit edited();
        pending_ = false;
        emit committed();
    });
    connect(lineEdit(), &QLineEdit::textEdited, this, [this] {
        pending_ = true;
        emit edited();
    });
}

void HistoryCombo::CommitEdit() {
    if (!pending_) return;
    pending_ = false;
    emit committed();
}

template <typename F>
void HistoryCombo::keepingText(F&& change) {
    const QString text = currentText();
    {
        const QSignalBlocker block(this);
        change();
    }
    // Inserting or removing the current entry can replace the edit text; it is put back only when
    // it actually differs.
    if (currentText() != text) setEditText(text);
}

void HistoryCombo::InsertItem(int pos, const QString& text) {
    // For example, with three entries a pos of 7 or -1 becomes 3, which appends.
    if (pos < 0 || pos > count()) pos = count();
    keepingText([&] { insertItem(pos, text); });
}

int HistoryCombo::IndexOf(const QString& text) const {
    for (int i = 0; i < count(); ++i)
        if (itemText(i) == text) return i;
    return -1;
}

void HistoryCombo::DeleteItem(int pos) {
    if (pos < 0 || pos >= count()) return;
    keepingText([&] { removeItem(pos); });
}

void HistoryCombo::DeleteFrom(int pos) {
    if (pos < 0) pos = 0;
    // Removes from the end, so the positions still to be removed never shift.
    keepingText([&] {
        while (count() > pos) removeItem(count() - 1);
    });
}

void HistoryCombo::SetText(const QString& text) {
    setEditText(text);
}

void HistoryCombo::SetMaxLength(int length) {
    lineEdit()->setMaxLength(length);
}

void HistoryCombo::keyPressEvent(QKeyEvent* event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (!enter) {
        QComboBox::keyPressEvent(event);
        return;
    }
    ownActivation_ = true;
    QComboBox::keyPressEvent(event);
    ownActivation_ = false;
    // The commit is sent even without a pending edit, so pressing Enter on unchanged text still
    // commits.
    pending_ = false;
    emit committed();
}

void HistoryCombo::focusOutEvent(QFocusEvent* event) {
    ownActivation_ = true;
    QComboBox::focusOutEvent(event);
    ownActivation_ = false;
    // Opening the drop-down list is no leaving of the field.
    if (event->reason() != Qt::PopupFocusReason) CommitEdit();
}

}  // namespace varnek
