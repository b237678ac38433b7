// Event pumping for the polling loops: every long operation runs inside the callback that
// started it and keeps the interface alive by processing pending events between its steps.
#pragma once

#include <chrono>

namespace varnek {

// Seconds on a monotonic clock, as a double.
double Timer();

// Handles all pending events (re-entrantly runs any callback, above all the Stop button),
// then returns at once.
void ProcessSystemEvents();

// Handles pending events; when there are none, sleeps until the next event arrives or
// `maxWait` has passed. Polling loops use it so that a wait does not keep a core busy.
void WaitForEvents(std::chrono::milliseconds maxWait);

// Waits `seconds`, processing events meanwhile, without spinning.
void DelayWithEvents(double seconds);

// Plain pause without event processing.
void Sleep(int milliseconds);

}  // namespace varnek
