// Connection management: the link settings and their files, the connection attempt with the
// sensor's identification, the server-name history and the baud-rate change.
#pragma once

class QPushButton;

namespace varnek {

class App;

// Takes the link settings from "ComSettings.cfg" into the program and the connection panel
// (the COM-port list filled for the file's port); false when there is no readable file, and
// the link falls back to RS-232 on COM1 at baud index 1.
bool LoadComSettings(App& app);
void SaveComSettings(App& app);
void ShowInterfaceControls(App& app);
void TryToConnect(App& app);
void IdentifySensor(App& app);
void UpdateServerHistory(App& app);
void ChangeBaudrate(App& app);
void CBF_EditID(App& app);
// Switches the sensor's triggered transmission off; no answer is awaited.
void StopTrigRec(App& app);
// Fills the COM-port list with COM1 to COM4 and the ports this machine offers, and selects
// `selected` (listed as well when the machine does not report it). Asking the machine for its
// ports takes tens of milliseconds; with `askMachine` false only COM1 to COM4 and `selected`
// are listed, and the machine is asked when the connection panel is first shown.
void FillComPortList(App& app, unsigned short selected, bool askMachine = true);

// `connectButton` is the main window's CONNECT button, which opens the connection panel.
void ConnectConnectionCallbacks(App& app, QPushButton* connectButton);

}  // namespace varnek
