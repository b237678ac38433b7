// What the operator typed counts: a value typed but not confirmed is committed before an
// operation reads the panel; a server name is never saved untried; load dialogs open existing
// files; unusual values read from the sensor neither widen what the operator may type nor
// change on their way back. Driven by keystrokes, clicks and F-keys on the real controls.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>

#include "AppHarness.h"
#include "app/MainPanel.h"
#include "app/connection/ConnectionPanel.h"
#include "app/settings/SettingsPanel.h"
#include "app/settings/TeachTablePanel.h"
#include "toolkit/HistoryCombo.h"
#include "toolkit/TableCells.h"
#include "toolkit/WordSlider.h"
#include "toolkit/WordSpin.h"
#include "toolkit/WordTable.h"

namespace varnek::apptest {
namespace {

class PendingEditTest : public ::testing::Test {
protected:
    void StartOnTcp() {
        h.Start(Line::Tcp);
        ASSERT_EQ(h.app->link.LinkOk(), 1);
        QWidget* main = h.app->MAINP.get();
        main->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(main));
    }
    // A key as the operator presses it: into the widget that has the focus. Returns when the
    // button the key stands for has done its work.
    void PressFKey(Qt::Key key, QPushButton* button) {
        QSignalSpy clicked(button, &QPushButton::clicked);
        QWidget* target = QApplication::focusWidget();
        QTest::keyClick(target != nullptr ? target : h.app->MAINP.get(), key);
        ASSERT_TRUE(clicked.count() > 0 || clicked.wait(2000));
    }
    // Keys as the operator types them: each to whichever widget has the focus by then.
    static void TypeKeys(const QString& keys) {
        for (const QChar c : keys) QTest::keyClicks(QApplication::focusWidget(), QString(c));
    }
    // Types into a field as the operator does: select what is there, then the keys.
    static void TypeInto(QWidget* field, const QString& keys) {
        field->setFocus();
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(field, keys);
    }

