/*
 * Runs a real engine for each test on ports the system picks and in a relay folder of the test's
 * own, collects the engine's log lines under a mutex with a condition variable, and joins clients
 * through TLineClient. SetUp prepares Config and the client UDP socket. StartServer must run after
 * any Config change and before Connect, Join, IndexOfNick, WaitForClients or Locked, since those
 * dereference Server. TearDown stops the engine before it closes the socket and deletes the
 * folder. Log waits wake on LogChanged, while client counts are polled every 5 ms under the engine
 * lock.
 */
#include "EngineFixture.h"

#include <algorithm>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include "Ports.h"

namespace Testing {

void TEngineFixture::SetUp()
{
  // Broadcasts stay on loopback even when a developer runs a test outside the private namespace.
  Config.BroadcastAddress = "127.255.255.255";
  // Port 0 leaves the choice of free ports to the engine, so no fixed numbers are used; Connect
  // reads the real TCP port back through GetPort.
  Config.TcpPort = 0;
  Config.ServerUdpPort = 0;

  // The searching side's port: a real socket, so the server's answers have somewhere to go.
  ClientUdpSocket = BoundSocket(SOCK_DGRAM, Config.ClientUdpPort);
  // BoundSocket takes Config.ClientUdpPort by reference and writes the chosen port into it, so the
  // engine started later sends its datagrams to this socket; a negative descriptor ends SetUp
  // here.
  ASSERT_GE(ClientUdpSocket, 0);

  RelayFolder = TestFolder("chat-relay");
  Config.RelayFolder = RelayFolder.string();
}

std::filesystem::path TEngineFixture::TestFolder(const std::string& prefix)
{
  const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
  // The name joins prefix, process id, suite and test, for example
  // "chat-relay-4242-TRunningEngine-Joins"; remove_all first clears anything left under the same
  // name, so the folder starts empty.
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() /
      (prefix + "-" + std::to_string(::getpid()) + "-" + test->test_suite_name() + "-" + test->name());
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  return folder;
}

void TEngineFixture::StopServer()
{
  // Destroying the engine it owns closes its clients; Server is cleared as well, even when it
  // points to an engine the test hosts itself, which is not destroyed here.
  OwnedServer.reset();
  Server = nullptr;
}

void TEngineFixture::TearDown()
{
  // The engine goes first, while the relay folder still exists; the error_code overload of
  // remove_all reports failures in `ignored` instead of throwing.
  StopServer();
  if (ClientUdpSocket >= 0)
    ::close(ClientUdpSocket);
  std::error_code ignored;
  std::filesystem::remove_all(RelayFolder, ignored);
}

void TEngineFixture::StartServer()
{
  OwnedServer = std::make_unique<ServerU::TServer>(Config);
  Server = OwnedServer.get();
  // The handler captures this and may run on engine threads; the lock covers only the push, and
  // notify_all comes after the lock is released so woken waiters can take the mutex at once.
  Server->SetLogHandler([this](const std::string& text, int kind) {
    {
      std::lock_guard logLock(LogMutex);
      Log.push_back({text, kind});
    }
    LogChanged.notify_all();
  });
}

std::unique_ptr<TLineClient> TEngineFixture::Connect(const std::string& source)
{
  // Counting before the connect and waiting for one more record means Connect returns only after
  // the engine registered this connection, for example 2 records before, then a wait for 3.
  const int before = Locked([](ServerU::TEngineState& s) { return s.Clients.Count(); });
  auto client = std::make_unique<TLineClient>(static_cast<std::uint16_t>(Server->GetPort()), source);
  WaitForClients(before + 1);
  return client;
}

std::unique_ptr<TLineClient> TEngineFixture::Join(const std::string& nick, const std::string& source)
{
  auto client = Connect(source);
  // Lines before the welcome and the checksum are dropped by ReadUntil; the final "RPL"
  // acknowledges what was read.
  client->Send("STN" + nick);
  EXPECT_TRUE(client->ReadUntil("SPTSystem").has_value()) << "no welcome for " << nick;
  EXPECT_TRUE(client->ReadUntil("LCS").has_value()) << "no checksum for " << nick;
  client->Send("RPL");
  return client;
}

std::vector<std::unique_ptr<TLineClient>> TEngineFixture::JoinQuietly(const std::vector<std::string>& nicks)
{
  std::vector<std::unique_ptr<TLineClient>> clients;
  for (const auto& nick : nicks) {
    auto client = Join(nick, "127.0.0." + std::to_string(2 + clients.size()));
    // Join's acknowledgement of "LCS" must be handled before the next "ONL" goes to this client.
    client->Sync();
    // Each earlier client reads and acknowledges the newcomer's arrival; with Jana already in,
    // joining Karel makes Jana read "ONLKarel1".
    for (const auto& earlier : clients)
      EXPECT_EQ(earlier->ReadAck(), "ONL" + nick + "1") << "no arrival of " << nick;
    clients.push_back(std::move(client));
  }
  return clients;
}

int TEngineFixture::IndexOfNick(const std::string& nick)
{
  return Locked([&](ServerU::TEngineState& s) { return s.Clients.IndexOfNick(nick); });
}

// Polls every 5 ms and needs the exact count, not at least that many; false once the deadline
// passes.
bool TEngineFixture::WaitForClients(int count, std::chrono::milliseconds timeout)
{
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    if (Locked([](ServerU::TEngineState& s) { return s.Clients.Count(); }) == count)
      return true;
    std::this_thread::sleep_for(5ms);
  }
  return false;
}

bool TEngineFixture::WaitForLog(const std::string& text, int kind, std::chrono::milliseconds timeout)
{
  std::unique_lock lock(LogMutex);
  // The predicate scans the whole log on every wake-up, so a matching line logged before this call
  // counts too.
  return LogChanged.wait_for(lock, timeout, [&] {
    for (const auto& line : Log)
      if (line.Kind == kind && line.Text.find(text) != std::string::npos)
        return true;
    return false;
  });
}

std::vector<TLogLine> TEngineFixture::LogLines()
{
  std::lock_guard lock(LogMutex);
  // Returns a copy, so callers walk it without holding LogMutex while the engine keeps logging.
  return Log;
}

bool TEngineFixture::HasReadFrom(const std::string& ip, const std::string& line)
{
  const auto lines = LinesFrom(ip);
  // The line must match exactly, after the address prefix is removed.
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

std::vector<std::string> TEngineFixture::LinesFrom(const std::string& ip)
{
  std::vector<std::string> lines;
  const std::string prefix = ip + " : ";
  for (const auto& line : LogLines())
    if (line.Kind == 0 && line.Text.starts_with(prefix) && line.Text != prefix + "RPL")
      lines.push_back(line.Text.substr(prefix.size()));
  return lines;
}

}  // namespace Testing
