#pragma once
// The shared library `server` (libserver.so): the chat server engine, hosted in the calling
// process. At most one server exists per process. Call every function from one thread, the host's
// GUI (or main) thread.
//
// Texts are Windows-1250 byte strings, NUL-terminated. No C++ exception crosses these functions:
// a function that can fail returns false and, when `error` is not null, stores a message in
// *error. Every text the library hands out (*error, *text) is allocated with malloc and belongs to
// the caller, who releases it with free(); TServerText below does that.
#include <cstdint>
#include <cstdlib>

class QObject;
class QWidget;

// The event type the library posts to the console window for each console line that waits;
// the window answers each such event with one ReadCommand.
inline constexpr int ServerConsoleEvent = 1824;

#define CHAT_SERVER_EXPORT __attribute__((visibility("default")))

extern "C" {

// Creates and starts the server unless one exists (then does nothing and returns true). On
// failure (for example the discovery port is taken) no server exists afterwards.
CHAT_SERVER_EXPORT bool CreateServer(char** error);
// Tells the users the server shuts down ("SDW"), closes everything and frees the server. Returns
// once that is done (bounded, about 2 s at most). Nothing without a server.
CHAT_SERVER_EXPORT void DestroyServer();
CHAT_SERVER_EXPORT bool AssignedServer();
// Attaches the console window and posts it one ServerConsoleEvent. Replaces an earlier window.
CHAT_SERVER_EXPORT void InitCommandLine(QObject* window);
// Hands out the oldest console line and its kind (0 to 4) and posts the next event; returns false
// and leaves both untouched when nothing waits or no server exists.
CHAT_SERVER_EXPORT bool ReadCommand(std::uint8_t* kind, char** text);
// Carries out one console command line. Returns false with a message when the command fails (a
// port that is not a number, a port that cannot be listened on); the host shows that message.
// Without a server: nothing, true.
CHAT_SERVER_EXPORT bool Command(const char* line, char** error);
// Detaches the console window: it is told nothing more, and may be destroyed right after. Lines
// already queued stay for the next window.
CHAT_SERVER_EXPORT void CloseCommandLine();
// Shows the server's settings dialog, modal over `parent`; returns when it closes.
CHAT_SERVER_EXPORT void ShowSetting(QWidget* parent);

}  // extern "C"

// Owns one text handed out by the library and frees it.
struct TServerText {
  char* Text = nullptr;
  TServerText() = default;
  TServerText(const TServerText&) = delete;
  TServerText& operator=(const TServerText&) = delete;
  ~TServerText() { std::free(Text); }
  char** operator&() { return &Text; }
  const char* c_str() const { return Text ? Text : ""; }
};
