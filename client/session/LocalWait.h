#pragma once
// Waiting on the GUI thread without freezing it: pending events (window events, socket data,
// timers) keep running while the wait lasts, so handlers can run nested inside it.
#include <chrono>
#include <functional>

namespace KlientU {

// Lets events run until `done` gives true or `bound` has passed; true when done. `done` is
// checked first, so a condition already met returns at once.
bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds bound);

// How many WaitFor calls are running on this thread, one inside another. While any runs, the code
// that called it is still on the stack: an owner must not free what that code uses.
int ActiveWaits();

}  // namespace KlientU
