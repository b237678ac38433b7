// Parameter transfer: the sensor's parameter set and colour teach table between the panels,
// the program's copy, the sensor's RAM or EEPROM, and a parameter file.
#pragma once

class QPushButton;

namespace varnek {

class App;

void SendParameters(App& app);
void GetParameters(App& app);
void SaveParameterFile(App& app);
void LoadParameterFile(App& app);
// Controls and grids -> SensorSettings and CTT (Reserved15 is never touched).
void ReadSettingsFromPanel(App& app);
// SensorSettings and CTT -> controls and grids.
void ShowSettingsOnPanel(App& app);
// The panel update after a successful read from the sensor or a file.
void RefreshAfterRead(App& app);

// Makes `target` (1 RAM, 2 EEPROM, 3 FILE) the transfer target; the main window marks its
// button (App::transferTargetSelected).
void SelectTransferTarget(App& app, unsigned short target);

// The main window's transfer-target buttons and SEND and GET.
struct TransferButtons {
    QPushButton* ram;
    QPushButton* eeprom;
    QPushButton* file;
    QPushButton* send;
    QPushButton* get;
};
void ConnectTransferCallbacks(App& app, const TransferButtons& buttons);

}  // namespace varnek
