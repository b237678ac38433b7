// Buttons of the main panel take no focus and the F-keys move none, so a value typed into a
// field or a table cell without Enter would stay uncommitted while an operation reads the
// panel. Every operation that reads controls calls CommitPendingEdit first.
#pragma once

namespace varnek {

// Commits what the operator typed into the focused field or open cell editor exactly as Enter
// would: the value is taken, the control's commit signal fires (and with it every rule that
// hangs on it), and a cell editor is closed. Focus stays where it is. Nothing happens when no
// edit is pending.
void CommitPendingEdit();

}  // namespace varnek
