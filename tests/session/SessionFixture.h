#pragma once
// Sessions against a real engine on loopback, in one thread that runs Qt's event loop: the test
// body waits by letting events run until a condition holds (WaitUntil, bounded), so the sessions'
// sockets and timers work meanwhile while the engine runs on its own thread.
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <QTimer>

#include "EngineFixture.h"
#include "KlientU.h"
#include "QtWait.h"

namespace Testing {

// A QCoreApplication for the test executable, made on first use, with Qt's standard paths in test
// mode so that nothing is written into the real home.
void EnsureApplication();

// A session's events as text, in the order raised:
//   "Message <sender> <recipient> <text> <colour text>", "Status <text>",
//   "UsersChanged <nick><rights>,...", "UserEvent <index> <kind>", "NickRequired",
//   "FileReceived <name>", "ServerLost", "Plugin <sender> <data>", "Error <text>", "Disconnected".
class TEventLog {
public:
  void Attach(KlientU::TKlient& session);
  std::vector<std::string> Lines;
  // Lines starting with `prefix`.
  std::vector<std::string> With(const std::string& prefix) const;
  bool Has(const std::string& line) const;
  std::size_t Count(const std::string& prefix) const { return With(prefix).size(); }
};

class TSessionFixture : public TEngineFixture {
protected:
  void SetUp() override;
  void TearDown() override;

  // The ports of the running engine (the fixture's, when none runs), loopback broadcast, short
  // search, received files into a folder of the test's own.
  KlientU::TSessionConfig SessionConfig();
  // A session (not connected) with its event log attached.
  std::unique_ptr<KlientU::TKlient> NewSession(const std::string& nick, const std::string& source = "");
  // Connects to the engine and waits until the engine holds the nick and the session has
  // handled the server's answers to the join (its list is complete). With `canHost` the session
  // has an (empty) OnServerLost handler, so it offers itself as successor.
  std::unique_ptr<KlientU::TKlient> JoinSession(const std::string& nick, const std::string& source = "",
                                                bool canHost = false);
  TEventLog& Events(const KlientU::TKlient& session) { return *Logs.at(&session); }

  // Waits (letting events run) until the engine has read `line` from that address.
  bool WaitForLineFrom(const std::string& ip, const std::string& line, std::chrono::milliseconds bound = 5s);
  // Sends a line to the client with that nick through the engine, as the engine sends its own.
  void SendTo(const std::string& nick, const std::string& line);
  // Every line sent to the session before this call has been handled when it returns true: the
  // session answers a "PIG" in order with the others.
  bool SyncSession(const std::string& nick, const std::string& ip = "127.0.0.1");

  std::filesystem::path Temp;  // the test's own folder (received files, files to send)

private:
  std::map<const KlientU::TKlient*, std::unique_ptr<TEventLog>> Logs;
  int Syncs = 0;
};

}  // namespace Testing
