#include "teach/TeachOps.h"

#include "settings/SettingsPanel.h"
#include "shell/App.h"
#include "shell/toolkit/ValueRing.h"

namespace varnek {

void SetMeanTeachLabels(App& app) {
    // The mean-value teach panel has no mode-dependent controls yet; the evaluation mode is
    // taken into the program's copy as the panel's labels will need it.
    app.link.settings[Evalmode] = app.PARAP->evalmode->GetValue();
}

}  // namespace varnek
