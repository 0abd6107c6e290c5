/*
 * Implements the session fixture: one shared QCoreApplication, an event log that turns each
 * session's callbacks into text lines, and helpers that make sessions for the fixture's engine,
 * connect them and wait on the engine's record of what each address sent. NewSession gives every
 * session its own log, kept in Logs under the session's address until TearDown, and Events looks
 * it up there. SyncSession relies on the session answering a "PIG" with a "POG" in order with
 * everything sent before it, so a new "POG" proves that the earlier lines were handled.
 */
#include "SessionFixture.h"

#include <algorithm>
#include <unistd.h>

#include <QCoreApplication>
#include <QStandardPaths>

#include "ColorText.h"

namespace Testing {

void EnsureApplication()
{
  if (QCoreApplication::instance() != nullptr)
    return;
  QStandardPaths::setTestModeEnabled(true);
  // argc and argv are static because QCoreApplication keeps them for its whole life; the
  // application is static too and lives until the program ends, so later calls stop at the check
  // above.
  static int argc = 1;
  static char name[] = "session-test";
  static char* argv[] = {name, nullptr};
  static QCoreApplication application(argc, argv);
}

void TEventLog::Attach(KlientU::TKlient& session)
{
  using KlientU::TKlient;
  // Each handler captures this log, which Logs keeps alive. Attach replaces any handler the
  // session already had.
  session.OnMessage = [this](TKlient&, int sender, int recipient, const std::string& text, Protocol::TColor color,
                             const Protocol::TDateTime&) {
    Lines.push_back("Message " + std::to_string(sender) + " " + std::to_string(recipient) + " " + text + " " +
                    Protocol::WriteColor(color));
  };
  session.OnStatus = [this](TKlient&, const std::string& text) { Lines.push_back("Status " + text); };
  session.OnUsersChanged = [this](TKlient& s) {
    std::string list;
    for (const auto& user : s.Users.Items)
      list += (list.empty() ? "" : ",") + user.Nick + std::to_string(user.Rights);
    Lines.push_back("UsersChanged " + list);
  };
  session.OnUserEvent = [this](TKlient&, int index, KlientU::TUserEventKind kind) {
    Lines.push_back("UserEvent " + std::to_string(index) + " " + std::to_string(static_cast<int>(kind)));
  };
  session.OnFileReceived = [this](TKlient&, const std::string& name) { Lines.push_back("FileReceived " + name); };
  session.OnPluginData = [this](TKlient&, int sender, const std::string& data) {
    Lines.push_back("Plugin " + std::to_string(sender) + " " + data);
  };
  session.OnError = [this](TKlient&, const std::string& text) { Lines.push_back("Error " + text); };
  session.OnDisconnected = [this](TKlient&) { Lines.push_back("Disconnected"); };
}

std::vector<std::string> TEventLog::With(const std::string& prefix) const
{
  std::vector<std::string> found;
  for (const auto& line : Lines)
    if (line.starts_with(prefix))
      found.push_back(line);
  return found;
}

bool TEventLog::Has(const std::string& line) const
{
  return std::find(Lines.begin(), Lines.end(), line) != Lines.end();
}

void TSessionFixture::SetUp()
{
  EnsureApplication();
  TEngineFixture::SetUp();
  // The sessions' searches listen on the port the engine answers to.
  ::close(ClientUdpSocket);
  ClientUdpSocket = -1;
  Temp = TestFolder("chat-session");
}

void TSessionFixture::TearDown()
{
  // The logs go before the engine's teardown. The sessions themselves belong to the test body and
  // are gone by now.
  Logs.clear();
  TEngineFixture::TearDown();
  std::error_code ignored;
  std::filesystem::remove_all(Temp, ignored);
}

KlientU::TSessionConfig TSessionFixture::SessionConfig()
{
  KlientU::TSessionConfig config;
  // Without a running engine, for example after StopServer, the fixture's own Config ports are
  // used.
  config.TcpPort = Server ? static_cast<std::uint16_t>(Server->GetPort()) : Config.TcpPort;
  config.ServerUdpPort = Server ? Server->DiscoveryPort() : Config.ServerUdpPort;
  config.ClientUdpPort = Config.ClientUdpPort;
  // A loopback broadcast keeps the server search on this machine.
  config.BroadcastAddress = "127.255.255.255";
  config.SearchTime = 1000ms;
  return config;
}

std::unique_ptr<KlientU::TKlient> TSessionFixture::NewSession(const std::string& nick, const std::string& source)
{
  auto config = SessionConfig();
  config.SourceAddress = source;
  auto session = std::make_unique<KlientU::TKlient>(config);
  session->Nick = nick;
  // One folder per nick, for example Temp/received-Bob, so files received by two sessions never
  // mix.
  session->ReceivedFolder = QString::fromStdString((Temp / ("received-" + nick)).string());
  auto log = std::make_unique<TEventLog>();
  log->Attach(*session);
  // Keyed by the session's address. Events uses at(), so it throws out_of_range for a session not
  // made here.
  Logs[session.get()] = std::move(log);
  return session;
}

std::unique_ptr<KlientU::TKlient> TSessionFixture::JoinSession(const std::string& nick, const std::string& source,
                                                               bool canHost)
{
  auto session = NewSession(nick, source);
  if (canHost)
    session->OnServerLost = [](KlientU::TKlient&) {};
  // EXPECT rather than ASSERT: a failed join is reported, and the session is still returned.
  EXPECT_TRUE(session->Connect("127.0.0.1", Server->GetPort())) << "no connection for " << nick;
  EXPECT_TRUE(WaitUntil([&] { return IndexOfNick(nick) != -1; })) << "the engine never took " << nick;
  EXPECT_TRUE(SyncSession(nick, source.empty() ? "127.0.0.1" : source));
  return session;
}

bool TSessionFixture::WaitForLineFrom(const std::string& ip, const std::string& line, std::chrono::milliseconds bound)
{
  return WaitUntil([&] { return HasReadFrom(ip, line); }, bound);
}

void TSessionFixture::SendTo(const std::string& nick, const std::string& line)
{
  EXPECT_TRUE(ServerU::TEngineProbe::Unicast(*Server, nick, line)) << "no client " << nick;
}

bool TSessionFixture::SyncSession(const std::string& nick, const std::string& ip)
{
  // Counts the session's "POG" answers: the next one after this "PIG" proves the order.
  const auto pongs = [&] {
    const auto lines = LinesFrom(ip);
    return std::count(lines.begin(), lines.end(), "POG");
  };
  // Example: with 2 "POG" lines already read and Syncs at 2, "PIG3" goes out, and the wait ends
  // once a third "POG" is read.
  const auto before = pongs();
  // A payload of its own: two syncs in a row must not look like one line written again.
  SendTo(nick, "PIG" + std::to_string(++Syncs));
  return WaitUntil([&] { return pongs() > before; });
}

}  // namespace Testing
