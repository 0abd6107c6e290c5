// The search for servers on the loopback broadcast: the real engine's answer and announcement,
// scripted servers on other loopback addresses, stopping, and searches that overlap.
#include <algorithm>
#include <unistd.h>

#include <QTimer>

#include "ScriptedServers.h"
#include "SessionFixture.h"

namespace Testing {
namespace {

using KlientU::TSearchEnd;

using SessionSearch = TSessionFixture;

TEST_F(SessionSearch, FindsTheEngineOnTheLoopbackBroadcast)
{
  StartServer();
  auto session = NewSession("Petr");
  session->Config.SearchTime = 10s;
  EXPECT_EQ(session->FindServer(), "127.0.0.1");
  EXPECT_EQ(session->LastSearch(), TSearchEnd::Answered);
  EXPECT_TRUE(WaitForLog("UDP incomming msg from 127.0.0.1", 4));
}

TEST_F(SessionSearch, SearchAndConnectJoinsTheServerFound)
{
  StartServer();
  auto session = NewSession("Petr");
  session->SearchAndConnect();
  EXPECT_TRUE(session->IsConnected());
  EXPECT_TRUE(WaitUntil([&] { return IndexOfNick("Petr") != -1; }));
}

TEST_F(SessionSearch, StopSearchEndsItEarly)
{
  // Nobody answers: only the stop can end this search before its minute is up.
  auto session = NewSession("Petr");
  session->Config.ServerUdpPort = FreeUdpPort();
  session->Config.SearchTime = 60s;
  QTimer::singleShot(100ms, [&] { session->StopSearch(); });
  EXPECT_EQ(session->FindServer(), "127.0.0.1");
  EXPECT_EQ(session->LastSearch(), TSearchEnd::Stopped);
  EXPECT_FALSE(session->SearchStopped);
}

TEST_F(SessionSearch, AStopAskedForBeforeEndsTheNextSearchOnly)
{
  auto session = NewSession("Petr");
  session->Config.ServerUdpPort = FreeUdpPort();
  session->Config.SearchTime = 60s;
  session->StopSearch();
  EXPECT_EQ(session->FindServer(), "127.0.0.1");
  EXPECT_EQ(session->LastSearch(), TSearchEnd::Stopped);
  session->Config.SearchTime = 200ms;
  EXPECT_EQ(session->FindServer(), "127.0.0.1");
  EXPECT_EQ(session->LastSearch(), TSearchEnd::TimedOut);
}

TEST_F(SessionSearch, FindsAServerThatStartsWhileItSearches)
{
  Config.ServerUdpPort = FreeUdpPort();
  auto session = NewSession("Petr");
  session->Config.ServerUdpPort = Config.ServerUdpPort;
  session->Config.SearchTime = 60s;
  // The probe went out before the server existed; its announcement is what is heard.
  QTimer::singleShot(200ms, [&] { StartServer(); });
  EXPECT_EQ(session->FindServer(), "127.0.0.1");
  EXPECT_EQ(session->LastSearch(), TSearchEnd::Answered);
}

TEST_F(SessionSearch, FindServersListsEachServerOnceButNeverThisMachine)
{
  const std::uint16_t serverPort = FreeUdpPort();
  TScriptedServers servers(serverPort, Config.ClientUdpPort, {"127.0.0.2", "127.0.0.3", "127.0.0.1"});
  ASSERT_TRUE(servers.Ready());
  auto session = NewSession("Petr");
  session->Config.ServerUdpPort = serverPort;
  session->Config.SearchTime = 1s;
  std::vector<std::string> list{"127.0.0.3"};
  std::vector<std::pair<int, int>> progress;
  session->FindServers(&list, [&](int position, int maximum) { progress.emplace_back(position, maximum); });
  EXPECT_EQ(list, (std::vector<std::string>{"127.0.0.3", "127.0.0.2"}));
  ASSERT_FALSE(progress.empty());
  EXPECT_EQ(progress.front(), std::make_pair(0, 1));
  EXPECT_EQ(progress.back(), std::make_pair(1, 1));
  // Each answer taken sends a fresh probe, but no more than ten after the first.
  EXPECT_GE(servers.Probes.load(), 2);
  EXPECT_LE(servers.Probes.load(), 1 + KlientU::TSearchRun::MaxReprobes);
  // Without a list or a bar it still runs.
  EXPECT_NO_THROW(session->FindServers(nullptr));
}

TEST_F(SessionSearch, SearchesThatOverlapShareOneAnswer)
{
  const std::uint16_t serverPort = FreeUdpPort();
  const int announcer = BoundUdp("127.0.0.2", serverPort);
  ASSERT_GE(announcer, 0);
  auto first = NewSession("Ann");
  auto second = NewSession("Bob");
  for (auto* session : {first.get(), second.get()}) {
    session->Config.ServerUdpPort = serverPort;
    session->Config.SearchTime = 60s;
  }
  std::string inner;
  // A second search starts inside the first one's wait; then a server announces itself.
  QTimer::singleShot(50ms, [&] { inner = second->FindServer(); });
  QTimer::singleShot(300ms, [&] { SendDatagram(announcer, Config.ClientUdpPort, "Activate"); });
  EXPECT_EQ(first->FindServer(), "127.0.0.2");
  EXPECT_EQ(inner, "127.0.0.2");
  EXPECT_EQ(first->LastSearch(), TSearchEnd::Answered);
  EXPECT_EQ(second->LastSearch(), TSearchEnd::Answered);
  ::close(announcer);
}

// A real answer sent right after the stranger's datagram is the barrier: the search ends with the
// first answer it takes, and names the server that sent it.
TEST_F(SessionSearch, DatagramsFromOtherPortsAreNoAnswer)
{
  const std::uint16_t serverPort = FreeUdpPort();
  const int stranger = BoundUdp("127.0.0.2", FreeUdpPort());
  const int server = BoundUdp("127.0.0.3", serverPort);
  ASSERT_GE(server, 0);
  auto session = NewSession("Petr");
  session->Config.ServerUdpPort = serverPort;
  session->Config.SearchTime = 60s;
  QTimer::singleShot(0ms, [&] {
    SendDatagram(stranger, Config.ClientUdpPort, "SERVER");
    SendDatagram(server, Config.ClientUdpPort, "SERVER");
  });
  EXPECT_EQ(session->FindServer(), "127.0.0.3");
  EXPECT_EQ(session->LastSearch(), TSearchEnd::Answered);
  ::close(stranger);
  ::close(server);
}

}  // namespace
}  // namespace Testing
