// The ping cycle and failed writes: how the engine finds dead clients and lets the others know.
#include <algorithm>
#include <atomic>
#include <mutex>
#include <sys/socket.h>
#include <thread>

#include "EngineFixture.h"

namespace Testing {
namespace {

// A client that stays alive on its own thread: it answers every "PIG" with "POG" and acknowledges
// every line, as a peer's poll does, and keeps what it read.
class TLivePeer {
public:
  explicit TLivePeer(std::unique_ptr<TLineClient> client) : Client(std::move(client)), Thread([this] { Run(); }) {}
  ~TLivePeer()
  {
    Stop = true;
    Thread.join();
  }

  bool WaitFor(const std::string& line, std::chrono::milliseconds timeout)
  {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
      if (std::ranges::count(Lines(), line) > 0)
        return true;
      std::this_thread::sleep_for(10ms);
    }
    return false;
  }
  std::vector<std::string> Lines()
  {
    std::lock_guard lock(Mutex);
    return Seen;
  }

private:
  void Run()
  {
    while (!Stop) {
      const auto line = Client->Read(20ms);
      if (!line)
        continue;
      Client->Send("RPL");
      if (*line == "PIG")
        Client->Send("POG");
      std::lock_guard lock(Mutex);
      Seen.push_back(*line);
    }
  }

