// The event loop every program of the project runs on.
#pragma once

#include <QtGlobal>

namespace varnek {

// Chooses Qt's own event dispatcher over GLib's main loop; call it before the application
// object is made (threads started later follow the same choice).
//
// Live mode wakes the loop several times per frame: the answer, the redraws it posts, the
// pause's timer. GLib's loop writes its wake-up descriptor once for every posted event and
// polls again before each dispatch; Qt's dispatcher wakes itself once until the loop has run.
// On a quiet machine that is about a quarter of the main thread's CPU in live mode, and half
// of its system calls.
//
// Nothing of the program needs GLib's loop: its file dialogs are Qt's own, and so is its
// colour dialog. Whoever still wants GLib's loop starts a program with QT_NO_GLIB set to an
// empty value; a value already set is left as it is.
inline void UseQtEventDispatcher() {
    if (!qEnvironmentVariableIsSet("QT_NO_GLIB")) qputenv("QT_NO_GLIB", "1");
}

}  // namespace varnek
