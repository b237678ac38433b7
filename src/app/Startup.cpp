#include "app/Startup.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QStandardPaths>

#include "app/App.h"
#include "app/Branding.h"
#include "app/MainPanel.h"
#include "app/Navigation.h"
#include "app/calibration/PasswordPanel.h"
#include "app/connection/Connection.h"
#include "app/connection/ConnectionPanel.h"
#include "app/display/DataPanel.h"
#include "app/display/DisplayRules.h"
#include "app/recorder/RecorderPanel.h"
#include "app/settings/TeachTablePanel.h"
#include "app/tableattr/TableAttributeFile.h"
#include "app/transfer/Transfer.h"
#include "core/ConfigFiles.h"
#include "core/ConfigLocation.h"
#include "core/FileNames.h"
#include "core/TextFiles.h"
#include "toolkit/HistoryCombo.h"
#include "toolkit/PasswordEntry.h"
#include "toolkit/TableCells.h"
#include "toolkit/WordTable.h"

namespace varnek {

QString ChooseProjectDir() {
    const QString dir = ConfigLocation::ForThisProgram().projectDir;
    QDir().mkpath(dir);
    return dir;
}

void StartProgram(App& app) {
    SwitchPanel(app, kPanelPara);
    app.DATAP->show();
    app.MAINP->show();
    InitApplication(app);
}

void InitApplication(App& app) {
    // 1. Fixed working values.
    InitWorkingWords(app.link);
    app.transfer.TransferTarget = TargetRam;
    app.transport.TcpConnected = 0;
    app.RunFlag = 0;
    // 2. The active cell of the group table.
    const QPoint active = GetActiveTableCell(app.PGROUP->gridGroups);
    if (active.x() >= 1 && active.y() >= 1) app.settings.groupTableActiveCell = active;
    // 3. Paths; the record file is shown on the recorder panel.
    app.recorder.RecordFilePath = app.paths.recordFile;
    app.RECP->dispRecFile->setText(app.recorder.RecordFilePath);
    // 4. The password field: at most 20 characters, shown as "*"; the password setting.
    app.PASSWORDP->field->SetMaxLength(20);
    app.PASSWORDP->field->SetMaskCharacter(QLatin1Char('*'));
    app.calibration.accessPassword.Load(app.paths.accessPassword);
    // A save killed midway may have left its temporary file beside one of the program's files.
    for (const QString& file : {app.paths.comSettings, app.paths.serverHistory,
                                app.paths.startupFile,
                                QDir(app.transfer.parameterFileDir).filePath(QString::fromLatin1(files::kParameterFile))})
        RemoveLeftTemporaries(file);
    AccessPassword::RemoveLeftTemporaries(app.paths.accessPassword);
    for (const QString& note : app.paths.notRead) qWarning("varnek: %s", qPrintable(note));
    // 5. The boundary line X + Y = 4095.
    for (int i = 0; i < kDiagonalPoints; ++i) {
        app.colourSpace.DiagonalX[static_cast<std::size_t>(i)] = static_cast<Word>(i);
        app.colourSpace.DiagonalY[static_cast<std::size_t>(i)] = static_cast<Word>(4095 - i);
    }
    // 6. View, branding, and the program's copy of the settings from the initial controls.
    ApplySourceView(app);
    DrawBranding(app);
    ReadSettingsFromPanel(app);
    // 7-8. Start-up file and row colours.
    LoadStartupAttributes(app);
    // 9. Server-name history.
    // The list holds at most 10 names; a damaged, longer file contributes its first 10.
    for (const QString& name : ReadServerHistory(app.paths.serverHistory).mid(0, kServerHistoryMax)) {
        HistoryCombo* combo = app.INTERFACEP->serverName;
        combo->InsertItem(combo->Count(), name);
    }
    // 10. Link settings (and which device each COM-port number reaches).
    // The COM-port list is filled once (listing the machine's ports takes tens of ms): for the
    // file's port, or without a file for the preset one.
    app.transport.portMap.Load(app.paths.comPorts);
    const Word presetPort = app.transport.settings.ComPort;
    if (!LoadComSettings(app)) FillComPortList(app, presetPort);
    ShowInterfaceControls(app);
    // 11. One connection attempt; the program runs on either way.
    SetBusy(app, 1);
    TryToConnect(app);
    SetBusy(app, 0);
}

void Shutdown(App& app) {
    app.RunFlag = 0;
    if (app.transport.TcpConnected) app.transport.DisconnectTcp();
}

}  // namespace varnek
