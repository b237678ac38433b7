// Teaching: the labels of the mean-value teach panel that follow the modes.
#pragma once

namespace varnek {

class App;

// Relabels the mean-value teach panel after a change of the evaluation or calculation mode.
void SetMeanTeachLabels(App& app);

}  // namespace varnek
