// A drop-down list of (text, word) items, as the settings rings use. It always holds the value
// the program set: a value without an item shows as an extra marked item "? (value)" at the
// end, which disappears as soon as a listed value is chosen or an item with it is added.
#pragma once

#include <QComboBox>

#include "toolkit/Word.h"

namespace varnek {

class ValueRing : public QComboBox {
    Q_OBJECT
public:
    explicit ValueRing(QWidget* parent = nullptr);

    void AddItem(const QString& text, Word value);
    // pos outside 0..Count() appends.
    void InsertItem(int pos, const QString& text, Word value);
    void DeleteItem(int pos);
    // Deletes every item from pos on. If the chosen item goes, its value is kept (marked).
    void DeleteFrom(int pos);
    // Listed items only (the marked extra item is not counted).
    int Count() const;
    QString ItemText(int pos) const;
    Word ItemValue(int pos) const;
    void SetItemText(int pos, const QString& text);

    void SetValue(Word value);
    // The held value; 0 for an empty ring.
    Word GetValue() const;
    // True while the value has no item of its own.
    bool HoldsUnlistedValue() const { return hasExtra_; }

signals:
    // The operator chose an item (never emitted for SetValue or list changes).
    void committed();

private:
    int findValue(Word value) const;  // among listed items, -1 if none
    void select(Word value);          // without signals; adds or drops the extra item
    void dropExtra();

    bool hasExtra_ = false;
};

}  // namespace varnek
