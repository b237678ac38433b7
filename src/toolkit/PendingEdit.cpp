#include "toolkit/PendingEdit.h"

#include <QAbstractItemDelegate>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QLineEdit>

#include "toolkit/HistoryCombo.h"

namespace varnek {
namespace {

// An open cell editor of `view` that holds the focus widget: committed and closed through the
// delegate's own signals, the path Enter takes.
bool CommitCellEditor(QAbstractItemView* view) {
    // The open editor of the current cell (the tables use no persistent editors).
    const QModelIndex index = view->currentIndex();
    QWidget* editor = view->indexWidget(index);
    QAbstractItemDelegate* delegate = view->itemDelegateForIndex(index);
    if (editor == nullptr || delegate == nullptr) return false;
    emit delegate->commitData(editor);
    emit delegate->closeEditor(editor, QAbstractItemDelegate::NoHint);
    return true;
}

}  // namespace

void CommitPendingEdit() {
    QWidget* focus = QApplication::focusWidget();
    if (focus == nullptr) return;
    // The outermost control around the focus decides: a cell editor (a spin box or a line
    // edit) belongs to its table, a line edit to its spin box or combo box.
    QAbstractItemView* view = nullptr;
    HistoryCombo* combo = nullptr;
    QAbstractSpinBox* spin = nullptr;
    for (QWidget* w = focus; w != nullptr && !w->isWindow(); w = w->parentWidget()) {
        if (auto* v = qobject_cast<QAbstractItemView*>(w)) view = v;
        if (auto* c = qobject_cast<HistoryCombo*>(w)) combo = c;
        if (auto* s = qobject_cast<QAbstractSpinBox*>(w)) spin = s;
    }
    if (view != nullptr) {
        CommitCellEditor(view);
    } else if (combo != nullptr) {
        combo->CommitEdit();
    } else if (spin != nullptr) {
        spin->interpretText();  // emits the value change that counts as the commit
        emit spin->editingFinished();
    } else if (auto* edit = qobject_cast<QLineEdit*>(focus); edit != nullptr && edit->isModified()) {
        edit->setModified(false);
        emit edit->editingFinished();
    }
}

}  // namespace varnek
