// A text field with a drop-down history list (the server-name field): the list is kept by the
// program; entries are never added or completed on their own, and changing the list never
// changes the text in the field.
#pragma once

#include <QComboBox>

namespace varnek {

class HistoryCombo : public QComboBox {
    Q_OBJECT
public:
    explicit HistoryCombo(QWidget* parent = nullptr);

    // pos outside 0..Count() appends.
    void InsertItem(int pos, const QString& text);
    // Exact, case-sensitive; -1 when absent.
    int IndexOf(const QString& text) const;
    void DeleteItem(int pos);
    // Deletes every entry from pos on.
    void DeleteFrom(int pos);
    int Count() const { return count(); }
    QString ItemText(int pos) const { return itemText(pos); }

    QString Text() const { return currentText(); }
    void SetText(const QString& text);
    void SetMaxLength(int length);

    // Commits a name typed (or pasted) but not yet confirmed, as Enter would; nothing when no
    // edit is pending. Leaving the field does the same.
    void CommitEdit();

signals:
    // The operator pressed Enter in the field, picked an entry of the list, or left the field
    // after editing it.
    void committed();
    // The operator changed the text in any way (typing, pasting, picking from the list); sent
    // at once, before any commit.
    void edited();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    template <typename F>
    void keepingText(F&& change);

    // Qt also "activates" an entry when editing ends with a text that matches one (on Enter
    // and on focus loss); that must not count as a second or unasked commit.
    bool ownActivation_ = false;
    bool pending_ = false;  // edited since the last commit
};

}  // namespace varnek
