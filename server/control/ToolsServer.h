#pragma once
// The one server of a process as its host sees it: the engine, the console queue that carries the
// engine's log and the console's output to the host's console window, and the console interpreter.
//
// Threads: the host calls every public operation on its GUI thread; Log is also called by the
// engine on its io thread. The queue and the console window are guarded by QueueLock, which is
// held while the window is told of a line, so a window that CloseConsole detached is never told
// again (the host may destroy it right after).
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "ConsoleCommand.h"
#include "ConsoleQueue.h"
#include "ServerConfig.h"
#include "ServerU.h"

class QObject;
class QWidget;

namespace ServerControl {

class TToolsServer {
public:
  // Creates and starts the engine; throws what the engine throws (a discovery port in use).
  explicit TToolsServer(ServerU::TServerConfig config = ServerU::TServerConfig::FromEnvironment());
  // Destroys the engine first: it still logs while it shuts down.
  ~TToolsServer();
  TToolsServer(const TToolsServer&) = delete;
  TToolsServer& operator=(const TToolsServer&) = delete;

  // Queues one console line (dropped without a window, or when its text is queued already) and
  // tells the window.
  void Log(const std::string& text, int kind);
  // Carries out one console command line. Throws std::invalid_argument for a port that is not a
  // number, std::system_error when the new port cannot be listened on.
  void Execute(const std::string& commandLine);
  // Logs the interpreter's fixed output line `number` (0 to 4) with `text`.
  void Report(int number, const std::string& text);
  void ShowSettings(QWidget* parent);

  // The console window's side: attach (and tell it once), fetch one line (and tell it again),
  // detach (lines stay queued).
  void AttachConsole(QObject* window);
  bool ReadConsole(std::uint8_t& kind, std::string& text);
  void DetachConsole();

  std::unique_ptr<ServerU::TServer> Server;

private:
  struct TCommandRow;
  void PostToConsole();  // QueueLock held
  // Sets or clears the engine's log handler; QueueLock not held.
  void ListenToEngine(bool listen);

  void CommandBroadcast(const TConsoleCommand& command);
  void CommandSysmsg(const TConsoleCommand& command);
  void CommandRename(const TConsoleCommand& command);
  void CommandSetPort(const TConsoleCommand& command);
  void CommandGetPort(const TConsoleCommand& command);
  void CommandOp(const TConsoleCommand& command);
  void CommandDeop(const TConsoleCommand& command);
  void CommandKlients(const TConsoleCommand& command);
  void CommandBanList(const TConsoleCommand& command);
  void CommandBan(const TConsoleCommand& command);
  void CommandDeban(const TConsoleCommand& command);
  void CommandKick(const TConsoleCommand& command);
  void CommandPing(const TConsoleCommand& command);
  void CommandSetTopic(const TConsoleCommand& command);
  void CommandDelete(const TConsoleCommand& command);
  void CommandKey(const TConsoleCommand& command);
  void CommandCryptPass(const TConsoleCommand& command);
  // A nick that no record has is reported on the console (fixed line 2).
  void ReportOutcome(ServerU::TOutcome outcome, const std::string& nick);

  std::mutex QueueLock;
  QObject* ConsoleWindow = nullptr;  // written on the GUI thread, read by Log anywhere
  TConsoleQueue ConsoleQueue;
};

}  // namespace ServerControl
