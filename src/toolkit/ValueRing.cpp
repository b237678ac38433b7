/*
 * Keeps a QComboBox whose rows are the listed items plus, while hasExtra_ is set, one extra last
 * row for a value the program set that no item carries. Count, ItemText, ItemValue and findValue
 * see only the listed rows. select is the one place that adds, renames or drops the extra row.
 * Every list change reads the held value first, edits the list with signals blocked, then calls
 * select to restore that value. Only an operator's activated choice emits committed.
 */
#include "toolkit/ValueRing.h"

#include <QStandardItemModel>

namespace varnek {

ValueRing::ValueRing(QWidget* parent) : QComboBox(parent) {
    setEditable(false);
    // The extra row sits at index Count(), so any other activated index is a listed item and the
    // mark goes.
    connect(this, &QComboBox::activated, this, [this](int index) {
        if (hasExtra_ && index != Count()) dropExtra();
        emit committed();
    });
}

int ValueRing::Count() const {
    return count() - (hasExtra_ ? 1 : 0);
}

QString ValueRing::ItemText(int pos) const {
    return pos >= 0 && pos < Count() ? itemText(pos) : QString();
}

Word ValueRing::ItemValue(int pos) const {
    return pos >= 0 && pos < Count() ? static_cast<Word>(itemData(pos).toUInt()) : 0;
}

void ValueRing::SetItemText(int pos, const QString& text) {
    if (pos >= 0 && pos < Count()) setItemText(pos, text);
}

int ValueRing::findValue(Word value) const {
    for (int i = 0; i < Count(); ++i)
        if (static_cast<Word>(itemData(i).toUInt()) == value) return i;
    return -1;
}

void ValueRing::dropExtra() {
    if (!hasExtra_) return;
    // Blocked so that removing the last row emits nothing to listeners.
    const QSignalBlocker block(this);
    hasExtra_ = false;
    removeItem(count() - 1);
}

void ValueRing::select(Word value) {
    // Example: items valued 10 and 20; select(30) appends "? (30)" carrying 30 and makes it
    // current; a later select(40) renames that same row instead of adding a second one; select(20)
    // makes row 1 current and removes the extra row.
    const QSignalBlocker block(this);
    const int listed = findValue(value);
    if (listed >= 0) {
        setCurrentIndex(listed);
        // The listed row is made current before the extra row goes, so the removed row is never
        // the current one.
        dropExtra();
        return;
    }
    const QString text = QStringLiteral("? (%1)").arg(value);
    if (hasExtra_) {
        setItemText(count() - 1, text);
        setItemData(count() - 1, static_cast<uint>(value));
    } else {
        addItem(text, static_cast<uint>(value));
        hasExtra_ = true;
        // Shown, but not offered to the operator.
        if (auto* items = qobject_cast<QStandardItemModel*>(model()))
            items->item(count() - 1)->setFlags(Qt::ItemIsSelectable);
    }
    setCurrentIndex(count() - 1);
}

void ValueRing::AddItem(const QString& text, Word value) {
    InsertItem(Count(), text, value);
}

void ValueRing::InsertItem(int pos, const QString& text, Word value) {
    const bool empty = count() == 0;
    // Read before inserting, so that select(held) can put the choice back on the same value
    // afterwards.
    const Word held = GetValue();
    // Count() leaves out the extra row, so an appended item lands before it and the extra row
    // stays last.
    if (pos < 0 || pos > Count()) pos = Count();
    {
        const QSignalBlocker block(this);
        insertItem(pos, text, static_cast<uint>(value));
    }
    // The first item of an empty ring becomes its value; otherwise the value stays, and a
    // marked value that now has an item moves onto it.
    if (!empty) select(held);
}

void ValueRing::DeleteItem(int pos) {
    if (pos < 0 || pos >= Count()) return;
    // If the removed row was current, select(held) either finds another item with the same value
    // or marks held as the extra row.
    const Word held = GetValue();
    {
        const QSignalBlocker block(this);
        removeItem(pos);
    }
    select(held);
}

void ValueRing::DeleteFrom(int pos) {
    if (pos < 0) pos = 0;
    if (pos >= Count()) return;
    const Word held = GetValue();
    {
        const QSignalBlocker block(this);
        while (Count() > pos) removeItem(Count() - 1);
    }
    select(held);
}

void ValueRing::SetValue(Word value) {
    select(value);
}

Word ValueRing::GetValue() const {
    const int index = currentIndex();
    // This also covers the extra row, whose data is the marked value.
    return index < 0 ? 0 : static_cast<Word>(itemData(index).toUInt());
}

}  // namespace varnek
