#pragma once
// The client's own window messages, as Qt event types.
#include <QEvent>

namespace Windows {

// Posted by the server library to the console window for each console line that waits, and sent
// by a plug-in to the main window to ask to be unloaded.
inline constexpr QEvent::Type ConsoleLineEvent = QEvent::Type(1824);
// The same number as the main window receives it: a plug-in asks to be unloaded.
inline constexpr QEvent::Type PlugInUnloadEvent = QEvent::Type(1824);
// Sent by the search window's "Stop search" to the main window, which ends the session's search.
inline constexpr QEvent::Type StopSearchEvent = QEvent::Type(1834);

}  // namespace Windows
