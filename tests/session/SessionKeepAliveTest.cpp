// The keep-alive with a short poll interval: pings answered keep the connection; pings that go
// unanswered, or a connection that is gone, make the session find a server and connect anew.
#include <algorithm>

#include "SessionFixture.h"

namespace Testing {
namespace {

using SessionKeepAlive = TSessionFixture;

std::unique_ptr<KlientU::TKlient> Fast(std::unique_ptr<KlientU::TKlient> session)
{
  session->Config.PollInterval = 10ms;
  session->Config.PingTicks = 4;
  return session;
}

TEST_F(SessionKeepAlive, AnsweredPingsKeepTheConnection)
{
  StartServer();
  auto petr = NewSession("Petr");
  petr->Config.PollInterval = 20ms;
  petr->Config.PingTicks = 5;
  ASSERT_TRUE(petr->Connect("127.0.0.1", Server->GetPort()));
  const auto pings = [&] {
    const auto lines = LinesFrom("127.0.0.1");
    return std::count(lines.begin(), lines.end(), "PIG");
  };
  ASSERT_TRUE(WaitUntil([&] { return pings() >= 12; }, 10s));
  // The answers came, so misses never ran up to a new search.
  EXPECT_LE(petr->MissedPongs, petr->Config.MaxMissedPongs);
  EXPECT_EQ(Events(*petr).Count("Status Connected to"), 1u);
  EXPECT_TRUE(petr->IsConnected());
  EXPECT_GE(petr->Tick, 0);
  EXPECT_LE(petr->Tick, petr->Config.PingTicks);
}

TEST_F(SessionKeepAlive, UnansweredPingsMakeItConnectAnew)
{
  StartServer();
  auto petr = Fast(NewSession("Petr"));
  // The server reads this session's lines as other bytes: its pings get no answer.
  petr->Key = "jine heslo";
  ASSERT_TRUE(petr->Connect("127.0.0.1", Server->GetPort()));
  ASSERT_TRUE(WaitUntil([&] { return Events(*petr).Count("Status Connected to") >= 2; }, 15s));
  EXPECT_GT(petr->MissedPongs, petr->Config.MaxMissedPongs);
  EXPECT_EQ(petr->LastSearch(), KlientU::TSearchEnd::Answered);
}

TEST_F(SessionKeepAlive, ALostConnectionIsFoundAgainAtThePingStep)
{
  StartServer();
  auto petr = Fast(JoinSession("Petr"));
  Locked([](ServerU::TServer& s) { s.CloseClient(s.Clients.Item(s.Clients.IndexOfNick("Petr")).Connection); });
  ASSERT_TRUE(WaitUntil([&] { return Events(*petr).Count("Status Connected to") >= 2 && IndexOfNick("Petr") != -1; }, 10s));
  EXPECT_TRUE(petr->IsConnected());
  EXPECT_TRUE(petr->PollTimer->isActive());
  const auto lines = LinesFrom("127.0.0.1");
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "STNPetr"), 2);
}

TEST_F(SessionKeepAlive, AnOverLongLineGivesTheConnectionUp)
{
  StartServer();
  auto petr = Fast(JoinSession("Petr"));
  SendTo("Petr", "MSGSystem:" + std::string(20000, 'x'));
  // The connection ends; the next ping step finds the server again.
  ASSERT_TRUE(WaitUntil([&] { return Events(*petr).Count("Status Connected to") >= 2 && IndexOfNick("Petr") != -1; }, 10s));
  ASSERT_TRUE(SyncSession("Petr"));
}

}  // namespace
}  // namespace Testing
