/*
 * Switches the main window between its work panels, dims or restores the controls that must not be
 * used during a long operation, and guards the offset panel with a password. SwitchPanel resets
 * each button navigationButtons returns and hides all eight panels, then lights and shows the
 * chosen one. The main panel's buttons and the white-light panel's right double click reach it
 * through the connections ConnectNavigation makes. SetBusy sets one table of controls together,
 * and IsBusy reads the busy state back from Go alone. The password pop-up leads to
 * CBF_StringEnterPW, which opens the offset panel only on a match.
 */
#include "app/Navigation.h"

#include <QLabel>
#include <QPushButton>

#include "app/App.h"
#include "app/MainPanel.h"
#include "app/calibration/CalibrationPanels.h"
#include "app/calibration/PasswordPanel.h"
#include "app/connection/Connection.h"
#include "app/connection/ConnectionPanel.h"
#include "app/display/DataPanel.h"
#include "app/recorder/RecorderPanel.h"
#include "app/settings/SettingsPanel.h"
#include "app/settings/TeachTablePanel.h"
#include "app/tableattr/TableAttrPanel.h"
#include "core/Events.h"
#include "core/Popups.h"
#include "toolkit/Colours.h"
#include "toolkit/PasswordEntry.h"
#include "toolkit/ValueRing.h"

