/*
 * Drives the sensor link from the connection panel: loading and saving the line settings, filling
 * the COM port list, opening an RS-232 or TCP line and identifying the sensor. At start,
 * OpenLinkEarly may open the saved line and send the stop for a triggered stream. The first
 * TryToConnect for that same line takes this early link over, and std::exchange empties the record
 * so it happens only once; otherwise both routes are closed and the panel's line is opened afresh.
 * A successful open leads to IdentifySensor, which enables Accept and Change Baudrate only when
 * the link is OK. Every panel setting change dims Accept until an attempt succeeds again.
 */
#include "app/connection/Connection.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <utility>

#include "app/App.h"
#include "app/connection/ConnectionPanel.h"
#include "app/display/DataPanel.h"
#include "app/recorder/RecorderPanel.h"
#include "app/transfer/Transfer.h"
#include "core/ConfigFiles.h"
#include "core/Events.h"
#include "core/Popups.h"
#include "core/SensorExchanges.h"
#include "core/TextFiles.h"
#include "toolkit/HistoryCombo.h"
#include "toolkit/PendingEdit.h"
#include "toolkit/ValueRing.h"

namespace varnek {
namespace {

// A baud index change passes false, so Change Baudrate stays usable and can send the newly
// selected index.
void DimAccept(App& app, bool alsoBaudrate) {
    app.INTERFACEP->buttonAccept->setEnabled(false);
    if (alsoBaudrate) app.INTERFACEP->buttonChangeBaudrate->setEnabled(false);
}

// Port 3 with an empty device gives "COM3"; with a device it gives "COM3", two spaces, then the
// device.
QString PortItemText(int port, const QString& device) {
    return device.isEmpty() ? QStringLiteral("COM%1").arg(port) : QStringLiteral("COM%1  %2").arg(port).arg(device);
}

}  // namespace

// Signals stay blocked during the rebuild and SetValue, so neither emits committed and dims
// Accept. COM1 to COM4 come first, then (with askMachine) the machine's other ports, each once.
// For example, selected 7 on a machine without COM7 gives COM1 to COM4 plus COM7, so the saved
// port can still be shown.
void FillComPortList(App& app, Word selected, bool askMachine) {
    ValueRing* ring = app.INTERFACEP->comPort;
    ring->blockSignals(true);
    ring->DeleteFrom(0);
    QList<int> listed;
    for (int port = 1; port <= 4; ++port) {  // the usual on-board ports are always offered
        ring->AddItem(PortItemText(port, app.transport.portMap.DevicePath(port)), static_cast<Word>(port));
        listed << port;
    }
    if (askMachine) {
        for (const ComPortMap::Entry& e : app.transport.portMap.AvailablePorts()) {
            if (listed.contains(e.port)) continue;
            ring->AddItem(PortItemText(e.port, e.devicePath), static_cast<Word>(e.port));
            listed << e.port;
        }
        app.connection.machinePortsListed = true;
    }
    if (!listed.contains(selected))
        ring->AddItem(PortItemText(selected, app.transport.portMap.DevicePath(selected)), selected);
    ring->SetValue(selected);
    ring->blockSignals(false);
}

// On an unreadable file the line falls back to RS-232, COM1 and baud index 1; server name, port
// number and the panel are left untouched, and the result is false. On success the values go into
// both the settings and the panel.
bool LoadComSettings(App& app) {
    LinkSettings& s = app.transport.settings;
    const ComSettingsValues defaults{s.InterfaceType, s.ComPort, s.BaudIndex, s.ServerName, QString()};
    const auto v = ReadComSettings(app.paths.comSettings, defaults);
    if (!v) {
        s.InterfaceType = kInterfaceRs232;
        s.ComPort = 1;
        s.BaudIndex = 1;
        return false;
    }
    s.InterfaceType = v->InterfaceType;
    s.ComPort = v->ComPort;
    s.BaudIndex = v->BaudIndex;
    s.ServerName = v->ServerName;
    // PortNumber comes from LeadingInteger of the text, while the panel keeps the text as written.
    s.PortNumber = static_cast<int>(LeadingInteger(v->PortText.toLatin1()));
    ConnectionPanel& p = *app.INTERFACEP;
    p.interfaceType->SetValue(v->InterfaceType);
    // A TCP line needs no list of the machine's ports to start.
    FillComPortList(app, v->ComPort, v->InterfaceType != kInterfaceTcp);
    p.baudRate->SetValue(v->BaudIndex);
    p.serverName->SetText(v->ServerName);
    p.portNumber->setText(v->PortText);
    return true;
}

// The panel's values become the settings in force, and the port text is written to the file as
// typed.
void SaveComSettings(App& app) {
    ConnectionPanel& p = *app.INTERFACEP;
    LinkSettings& s = app.transport.settings;
    s.InterfaceType = p.interfaceType->GetValue();
    s.ComPort = p.comPort->GetValue();
    s.BaudIndex = p.baudRate->GetValue();
    s.ServerName = p.serverName->Text();
    s.PortNumber = static_cast<int>(LeadingInteger(p.portNumber->text().toLatin1()));
    // An unwritable file is not reported; the settings stay in force for this run.
    WriteComSettings(app.paths.comSettings,
                     {s.InterfaceType, s.ComPort, s.BaudIndex, s.ServerName, p.portNumber->text()});
}

void ShowInterfaceControls(App& app) {
    ConnectionPanel& p = *app.INTERFACEP;
    const Word type = p.interfaceType->GetValue();
    // Only RS-232 and TCP have controls; any other type value leaves visibility as it is.
    if (type != kInterfaceRs232 && type != kInterfaceTcp) return;
    const bool serial = type == kInterfaceRs232;
    for (QWidget* w : QList<QWidget*>{p.comPort, p.comPortLabel, p.baudRate, p.baudRateLabel,
                                                      p.buttonChangeBaudrate})
        w->setVisible(serial);
    for (QWidget* w : QList<QWidget*>{p.serverName, p.serverNameLabel, p.portNumber, p.portNumberLabel})
        w->setVisible(!serial);
}

void StopTrigRec(App& app) {
    StopTriggeredStream(app.link, app.transport);
}

namespace {

// The early link is for the line the attempt is to open.
bool SameLine(const App::ConnectionRecords::EarlyLink& early, const LinkSettings& s, const QString& device) {
    // For TCP, the trimmed server names and the port numbers must match. For RS-232, the port, the
    // baud index and the device path must all match, so a changed port map also prevents the
    // takeover.
    const LinkSettings& e = early.settings;
    if (e.InterfaceType != s.InterfaceType) return false;
    if (s.InterfaceType == kInterfaceTcp)
        return e.ServerName.trimmed() == s.ServerName.trimmed() && e.PortNumber == s.PortNumber;
    return e.ComPort == s.ComPort && e.BaudIndex == s.BaudIndex && early.device == device;
}

// How long the start waits for an early server connection before it builds the windows: a
// server on this machine or the local network answers well within it; a slower connection
// goes on and the first attempt waits for it.
constexpr double kEarlyConnectWait = 0.02;

}  // namespace

// Reads the saved settings and, when the panel can show them, opens that line before the windows
// are built. It records the line in connection.early and sends the stop for a triggered stream,
// keeping the time the stop was sent for IdentifySensor.
void OpenLinkEarly(App& app) {
    Transport& t = app.transport;
    LinkSettings& s = t.settings;
    const ComSettingsValues defaults{s.InterfaceType, s.ComPort, s.BaudIndex, s.ServerName, QString()};
    const auto v = ReadComSettings(app.paths.comSettings, defaults);
    // Without the file the line is the panel's preset one; values the panel cannot show are
    // not what the first attempt will open. Both are left to that attempt.
    if (!v || v->InterfaceType > kInterfaceTcp || v->BaudIndex >= 5) return;
    s.InterfaceType = v->InterfaceType;
    s.ComPort = v->ComPort;
    s.BaudIndex = v->BaudIndex;
    s.ServerName = v->ServerName;
    s.PortNumber = static_cast<int>(LeadingInteger(v->PortText.toLatin1()));
    if (s.InterfaceType == kInterfaceTcp && !t.TcpSettingsValid()) return;
    t.portMap.Load(app.paths.comPorts);
    App::ConnectionRecords::EarlyLink& early = app.connection.early;
    // The record is marked begun before the open, so a failed open is still taken over and
    // reported by the first attempt. stopSentAt stays -1 until the stop has been sent.
    early = {true, s, t.portMap.DevicePath(s.ComPort), -1};
    if (s.InterfaceType == kInterfaceTcp) {
        t.BeginConnectTcp();
        // A TCP connection slower than kEarlyConnectWait (0.02 s) is left to FinishConnectTcp in
        // the first attempt, and no stop is sent now.
        if (!t.AwaitTcpConnect(kEarlyConnectWait)) return;
    } else {
        t.OpenComPort();
        if (t.OpenResult < 0) return;  // reported by the first attempt
    }
    StopTriggeredStream(app.link, t);
    early.stopSentAt = Timer();
}

// Takes the wanted line from the panel, closes what does not belong to it, stores the settings,
// opens the line and then identifies the sensor.
void TryToConnect(App& app) {
    Transport& t = app.transport;
    ConnectionPanel& p = *app.INTERFACEP;
    LinkSettings wanted = t.settings;
    wanted.InterfaceType = p.interfaceType->GetValue();
    wanted.ComPort = p.comPort->GetValue();
    wanted.ServerName = p.serverName->Text();
    wanted.BaudIndex = p.baudRate->GetValue();
    const QString portText = p.portNumber->text();
    wanted.PortNumber = static_cast<int>(LeadingInteger(portText.toLatin1()));
    const bool serial = wanted.InterfaceType != kInterfaceTcp;
    // The link opened at start is taken over once, by the attempt for its line.
    const App::ConnectionRecords::EarlyLink early = std::exchange(app.connection.early, {});
    // The device path is looked up for the wanted port, so a takeover needs the port map to give
    // the same path as at start.
    const bool takeOver = early.begun && SameLine(early, wanted, t.portMap.DevicePath(wanted.ComPort));
    // Both routes are closed (but for the one taken over): a TCP connection left open while
    // the sensor is reached over RS-232 would keep a single-client converter busy and later
    // report its closing.
    if (!takeOver || !serial) t.CloseCom();
    if (!takeOver || serial) t.DisconnectTcp();
    t.SetLinkStatus(QStringLiteral("TRY"));
    p.failureReason->clear();
    LinkSettings& s = t.settings;
    s.InterfaceType = wanted.InterfaceType;
    s.ComPort = wanted.ComPort;
    s.ServerName = wanted.ServerName;
    s.BaudIndex = wanted.BaudIndex;
    // Lets the "TRY" status and the cleared reason appear before the opening below.
    ProcessSystemEvents();

    app.DATAP->comPortDisplay->setText(PortItemText(s.ComPort, t.portMap.DevicePath(s.ComPort)));
    app.DATAP->serverDisplay->setText(s.ServerName);
    s.PortNumber = wanted.PortNumber;
    app.DATAP->comPortDisplay->setVisible(serial);
    app.DATAP->serverDisplay->setVisible(!serial);
    if (takeOver && serial) {
        // Opened at start; a port that did not open is reported now, as an opening here is.
        if (t.OpenResult < 0) t.SetLinkStatus(Transport::ComErrorText(t.OpenResult));
    } else if (takeOver) {
        t.FinishConnectTcp();
    } else if (serial) {
        t.OpenComPort();
    } else {
        t.ConnectTcp();
    }
    // OpenResult covers all four routes, including a taken-over port whose early open failed.
    if (t.OpenResult < 0) {
        // The status display ends showing "TIMEOUT"; why is kept beside it.
        p.failureReason->setText(t.OpenFailure);
        t.OnLinkTimeout();
        return;
    }
    // Only a taken-over link passes the time of its early stop; any other attempt passes -1.
    IdentifySensor(app, takeOver ? early.stopSentAt : -1);
}

// Stops when the ID cannot be read. Otherwise it shows the ID as the link status and reads the
// parameters, and Accept and Change Baudrate are re-enabled only if the link is still OK after
// that.
void IdentifySensor(App& app, double stopSentAt) {
    Transport& t = app.transport;
    if (!ReadSensorId(app.link, t, &app.connection.SensorId, stopSentAt)) return;
    t.SetLinkStatus(SensorIdText(app.connection.SensorId));

    GetParameters(app);
    if (app.link.LinkOk() == 1) {
        app.INTERFACEP->buttonAccept->setEnabled(true);
        app.INTERFACEP->buttonChangeBaudrate->setEnabled(true);
    }
}

// ServerName takes the name even when it is empty. A non-empty name moves to the top of the list,
// replacing its older entry: a name found at index 3 is deleted there and inserted at 0. Any
// entries beyond kServerHistoryMax are cut off before the list is written.
void UpdateServerHistory(App& app) {
    HistoryCombo* combo = app.INTERFACEP->serverName;
    const QString name = combo->Text();
    app.transport.settings.ServerName = name;
    if (name.isEmpty()) return;  // an empty name is no history entry
    const int at = combo->IndexOf(name);
    if (at >= 0) combo->DeleteItem(at);
    combo->InsertItem(0, name);
    if (combo->Count() > kServerHistoryMax) combo->DeleteFrom(kServerHistoryMax);
    QStringList names;
    for (int i = 0; i < combo->Count(); ++i) names << combo->ItemText(i);
    WriteServerHistory(app.paths.serverHistory, names);
}

// The new baud index must come back as a three-word echo. Only then is the COM port reopened and a
// full TryToConnect run at the new rate, and the popup appears only when that attempt leaves the
// link OK.
void ChangeBaudrate(App& app) {
    Transport& t = app.transport;
    t.settings.BaudIndex = app.INTERFACEP->baudRate->GetValue();
    app.INTERFACEP->status->setText(QStringLiteral("Try to change Baudrate!"));
    t.FlushQueues();
    app.link.CurrentCommand() = CmdSetBaudrate;
    BuildFrame(app.link, CmdSetBaudrate, t.settings.BaudIndex);
    t.WriteFrame();
    t.ExpectEcho(3);
    if (app.link.LinkOk() != 1) return;
    app.INTERFACEP->status->setText(QStringLiteral("Success!"));
    t.OpenComPort();
    TryToConnect(app);
    if (app.link.LinkOk() == 1)
        app.popups.MessagePopup(QStringLiteral("INFO!"),
                                QStringLiteral("Success! \n\nConfirme new Baudrate \nwith EEPROM and SEND."));
}

// Copies the entered ID into the three panels that display it.
void CBF_EditID(App& app) {
    const QString id = app.INTERFACEP->sensorId->text();
    app.COLBIGP->sensorId->setText(id);
    app.GRPBIGP->sensorId->setText(id);
    app.RECP->sensorId->setText(id);
}

void ConnectConnectionCallbacks(App& app, QPushButton* connectButton) {
    ConnectionPanel& p = *app.INTERFACEP;
    QObject::connect(connectButton, &QPushButton::clicked, &app, [&app] {
        // Clearing RunFlag ends a live loop that is running, and the port list is rebuilt around
        // the current selection before the panel is shown.
        app.RunFlag = 0;
        FillComPortList(app, app.INTERFACEP->comPort->GetValue());
        SwitchPanel(app, kPanelInterface);
    });
    QObject::connect(p.buttonTryToConnect, &QPushButton::clicked, &app, [&app] {
        CommitPendingEdit();
        SetBusy(app, 1);
        TryToConnect(app);
        SetBusy(app, 0);
    });
    QObject::connect(p.buttonAccept, &QPushButton::clicked, &app, [&app] {
        CommitPendingEdit();
        // An edit committed just now dims Accept: its settings have not been tried.
        if (!app.INTERFACEP->buttonAccept->isEnabled()) return;
        SaveComSettings(app);
        SwitchPanel(app, kPanelPara);
    });
    QObject::connect(p.buttonChangeBaudrate, &QPushButton::clicked, &app, [&app] {
        SetBusy(app, 1);
        // Accept stays dimmed unless the reconnect at the new rate succeeds, because
        // IdentifySensor re-enables it.
        DimAccept(app, true);
        ChangeBaudrate(app);
        SetBusy(app, 0);
    });
    QObject::connect(p.interfaceType, &ValueRing::committed, &app, [&app] {
        ShowInterfaceControls(app);
        DimAccept(app, true);
    });
    QObject::connect(p.comPort, &ValueRing::committed, &app, [&app] { DimAccept(app, true); });
    QObject::connect(p.baudRate, &ValueRing::committed, &app, [&app] { DimAccept(app, false); });
    // Any edit of the server name dims Accept at once; the name itself is taken on commit.
    QObject::connect(p.serverName, &HistoryCombo::edited, &app, [&app] { DimAccept(app, false); });
    QObject::connect(p.serverName, &HistoryCombo::committed, &app, [&app] {
        DimAccept(app, false);
        UpdateServerHistory(app);
    });
    QObject::connect(p.portNumber, &QLineEdit::textEdited, &app, [&app] { DimAccept(app, false); });
    // The ID reaches the other panels only when editing finishes, not with each keystroke.
    QObject::connect(p.sensorId, &QLineEdit::editingFinished, &app, [&app] { CBF_EditID(app); });

    app.Info(connectButton, QStringLiteral(" Switch to connection settings."));
    app.Info(p.buttonTryToConnect, QStringLiteral(" Try to connect sensor."));
    app.Info(p.buttonAccept, QStringLiteral(" Accept settings for communication \n and switch to parapanel. "));
    app.Info(p.buttonChangeBaudrate,
             QStringLiteral("Save selected Baudrate to sensor. \n\nConfirm new baudrate with EEPROM and SEND."));
    app.Info(p.interfaceType, QStringLiteral(" Select RS232 or TCP/IP Interface. "));
    app.Info(p.comPort, QStringLiteral(" Select a serial COM-PORT."));
    app.Info(p.baudRate, QStringLiteral("Select the Baudrate for data transfer. \n\nAttention! Sensor and user surface \nmust work with the same Baudrate. "));
    app.Info(p.serverName, QStringLiteral(" Select a Server by name or IP address."));
    app.Info(p.portNumber, QStringLiteral(" Select a port number."));
    app.Info(p.sensorId, QStringLiteral(" Insert sensor identification. \n This ID will be displayed in some panels of the software."));
    app.Info(p.status, QStringLiteral(" Displays interface status."));
    app.Info(p.failureReason, QStringLiteral(" Displays why the last try to connect \n"
                                             " could not open the port or reach the server."));
}

}  // namespace varnek
