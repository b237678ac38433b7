#include "app/transfer/Transfer.h"

#include <QDir>
#include <QFileInfo>
#include <QPushButton>

#include "app/App.h"
#include "app/settings/SettingsPanel.h"
#include "app/settings/SettingsRules.h"
#include "app/settings/TeachTablePanel.h"
#include "core/ConfigFiles.h"
#include "core/FileNames.h"
#include "core/ParameterTransfer.h"
#include "core/Popups.h"
#include "toolkit/PendingEdit.h"
#include "toolkit/TableCells.h"
#include "toolkit/ValueRing.h"
#include "toolkit/WordSlider.h"
#include "toolkit/WordSpin.h"
#include "toolkit/WordTable.h"

namespace varnek {
namespace {

SensorMemory MemoryOf(Word target) {
    return target == TargetEeprom ? SensorMemory::Eeprom : SensorMemory::Ram;
}

// Reads or writes one setting word on its control (word 13 is the group panel's switch).
Word GetSettingControl(App& app, int word) {
    SettingsPanel& p = *app.PARAP;
    switch (word) {
        case Power: return p.power->GetValue();
        case Pmode: return p.pmode->GetValue();
        case Evalmode: return p.evalmode->GetValue();
        case MaxcolNo: return p.maxcolNo->GetValue();
        case Outmode: return p.outmode->GetValue();
        case Trigger: return p.trigger->GetValue();
        case Exteach: return p.exteach->GetValue();
        case Calcmode: return p.calcmode->GetValue();
        case ColorGroups: return app.PGROUP->colorGroups->GetValue();
        default: return p.numericField(word)->GetValue();
    }
}

void SetSettingControl(App& app, int word, Word value) {
    SettingsPanel& p = *app.PARAP;
    switch (word) {
        case Power: p.power->SetValue(value); break;
        case Pmode: p.pmode->SetValue(value); break;
        case Evalmode: p.evalmode->SetValue(value); break;
        case MaxcolNo: p.maxcolNo->SetValue(value); break;
        case Outmode: p.outmode->SetValue(value); break;
        case Trigger: p.trigger->SetValue(value); break;
        case Exteach: p.exteach->SetValue(value); break;
        case Calcmode: p.calcmode->SetValue(value); break;
        case ColorGroups: app.PGROUP->colorGroups->SetValue(value); break;
        default: p.numericField(word)->SetValue(value); break;
    }
}

// The file dialog (to save, or to load an existing file); an empty path when nothing was
// chosen. Remembers the folder chosen.
QString ChooseParameterFile(App& app, bool forLoading) {
    FileSelectRequest request{app.transfer.parameterFileDir, QString::fromLatin1(files::kParameterFile),
                              QStringLiteral("*.ini"), QStringLiteral("Parameter"), true};
    request.mustExist = forLoading;
    const FileSelection chosen = app.popups.FileSelectPopup(request);
    if (chosen.result <= 0 || chosen.path.isEmpty()) return {};
    app.transfer.parameterFileDir = QFileInfo(chosen.path).absolutePath();
    return chosen.path;
}

}  // namespace

void ReadSettingsFromPanel(App& app) {
    for (int k = 0; k < kHeaderWords - 1; ++k) app.link.settings[k] = GetSettingControl(app, k);
    for (int r = 0; r < kCttRows; ++r) {
        app.link.ctt.CttGroups[r] = GetTableCellVal(app.PGROUP->gridGroups, 1, r + 1);
        for (int k = 0; k < kCttValuesPerRow; ++k)
            app.link.ctt.CttValues[r][k] = GetTableCellVal(app.TTP->gridCtt, k + 1, r + 1);
    }
}

void ShowSettingsOnPanel(App& app) {
    for (int k = 0; k < kHeaderWords - 1; ++k) SetSettingControl(app, k, app.link.settings[k]);
    for (int r = 0; r < kCttRows; ++r) {
        SetTableCellVal(app.PGROUP->gridGroups, 1, r + 1, app.link.ctt.CttGroups[r]);
        for (int k = 0; k < kCttValuesPerRow; ++k)
            SetTableCellVal(app.TTP->gridCtt, k + 1, r + 1, app.link.ctt.CttValues[r][k]);
    }
}

void RefreshAfterRead(App& app) {
    app.PARAP->exteach->SetValue(app.link.settings[Exteach]);
    app.PARAP->pmode->SetValue(app.link.settings[Pmode]);
    ApplyExternalTeachMode(app);
    ShowSettingsOnPanel(app);
    ApplyAllSettings(app);
}

void SendParameters(App& app) {
    ReadSettingsFromPanel(app);
    SendParameterSet(app.link, app.transport, MemoryOf(app.transfer.TransferTarget));
}

void GetParameters(App& app) {
    app.RunFlag = 0;
    GetParameterSet(app.link, app.transport, MemoryOf(app.transfer.TransferTarget));
    if (app.link.LinkOk() == 0) return;
    RefreshAfterRead(app);
}

void SaveParameterFile(App& app) {
    const QString path = ChooseParameterFile(app, false);
    if (path.isEmpty()) return;
    ReadSettingsFromPanel(app);
    if (!SaveParameterSet(app.link, path))
        app.popups.MessagePopup(QStringLiteral("ATTENTION!"),
                                QStringLiteral("The parameter file could not be saved: \n%1").arg(QDir::toNativeSeparators(path)));
}

void LoadParameterFile(App& app) {
    const QString path = ChooseParameterFile(app, true);
    if (path.isEmpty()) return;
    const ParameterFileResult file = ReadParameterFile(path);
    if (!file.ok) {
        // A short or damaged file changes nothing: no value is invented or half-loaded.
        app.popups.MessagePopup(QStringLiteral("ATTENTION!"),
                                QStringLiteral("The parameter file was not loaded because %1: \n%2 \n\nNo parameter was changed.")
                                    .arg(file.error, QDir::toNativeSeparators(path)));
        return;
    }
    TakeParameterWords(app.link, file.words);
    RefreshAfterRead(app);
}

void SelectTransferTarget(App& app, Word target) {
    app.transfer.TransferTarget = target;
    emit app.transferTargetSelected(target);
}

void ConnectTransferCallbacks(App& app, const TransferButtons& b) {
    const auto targetButton = [&app](QPushButton* button, Word target) {
        QObject::connect(button, &QPushButton::clicked, &app, [&app, target](bool on) {
            SelectTransferTarget(app, on ? target : TargetRam);
        });
        app.Info(button, QStringLiteral(" Select source respectively the target for the parameter transfer."));
    };
    targetButton(b.ram, TargetRam);
    targetButton(b.eeprom, TargetEeprom);
    targetButton(b.file, TargetFile);

    QObject::connect(b.send, &QPushButton::clicked, &app, [&app] {
        CommitPendingEdit();
        SetBusy(app, 1);
        if (app.transfer.TransferTarget == TargetFile)
            SaveParameterFile(app);
        else
            SendParameters(app);
        SetBusy(app, 0);
    });
    QObject::connect(b.get, &QPushButton::clicked, &app, [&app] {
        SetBusy(app, 1);
        if (app.transfer.TransferTarget == TargetFile)
            LoadParameterFile(app);
        else
            GetParameters(app);
        SetBusy(app, 0);
    });
    app.Info(b.send, QStringLiteral(" All the parameters of the PC-User-Interface are transferred to the sensor or to a selectable file. \n The target of the parameter transfer is determined by the select button (RAM, EEPROM, FILE). \n\n Shortcut Key: F9. "));
    app.Info(b.get, QStringLiteral(" Sensor or file parameters are transferred to the PC-User-Interface. \n The source of the parameter transfer is determined by the select button (RAM, EEPROM, FILE). \n\n Shortcut Key: F10. "));
}

}  // namespace varnek