  std::unique_ptr<TLineClient> Client;
  std::atomic<bool> Stop{false};
  std::mutex Mutex;
  std::vector<std::string> Seen;
  std::thread Thread;
};

std::vector<std::string> NoticeTexts(const std::vector<std::string>& lines)
{
  std::vector<std::string> texts;
  for (const auto& line : lines)
    if (const auto notice = ParseSystemNotice(line))
      texts.push_back(notice->Text);
  return texts;
}

class KeepAlive : public TEngineFixture {
protected:
  int MissedPingsOf(const std::string& nick)
  {
    return Locked([&](ServerU::TEngineState& s) { return s.Clients.FindNick(nick)->MissedPings; });
  }
  // Waits until the engine has handled an answer of `nick` to a cycle since the last one.
  bool WaitForAnswer(const std::string& nick)
  {
    const auto deadline = std::chrono::steady_clock::now() + 2s;
    while (MissedPingsOf(nick) != 0)
      if (std::chrono::steady_clock::now() > deadline)
        return false;
      else
        std::this_thread::sleep_for(5ms);
    return true;
  }
};

// Cycles run by the owner, at an interval of an hour and 50 ms that the engine's own timer never
// reaches here: Tichy never answers and is dropped in its 13th cycle, with the notice to all (the
// seconds, 12 × 3600.05 = 43200.6, are cut to 43200); a connection without a nick goes silently;
// Jana answers on her own thread and stays. The dropped record's connection is left open: it is a
// connection without a record.
TEST_F(KeepAlive, SilentClientsAreDroppedAndLiveOnesStay)
{
  Config.PingInterval = 3600050ms;
  StartServer();
  TLivePeer jana(Join("Jana", "127.0.0.2"));
  auto tichy = Join("Tichy", "127.0.0.3");
  auto unnamed = Connect("127.0.0.4");
  // Each cycle once the engine has Jana's answer to the one before.
  const auto cycles = [&](int from, int to) {
    for (int cycle = from; cycle <= to; ++cycle) {
      Server->PingAll();
      ASSERT_TRUE(WaitForAnswer("Jana")) << cycle;
    }
  };
  cycles(1, 12);
  EXPECT_EQ(MissedPingsOf("Tichy"), 12);
  EXPECT_EQ(Locked([](ServerU::TEngineState& s) { return s.Clients.Count(); }), 3);
  cycles(13, 13);

  ASSERT_TRUE(jana.WaitFor("OFLTichy", 3s));
  EXPECT_TRUE(WaitForClients(1));
  const std::string notice = "Chyba spojen\xED s u\x9Eivatelem Tichy (Ping time out 43200)";
  const auto notices = NoticeTexts(jana.Lines());
  EXPECT_FALSE(notices.empty());
  EXPECT_TRUE(std::ranges::all_of(notices, [&](const std::string& text) { return text == notice; }));
  for (const auto& line : jana.Lines())
    EXPECT_EQ(line.find("Unknow"), std::string::npos) << line;

  // Tichy read the notice about itself too, and is still connected: the version is answered.
  const auto own = tichy->ReadUntil("MSGSystem:");
  ASSERT_TRUE(own);
  EXPECT_EQ(ParseSystemNotice(*own).value_or(TSystemNotice{}).Text, notice);
  tichy->Send("GVR");
  EXPECT_TRUE(tichy->ReadUntil("2.30"));
  tichy->Send("GL2");
  EXPECT_TRUE(tichy->WaitClosed());

  // However long Jana stays (30 cycles here), she answers and is not dropped.
  cycles(14, 30);
  EXPECT_NE(Locked([](ServerU::TEngineState& s) { return s.Clients.IndexOfNick("Jana"); }), -1);
  EXPECT_LT(MissedPingsOf("Jana"), 12);
}

// Each cycle the owner runs counts: after 12 the silent record is still there, the 13th drops it
// with the notice at the default interval (30 s × 12 = 360 s). The connection without a nick goes
// in the same cycle, and nobody hears of it.
TEST_F(KeepAlive, ThirteenCyclesRunByTheOwnerDropTheSilent)
{
  StartServer();
  auto jana = Join("Jana", "127.0.0.2");
  auto tichy = Join("Tichy", "127.0.0.3");
  auto unnamed = Connect("127.0.0.4");
  EXPECT_EQ(jana->ReadUntilAcked("ONL"), "ONLTichy1");
  for (int cycle = 1; cycle <= 13; ++cycle) {
    Server->PingAll();
    ASSERT_TRUE(jana->ReadUntilAcked("PIG")) << cycle;
    jana->Send("POG");
    ASSERT_TRUE(jana->Sync());
    if (cycle == 12) {
      EXPECT_EQ(MissedPingsOf("Tichy"), 12);
      EXPECT_EQ(Locked([](ServerU::TEngineState& s) { return s.Clients.Count(); }), 3);
    }
  }
  EXPECT_EQ(Locked([](ServerU::TEngineState& s) { return s.Clients.Count(); }), 1);
  EXPECT_EQ(MissedPingsOf("Jana"), 0);
  const auto notice = jana->ReadNotice();
  ASSERT_TRUE(notice);
  EXPECT_TRUE(notice->ToAll);
  EXPECT_EQ(notice->Text, "Chyba spojen\xED s u\x9Eivatelem Tichy (Ping time out 360)");
  EXPECT_EQ(jana->ReadUntilAcked("OFL"), "OFLTichy");
  // Everything the cycle sent her is ahead of the barrier.
  const auto rest = jana->ReadToSync();
  ASSERT_TRUE(rest);
  for (const auto& line : *rest) {
    EXPECT_FALSE(line.starts_with("OFL") && line != "OFLTichy") << line;
    EXPECT_EQ(line.find("Unknow"), std::string::npos) << line;
  }
}

// The owner may run cycles back to back, faster than the engine restarts its timer.
TEST_F(KeepAlive, ThirteenCyclesInARowDropEveryoneSilent)
{
  StartServer();
  auto jana = Join("Jana", "127.0.0.2");
  auto petr = Join("Petr", "127.0.0.3");
  for (int cycle = 0; cycle < 12; ++cycle)
    Server->PingAll();
  EXPECT_EQ(Locked([](ServerU::TEngineState& s) { return s.Clients.Count(); }), 2);
  Server->PingAll();
  EXPECT_EQ(Locked([](ServerU::TEngineState& s) { return s.Clients.Count(); }), 0);
  const auto notice = jana->ReadUntil("MSGSystem:Chyba");
  ASSERT_TRUE(notice);
  EXPECT_EQ(ParseSystemNotice(*notice).value_or(TSystemNotice{}).Text,
            "Chyba spojen\xED s u\x9Eivatelem Jana (Ping time out 360)");
}

// A cycle run by the owner starts the interval anew: the timer's own next cycle comes a whole
// interval after it, not when it was due before. Only a lower bound is checked, which a slow
// machine cannot break.
TEST_F(KeepAlive, OwnerCycleRestartsTheTimer)
{
  Config.PingInterval = 400ms;
  const auto started = std::chrono::steady_clock::now();
  StartServer();
  auto jana = Join("Jana", "127.0.0.2");
  std::this_thread::sleep_until(started + 250ms);
  const auto ownCycle = std::chrono::steady_clock::now();
  Server->PingAll();
  // Jana never answers, so her count says how many cycles have run, the owner's included: a
  // timer cycle that a slow machine let come first is read and passed over too.
  const int cycles = MissedPingsOf("Jana");
  for (int cycle = 0; cycle < cycles; ++cycle)
    ASSERT_TRUE(jana->ReadUntilAcked("PIG"));
  // Without the restart the timer's cycle would come at 400 ms, 150 ms after the owner's.
  ASSERT_TRUE(jana->ReadUntil("PIG", 2s));
  EXPECT_GE(std::chrono::steady_clock::now() - ownCycle, Config.PingInterval)
      << "a cycle came too soon after the owner's";
}

// A client that reads nothing: its unsent output passes the limit during a broadcast. The others
// get the kind 10 notice and "OFL"; no "Disconnect:" line is logged, since the record had already
// lost its connection; the connection itself is closed.
TEST_F(KeepAlive, WriteThatFailsInABroadcastDropsThatClient)
{
  Config.OutboundLimit = 32 * 1024;
  StartServer();
  auto jana = Join("Jana", "127.0.0.2");
  auto plny = Join("Plny", "127.0.0.3");
  const int small = 4096;
  ::setsockopt(plny->Fd(), SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
  EXPECT_EQ(jana->ReadUntilAcked("ONL"), "ONLPlny1");

  const std::string topic(2000, 't');
  bool dropped = false;
  for (int round = 0; round < 3000 && !dropped; ++round) {
    jana->Send("CMDTOPIC " + topic);
    ASSERT_TRUE(jana->ReadNotice()) << round;
    dropped = Locked([](ServerU::TEngineState& s) { return s.Clients.IndexOfNick("Plny"); }) == -1;
  }
  ASSERT_TRUE(dropped);
  const auto notice = jana->ReadNotice();
  ASSERT_TRUE(notice);
  EXPECT_TRUE(notice->ToAll);
  EXPECT_EQ(notice->Text, "Chyba spojen\xED s u\x9Eivtelem Plny (Connect error)");
  EXPECT_EQ(jana->ReadUntilAcked("OFL"), "OFLPlny");
  // The kernel still holds megabytes for Plny, so no close could be seen behind them soon; a line
  // from Plny meets a socket the server has closed, and the reset shows at once.
  plny->SendRaw("GL2\r\n");
  EXPECT_TRUE(plny->WaitClosed());
  // The drop logged whatever it logs before the others were told; the end of Plny's connection
  // is handled on the io thread before Jana's round trip.
  ASSERT_TRUE(jana->Sync());
  EXPECT_EQ(std::ranges::count(LogLines(), std::string("Disconnect:127.0.0.3"), &TLogLine::Text), 0);
  EXPECT_EQ(Locked([](ServerU::TEngineState& s) { return s.Clients.Count(); }), 1);
}

}  // namespace
}  // namespace Testing
