// Successor hand-over: the engine names a successor ("SPS"), then shuts down ("SDW"); the
// successor raises OnServerLost, whose handler starts a server here, and connects to it; the other
// session searches and finds that server by its announcement or its answer.
#include "SessionFixture.h"

namespace Testing {
namespace {

using SessionSuccessor = TSessionFixture;

TEST_F(SessionSuccessor, TheSuccessorHostsAndTheOthersFindIt)
{
  StartServer();
  const auto tcpPort = static_cast<std::uint16_t>(Server->GetPort());
  const auto udpPort = Server->DiscoveryPort();
  // The engine never names a client on its own machine: these sessions come from other addresses.
  auto host = JoinSession("Host", "127.0.0.2", true);
  auto other = JoinSession("Other", "127.0.0.3");
  int lost = 0;
  host->OnServerLost = [&](KlientU::TKlient&) {
    ++lost;
    Config.TcpPort = tcpPort;
    Config.ServerUdpPort = udpPort;
    StartServer();
  };

  Server->PingAll();
  ASSERT_TRUE(WaitUntil([&] { return host->Successor; }));
  EXPECT_FALSE(other->Successor);

  StopServer();  // "SDW" to both
  ASSERT_TRUE(WaitUntil([&] { return Server && IndexOfNick("Host") != -1 && IndexOfNick("Other") != -1; }, 15s));
  EXPECT_EQ(lost, 1);
  EXPECT_TRUE(host->IsConnected());
  EXPECT_TRUE(other->IsConnected());
  EXPECT_EQ(host->Host(), "127.0.0.1");
  EXPECT_EQ(other->LastSearch(), KlientU::TSearchEnd::Answered);
  EXPECT_EQ(Events(*other).Count("Status Connected to"), 2u);
  // Both are in the new room together.
  ASSERT_TRUE(WaitUntil([&] { return host->Users.IndexOf("Other") >= 0 && other->Users.IndexOf("Host") >= 0; }));
}

TEST_F(SessionSuccessor, ShutdownWithoutSuccessorSearches)
{
  StartServer();
  auto petr = JoinSession("Petr");
  petr->Config.SearchTime = 300ms;
  StopServer();
  // Nobody answers: the search runs out and the connect to this machine fails.
  ASSERT_TRUE(WaitUntil([&] { return petr->LastSearch() == KlientU::TSearchEnd::TimedOut; }, 5s));
  EXPECT_FALSE(petr->IsConnected());
  EXPECT_FALSE(petr->PollTimer->isActive());
}

}  // namespace
}  // namespace Testing