    AppHarness h;
};

TEST_F(PendingEditTest, TypedValueWithoutEnterIsSentByF9AndByClick) {
    StartOnTcp();
    SettingsPanel& p = *h.app->PARAP;
    for (const bool byKey : {true, false}) {
        SCOPED_TRACE(byKey ? "F9" : "click on SEND");
        const Word typed = byKey ? 12 : 13;
        TypeInto(p.average, QString::number(typed));
        ASSERT_EQ(QApplication::focusWidget(), p.average);
        if (byKey)
            PressFKey(Qt::Key_F9, h.app->MAINP->buttonSend);
        else
            QTest::mouseClick(h.app->MAINP->buttonSend, Qt::LeftButton);
        EXPECT_EQ(h.model.ram()[sim::Setting::Average], typed);
        EXPECT_EQ(p.average->GetValue(), typed);
        EXPECT_EQ(QApplication::focusWidget(), p.average);  // the operator's cursor stays
    }
}

TEST_F(PendingEditTest, TypedValueRunsTheRulesItsCommitTriggers) {
    StartOnTcp();
    // MAXCOL-No. above the limit of the output mode warns on commit, as Enter would.
    Commit(h.app->PARAP->outmode, 0);  // DIRECT LO: at most 4 colours
    h.popups.shown.clear();
    TypeInto(h.app->PARAP->maxcolNo, QStringLiteral("9"));
    PressFKey(Qt::Key_F9, h.app->MAINP->buttonSend);
    EXPECT_FALSE(h.popups.messages().isEmpty());
    EXPECT_EQ(h.app->PARAP->maxcolNo->GetValue(), h.model.ram()[sim::Setting::MaxcolNo]);
}

TEST_F(PendingEditTest, OpenCellEditorIsCommittedBeforeSend) {
    StartOnTcp();
    QTest::mouseClick(h.app->MAINP->buttonTeachTable, Qt::LeftButton);
    WordTable* grid = h.app->TTP->gridCtt;
    grid->setFocus();
    grid->setCurrentCell(2, 0);  // row 3, first value
    TypeKeys("4321");  // the first key opens the cell editor, the others go into it
    ASSERT_NE(grid->indexWidget(grid->currentIndex()), nullptr);  // the editor is open
    PressFKey(Qt::Key_F9, h.app->MAINP->buttonSend);
    EXPECT_EQ(h.model.ram().rows[2][0], 4321);
    EXPECT_EQ(GetTableCellVal(grid, 1, 3), 4321);
    EXPECT_EQ(grid->indexWidget(grid->currentIndex()), nullptr);
}

TEST_F(PendingEditTest, ServerNameEditDimsAcceptAtOnceAndLeavingCommitsIt) {
    StartOnTcp();
    ConnectionPanel& p = *h.app->INTERFACEP;
    QTest::mouseClick(h.app->MAINP->buttonConnect, Qt::LeftButton);
    QTest::mouseClick(p.buttonTryToConnect, Qt::LeftButton);
    ASSERT_TRUE(p.buttonAccept->isEnabled());
    const QByteArray saved = h.readFile("ComSettings.cfg");

    p.serverName->setFocus();
    QTest::keyClicks(p.serverName, "x");  // not confirmed
    EXPECT_FALSE(p.buttonAccept->isEnabled());
    QTest::mouseClick(p.buttonAccept, Qt::LeftButton);
    EXPECT_EQ(h.readFile("ComSettings.cfg"), saved);

    // Leaving the field takes the name as Enter does: it heads the history.
    p.portNumber->setFocus();
    EXPECT_EQ(p.serverName->ItemText(0), QStringLiteral("127.0.0.1x"));
    EXPECT_TRUE(h.readFile("IPComboBox.cfg").startsWith("127.0.0.1x"));

    // Pasting dims too (after a successful try has enabled it again).
    p.serverName->SetText(QStringLiteral("127.0.0.1"));
    QTest::mouseClick(p.buttonTryToConnect, Qt::LeftButton);
    ASSERT_TRUE(p.buttonAccept->isEnabled());
    p.serverName->setFocus();
    QApplication::clipboard()->setText(QStringLiteral("y"));
    QTest::keyClick(p.serverName, Qt::Key_V, Qt::ControlModifier);
    EXPECT_FALSE(p.buttonAccept->isEnabled());
}

TEST_F(PendingEditTest, ParameterFileDialogsOpenExistingFilesAndSaveAny) {
    h.StartOffline();
    h.app->MAINP->selectFile->click();
    h.app->MAINP->buttonGet->click();
    ASSERT_FALSE(h.popups.shown.isEmpty());
    EXPECT_TRUE(h.popups.lastFileRequest.mustExist);
    h.app->MAINP->buttonSend->click();
    EXPECT_FALSE(h.popups.lastFileRequest.mustExist);
}

TEST_F(PendingEditTest, UnusualValuesFromTheSensorKeepTheOperatorRange) {
    sim::ParameterSet set = h.model.ram();
    set[sim::Setting::Integral] = 300;
    set[sim::Setting::Power] = 1500;
    h.model.setRam(set);
    StartOnTcp();
    SettingsPanel& p = *h.app->PARAP;
    ASSERT_EQ(p.integral->GetValue(), 300);
    ASSERT_EQ(p.power->GetValue(), 1500);

    // Get -> Send returns them untouched.
    h.app->MAINP->buttonSend->click();
    EXPECT_EQ(h.model.ram()[sim::Setting::Integral], 300);
    EXPECT_EQ(h.model.ram()[sim::Setting::Power], 1500);

    // The operator cannot type or step outside 0..250 and 0..1000.
    TypeInto(p.integral, QStringLiteral("280"));
    QTest::keyClick(p.integral, Qt::Key_Return);
    EXPECT_LE(p.integral->GetValue(), 250);
    EXPECT_EQ(p.integral->GetValue(), 28);  // the last digit was refused as typed
    p.integral->SetValue(300);
    QTest::keyClick(p.integral, Qt::Key_Up);
    EXPECT_EQ(p.integral->GetValue(), 300);
    QTest::keyClick(p.integral, Qt::Key_Down);
    EXPECT_EQ(p.integral->GetValue(), 250);
    QTest::keyClick(p.integral, Qt::Key_Up);
    EXPECT_EQ(p.integral->GetValue(), 250);

    p.power->slider()->setFocus();
    QTest::keyClick(p.power->slider(), Qt::Key_Left);
    EXPECT_EQ(p.power->GetValue(), 999);
}

}  // namespace
}  // namespace varnek::apptest
