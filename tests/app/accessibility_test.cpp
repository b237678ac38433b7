// Every control carries the name an operator reads next to it, so a screen reader (and GUI
// automation) tells AVERAGE from HOLD: checked on every panel and pop-up, so that panels still
// to come keep it too.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QComboBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QSet>

#include "AppHarness.h"
#include "app/MainPanel.h"
#include "app/calibration/PasswordPanel.h"
#include "app/display/DataPanel.h"
#include "app/display/SidesViewPanel.h"
#include "app/settings/SettingsPanel.h"
#include "app/teach/MeanTeachPanel.h"
#include "app/trace/TraceWindow.h"
#include "toolkit/WordSpin.h"

namespace varnek::apptest {
namespace {

bool IsControl(const QWidget* w) {
    return qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QAbstractSpinBox*>(w) ||
           qobject_cast<const QComboBox*>(w) || qobject_cast<const QAbstractItemView*>(w) ||
           qobject_cast<const QLineEdit*>(w) || qobject_cast<const QAbstractSlider*>(w) ||
           qobject_cast<const QProgressBar*>(w);
}

// Controls an operator meets: not the parts of another control (a spin box's text field, a
// table's scroll bars and headers).
QList<QWidget*> OperatorControls(QWidget* window) {
    QList<QWidget*> out;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (!IsControl(w)) continue;
        bool part = false;
        for (QWidget* p = w->parentWidget(); p != nullptr && p != window; p = p->parentWidget())
            part = part || IsControl(p) || qobject_cast<QAbstractScrollArea*>(p) != nullptr;
        if (!part) out << w;
    }
    return out;
}

QString AccessibleName(QWidget* w) {
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
    return a == nullptr ? QString() : a->text(QAccessible::Name).trimmed();
}

TEST(AccessibilityTest, EveryControlOfEveryPanelHasAName) {
    AppHarness h;
    h.StartOffline();
    App& a = *h.app;
    const QList<QWidget*> windows = {a.MAINP.get(), a.TEACHP.get(), a.COLBIGP.get(), a.GRPBIGP.get(),
                                     a.P3SIDESVIEW.get(), a.PASSWORDP.get(), a.TRACEW.get()};
    int checked = 0;
    for (QWidget* window : windows) {
        for (QWidget* control : OperatorControls(window)) {
            ++checked;
            EXPECT_FALSE(AccessibleName(control).isEmpty())
                << window->objectName().toStdString() << ": " << control->metaObject()->className() << " "
                << control->objectName().toStdString();
        }
    }
    EXPECT_GT(checked, 60);
    // Fields with a label carry the label's text.
    EXPECT_EQ(AccessibleName(a.PARAP->average), QStringLiteral("AVERAGE"));
    EXPECT_EQ(AccessibleName(a.PARAP->hold), QStringLiteral("HOLD"));
    EXPECT_EQ(AccessibleName(a.DATAP->dispRed), QStringLiteral("R"));
}

}  // namespace
}  // namespace varnek::apptest