namespace varnek {

void SwitchPanel(App& app, int index) {
    MainPanel& m = *app.MAINP;
    // Every button is reset first, so only the chosen panel's button ends up darker.
    for (QPushButton* b : m.navigationButtons()) SetButtonColor(b, kLightGrey);
    // All panels are hidden before the index is checked: an index outside
    // kPanelInterface..kPanelOffset leaves every panel hidden and no button lit.
    for (QWidget* p : QList<QWidget*>{app.INTERFACEP, app.PARAP, app.TTP, app.PGROUP, app.RECP,
                                                      app.CALIBP1, app.CALIBP2, app.TAP})
        p->hide();

    struct Target {
        QWidget* panel;
        QPushButton* button;
    };
    // Entry index - 1 belongs to panel index, so the order must follow the panel constants. Both
    // calibration panels light buttonCalibrate, so the offset panel also shows that button as
    // current.
    const Target targets[] = {
        {app.INTERFACEP, m.buttonConnect}, {app.PARAP, m.buttonPara},       {app.TTP, m.buttonTeachTable},
        {app.PGROUP, m.buttonColorGroups}, {app.RECP, m.buttonRecorder},    {app.CALIBP1, m.buttonCalibrate},
        {app.TAP, m.buttonTableAttr},      {app.CALIBP2, m.buttonCalibrate},
    };
    if (index < kPanelInterface || index > kPanelOffset) return;
    const Target& t = targets[index - 1];
    SetButtonColor(t.button, kGrey);
    if (index == kPanelInterface) {
        // Started on a TCP line, the machine's serial ports are listed when first needed.
        if (!app.connection.machinePortsListed)
            FillComPortList(app, app.INTERFACEP->comPort->GetValue());
        // Accept and Change baudrate start dimmed each time the connection panel is opened.
        app.INTERFACEP->buttonAccept->setEnabled(false);
        app.INTERFACEP->buttonChangeBaudrate->setEnabled(false);
    }
    t.panel->show();
    // raise puts the panel above any sibling that shares its place.
    t.panel->raise();
}

void SetBusy(App& app, int flag) {
    // Only 0 means idle; any other flag dims the controls, as SetBusy(app, 1) does around the
    // start-up connection attempt.
    const bool enabled = flag == 0;
    MainPanel& m = *app.MAINP;
    QWidget* const controls[] = {
        m.selectRam, m.selectEeprom, m.selectFile, m.buttonSend, m.buttonGet, m.buttonGo,
        app.PARAP->calcmode,
        app.INTERFACEP->buttonTryToConnect, app.INTERFACEP->baudRate,
        app.CALIBP1->buttonCalcCF, app.CALIBP1->buttonSendCF, app.CALIBP1->buttonGetCF,
        app.CALIBP2->buttonCalcOffset, app.CALIBP2->buttonSendOffset, app.CALIBP2->buttonGetOffset,
        app.RECP->selectDataRec, app.RECP->buttonSelRecFile, app.RECP->buttonStartRecord,
        app.RECP->buttonStartTrigRec,
    };
    for (QWidget* c : controls) c->setEnabled(enabled);
    // Pending events are handled at once, so the new enabled states can be drawn before the caller
    // goes on with its work.
    ProcessSystemEvents();
}

bool IsBusy(const App& app) {
    // Go is one of the controls of the busy table and nothing else dims it: its state is the
    // busy state.
    return !app.MAINP->buttonGo->isEnabled();
}

void OpenPasswordPopup(App& app) {
    PasswordPanel& popup = *app.PASSWORDP;
    // The field is emptied on every opening, so no earlier entry stays in it.
    popup.field->Clear();
    // A damaged password file locks the panel; the pop-up says so and how to mend it.
    const bool damaged = app.calibration.accessPassword.state() == AccessPassword::State::Damaged;
    popup.notice->setText(damaged ? app.calibration.accessPassword.DamagedText() : QString());
    popup.notice->setVisible(damaged);
    // Modal for the whole application: the free-standing panels are blocked too (QDialog::open
    // would block only the main window).
    popup.setWindowModality(Qt::ApplicationModal);
    popup.show();
    // Focus goes to the field once it is shown, so the password can be typed straight away.
    popup.field->setFocus();
}

void CBF_StringEnterPW(App& app) {
    // With a damaged password file the entry is not read at all; only the damage message is shown.
    if (app.calibration.accessPassword.state() == AccessPassword::State::Damaged) {
        app.popups.MessagePopup(QStringLiteral("ATTENTION!"), app.calibration.accessPassword.DamagedText());
        return;
    }
    // Only the first 20 characters count, the same limit InitApplication gives the field.
    const QString entered = app.PASSWORDP->field->ClearText().left(20);
    if (app.calibration.accessPassword.Matches(entered)) {
        // On a match the offset panel opens, and the field is emptied before the pop-up hides.
        SwitchPanel(app, kPanelOffset);
        app.PASSWORDP->field->Clear();
        app.PASSWORDP->hide();
        return;
    }
    app.popups.MessagePopup(QStringLiteral("ATTENTION!"), QStringLiteral("Wrong password. \nPlease try again."));
}

void ConnectNavigation(App& app) {
    MainPanel& m = *app.MAINP;
    // Each connection uses app as its context object, so it ends when app is destroyed; action is
    // any callable taking no arguments.
    const auto onClick = [&app](QPushButton* b, auto action) {
        QObject::connect(b, &QPushButton::clicked, &app, action);
    };
    onClick(m.buttonPara, [&app] { SwitchPanel(app, kPanelPara); });
    onClick(m.buttonTeachTable, [&app] { SwitchPanel(app, kPanelTeachTable); });
    onClick(m.buttonColorGroups, [&app] { SwitchPanel(app, kPanelGroups); });
    onClick(m.buttonRecorder, [&app] { SwitchPanel(app, kPanelRecorder); });
    onClick(m.buttonCalibrate, [&app] { SwitchPanel(app, kPanelCalibration); });
    onClick(m.buttonTableAttr, [&app] { SwitchPanel(app, kPanelTableAttr); });

    app.Info(m.buttonPara, QStringLiteral(" Switch to sensor parameters."));
    app.Info(m.buttonTeachTable, QStringLiteral(" Switch to color teach table."));
    app.Info(m.buttonColorGroups, QStringLiteral(" Swicht to color groups."));
    app.Info(m.buttonRecorder, QStringLiteral(" Switch to data recorder."));
    app.Info(m.buttonCalibrate, QStringLiteral(" Switch to white light correction."));
    // The table-attribute button's text goes straight to app.help under the title Info.
    app.help.add(m.buttonTableAttr, QStringLiteral("Info"), QStringLiteral(" Switch to table attributes."));

    // Access to the offset panel.
    QObject::connect(app.CALIBP1, &CalibrationPanel::rightDoubleClicked, &app, [&app] { OpenPasswordPopup(app); });
    // The check runs when the password field signals a commit, not on each keystroke.
    QObject::connect(app.PASSWORDP->field, &PasswordEntry::committed, &app, [&app] { CBF_StringEnterPW(app); });

    // The big displays hide on a right click or on close.
    QObject::connect(app.COLBIGP.get(), &BigDisplayPanel::hideRequested, &app, [&app] { app.COLBIGP->hide(); });
    QObject::connect(app.GRPBIGP.get(), &BigDisplayPanel::hideRequested, &app, [&app] { app.GRPBIGP->hide(); });
}

}  // namespace varnek
