// The keep-alive driven tick by tick: pings answered keep the connection; pings that go
// unanswered, or a connection that is gone, make the session find a server and connect anew.
// The poll timer is set never to fire, so every tick is one the test runs (PollTick), and each
// ping step lands where the test puts it.
#include <algorithm>

#include "SessionFixture.h"

namespace Testing {
namespace {

class SessionKeepAlive : public TSessionFixture {
protected:
  // A session whose timer never ticks by itself, a ping step every `pingTicks` ticks.
  std::unique_ptr<KlientU::TKlient> ByHand(const std::string& nick, int pingTicks)
  {
    auto session = NewSession(nick);
    session->Config.PollInterval = std::chrono::hours(1);
    session->Config.PingTicks = pingTicks;
    return session;
  }
  // The same, joined: the engine holds the nick and the session has handled the join's lines.
  // Those lines were seen since the last tick, so its first round of ticks has no ping step; it
  // is run here, and the next tick is a ping step.
  std::unique_ptr<KlientU::TKlient> JoinByHand(const std::string& nick, int pingTicks)
  {
    auto session = ByHand(nick, pingTicks);
    EXPECT_TRUE(session->Connect("127.0.0.1", Server->GetPort()));
    EXPECT_TRUE(WaitUntil([&] { return IndexOfNick(nick) != -1; }));
    EXPECT_TRUE(SyncSession(nick));
    Ticks(*session, pingTicks);
    return session;
  }
  static void Ticks(KlientU::TKlient& session, int count)
  {
    for (int tick = 0; tick < count; ++tick)
      session.PollTick();
  }
  // The session's "PIG" lines the engine has read.
  std::ptrdiff_t Pings()
  {
    const auto lines = LinesFrom("127.0.0.1");
    return std::count(lines.begin(), lines.end(), "PIG");
  }
};

TEST_F(SessionKeepAlive, AnsweredPingsKeepTheConnection)
{
  StartServer();
  auto petr = JoinByHand("Petr", 5);
  for (int ping = 1; ping <= 12; ++ping) {
    SCOPED_TRACE(ping);
    // A round's first tick, with no line since the tick before: the ping step.
    petr->PollTick();
    ASSERT_TRUE(WaitUntil([&] { return Pings() == ping; }));
    // The engine answered before it took the sync's line, so the session has handled the answer.
    ASSERT_TRUE(SyncSession("Petr"));
    EXPECT_EQ(petr->MissedPongs, 0);
    // The rest of the round; its first tick takes the note of the lines that came meanwhile.
    Ticks(*petr, petr->Config.PingTicks - 1);
  }
  EXPECT_EQ(Events(*petr).Count("Status Connected to"), 1u);
  EXPECT_TRUE(petr->IsConnected());
  EXPECT_EQ(petr->Tick, petr->Config.PingTicks);
}

TEST_F(SessionKeepAlive, UnansweredPingsMakeItConnectAnew)
{
  StartServer();
  auto petr = ByHand("Petr", 4);
  // The server reads this session's lines as other bytes: its pings get no answer, and no line
  // comes to it, so the first tick of every round is a ping step.
  petr->Key = "jine heslo";
  ASSERT_TRUE(petr->Connect("127.0.0.1", Server->GetPort()));
  const int misses = petr->Config.MaxMissedPongs;
  // The first step sends a ping; each one after it counts a miss. Up to the limit it stays.
  Ticks(*petr, (misses + 1) * petr->Config.PingTicks);
  EXPECT_EQ(petr->MissedPongs, misses);
  EXPECT_EQ(Events(*petr).Count("Status Connected to"), 1u);
  // One miss more, and the step searches and connects anew.
  petr->PollTick();
  EXPECT_EQ(petr->MissedPongs, misses + 1);
  EXPECT_EQ(Events(*petr).Count("Status Connected to"), 2u);
  EXPECT_EQ(petr->LastSearch(), KlientU::TSearchEnd::Answered);
  EXPECT_TRUE(petr->IsConnected());
}

TEST_F(SessionKeepAlive, ALostConnectionIsFoundAgainAtThePingStep)
{
  StartServer();
  auto petr = JoinByHand("Petr", 4);
  ServerU::TEngineProbe::Close(*Server, "Petr");
  ASSERT_TRUE(WaitUntil([&] { return !petr->IsConnected(); }));
  // The engine has let go of the old record, so the nick is free for the new connection.
  ASSERT_TRUE(WaitUntil([&] { return IndexOfNick("Petr") == -1; }));
  EXPECT_EQ(Events(*petr).Count("Status Connected to"), 1u);
  // The ping step finds the server again and joins it.
  petr->PollTick();
  EXPECT_EQ(Events(*petr).Count("Status Connected to"), 2u);
  ASSERT_TRUE(WaitUntil([&] { return IndexOfNick("Petr") != -1; }));
  EXPECT_TRUE(petr->IsConnected());
  EXPECT_TRUE(petr->PollTimer->isActive());
  const auto lines = LinesFrom("127.0.0.1");
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "STNPetr"), 2);
}

TEST_F(SessionKeepAlive, AnOverLongLineGivesTheConnectionUp)
{
  StartServer();
  auto petr = JoinByHand("Petr", 4);
  SendTo("Petr", "MSGSystem:" + std::string(20000, 'x'));
  // The connection ends (bytes that make no line are no line seen); the next ping step finds the
  // server again once the engine has let go of the old record.
  ASSERT_TRUE(WaitUntil([&] { return !petr->IsConnected(); }));
  ASSERT_TRUE(WaitUntil([&] { return IndexOfNick("Petr") == -1; }));
  petr->PollTick();
  EXPECT_EQ(Events(*petr).Count("Status Connected to"), 2u);
  ASSERT_TRUE(WaitUntil([&] { return IndexOfNick("Petr") != -1; }));
  ASSERT_TRUE(SyncSession("Petr"));
}

}  // namespace
}  // namespace Testing
