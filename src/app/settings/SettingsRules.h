// The rules of the settings panel: which controls are offered, dimmed, forced or relabelled in
// which mode, the colour and group limits with their warnings, the calculation-mode change
// (sent to the sensor at once), and the colour teach table and group table behaviour.
#pragma once

namespace varnek {

class App;

void ApplyPowerMode(App& app);
void ApplyExternalTeachMode(App& app);
void ApplyTriggerMode(App& app);
void ApplyEvaluationMode(App& app);
void CheckColourLimits(App& app);
void ChangeCalculationMode(App& app);
void ApplyAllSettings(App& app);

// Teach table and group table.
void ApplyCalculationModeLabels(App& app);
void ConvertCttLayout(App& app);
void CBF_EditGridGroups(App& app);
void ResetGroupTable(App& app);

void ConnectSettingsCallbacks(App& app);

}  // namespace varnek
