#pragma once
// The contract between the chat program `chat` and a plug-in library. A plug-in is a shared library
// (`*.so`) in the folder "Plug-Ins" (or the folder `chat --plugins DIR` names) that exports, with C
// linkage, the functions declared below. Include this header in the plug-in's source that defines
// them: the compiler then checks that the definitions match what the host calls.
//
// Threads: the host calls every export on the GUI thread, and every session event a plug-in
// receives arrives on that thread too. A plug-in never calls the session from another thread.
//
// Texts: the session's texts (nicks, "CBE" data) are Windows-1250 byte strings, as on the wire; the
// display name from Info is UTF-8, as the windows show it.
//
// The whole guide, with what the host guarantees when it unloads a plug-in: plugins/README.md.
#include <string>

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

#include "KlientU.h"

#define CHAT_PLUGIN_EXPORT extern "C" __attribute__((visibility("default")))

namespace ChatPlugin {

// The request to be unloaded, posted to the main window. Its parameters are not used.
inline constexpr QEvent::Type UnloadEvent = QEvent::Type(1824);

// Asks the host to unload this plug-in. The host handles the request later, from its top-level
// event loop, after calling Done; the caller may go on running until it returns.
inline void RequestUnload(QWidget* mainWindow)
{
  QCoreApplication::postEvent(mainWindow, new QEvent(UnloadEvent));
}

// The data a session answers with when it has no plug-in ("CBE" + nick + "$#@" + "OFF").
inline constexpr const char* NoPluginAnswer = "OFF";

// Version of this contract; a plug-in states the one it was built with through
// CHAT_PLUGIN_CONTRACT below, and the host refuses a plug-in built for another.
inline constexpr int ContractVersion = 1;

using TInfo = void (*)(std::string& displayName);
using TInit = void (*)(QWidget* mainWindow, KlientU::TKlient& session);
using TDone = void (*)();
using TContract = int (*)();

}  // namespace ChatPlugin

// Required. Stores the plug-in's display name (UTF-8; the host shows at most 64 characters of its
// first line) into `displayName`, which is empty on entry. Called right after loading, only to learn
// the name; the library is unloaded again right after. It must not touch anything else.
CHAT_PLUGIN_EXPORT void Info(std::string& displayName);

// Required. Starts the plug-in: `mainWindow` is the chat's main window (a parent for the plug-in's
// windows, and where RequestUnload posts), `session` the chat's session, lent for the plug-in's
// life. Called once per start; the host starts no second plug-in while one runs.
CHAT_PLUGIN_EXPORT void Init(QWidget* mainWindow, KlientU::TKlient& session);

// Optional. Called before the library is unloaded: delete every window, timer and object the
// plug-in made, and stop everything that would run its code later.
CHAT_PLUGIN_EXPORT void Done();

// Optional: the contract version the plug-in was built with. CHAT_PLUGIN_CONTRACT defines it.
CHAT_PLUGIN_EXPORT int ChatPluginContract();

#define CHAT_PLUGIN_CONTRACT                  \
  CHAT_PLUGIN_EXPORT int ChatPluginContract() \
  {                                           \
    return ChatPlugin::ContractVersion;       \
  }
