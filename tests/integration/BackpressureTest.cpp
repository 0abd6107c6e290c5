// One client's trouble stays with that client: a reader that stops, a bad line, an endless line.
#include <gmock/gmock.h>

#include "EngineFixture.h"

namespace Testing {
namespace {

using ::testing::Optional;
using ::testing::StartsWith;

// Plug-in data per line: large, so that socket buffers fill within a bounded number of lines, yet
// within the line limit.
const std::string Bulk(16000, 'd');
// Bounds the filling loops: far more than socket buffers and the outbound limit together take.
constexpr int MaxFillLines = 600;

class Isolation : public TEngineFixture {
protected:
  // Slow never reads; Jana and Petr are ordinary clients.
  void JoinThree()
  {
    auto clients = JoinQuietly({"Slow", "Jana", "Petr"});
    Slow = std::move(clients[0]);
    Jana = std::move(clients[1]);
    Petr = std::move(clients[2]);
  }

  // Bytes the engine holds in memory for Slow, or -1 once its record is gone.
  long long QueuedForSlow()
  {
    return Locked([](ServerU::TEngineState& s) -> long long {
      const int index = s.Clients.IndexOfNick("Slow");
      if (index == -1)
        return -1;
      const auto& connection = s.Clients.Item(index)->Connection;
      return connection ? static_cast<long long>(connection->QueuedBytes()) : -1;
    });
  }

  // Petr sends plug-in data to Slow, each line handled before the next, until `done` holds.
  template <typename F>
  bool FillSlowUntil(F done)
  {
    for (int i = 0; i < MaxFillLines; ++i) {
      Petr->Send("CBESlow$#@" + Bulk);
      // An engine that waited on Slow's socket would stop answering Petr here.
      if (!Petr->Sync())
        return false;
      if (done())
        return true;
    }
    return false;
  }

  // Brings the bytes held for Slow to exactly the outbound limit, so that any further line to Slow
  // is one too many. Slow's sockets must be full already, so that nothing held drains away.
  bool TopUpSlow()
  {
    // Slow's pending line is always the last plug-in line, which it reads as "CBEPetr$#@" + data.
    constexpr auto overhead = static_cast<long long>(std::string_view("CBEPetr$#@\r\n").size());
    const auto limit = static_cast<long long>(Config.OutboundLimit);
    long long pending = overhead + static_cast<long long>(Bulk.size());
    for (int i = 0; i < MaxFillLines; ++i) {
      const long long queued = QueuedForSlow();
      if (queued == limit)
        return true;
      // Each line to Slow costs the pending line again plus its own bytes.
      const long long exact = limit - queued - pending - overhead;
      if (queued < 0 || exact < 0)
        return false;
      // Too far for one line: go at most half the way, so the rest never drops below one line's cost.
      const auto bulk = static_cast<long long>(Bulk.size());
      const long long data = exact <= bulk ? exact : std::min(bulk, (exact - 2 * overhead) / 2);
      Petr->Send("CBESlow$#@" + Bulk.substr(0, static_cast<std::size_t>(data)));
      if (!Petr->Sync())
        return false;
      pending = overhead + data;
    }
    return false;
  }

  // The lines without the resends of a pending line, which repeat the line before.
  static std::vector<std::string> Distinct(const std::vector<std::string>& lines)
  {
    std::vector<std::string> distinct;
    for (const auto& line : lines)
      if (distinct.empty() || distinct.back() != line)
        distinct.push_back(line);
    return distinct;
  }

  std::unique_ptr<TLineClient> Slow, Jana, Petr;
};

// Once the engine itself holds 256 KiB for Slow, the sockets between are surely full; the
// others still talk at once.
TEST_F(Isolation, ReaderThatStopsDoesNotHoldUpTheOthers)
{
  StartServer();
  JoinThree();
  ASSERT_TRUE(FillSlowUntil([&] { return QueuedForSlow() >= 256 * 1024; }));
  Jana->Send("MSGstale to jde$#@clRed");
  EXPECT_THAT(Petr->ReadAck(), Optional(StartsWith("MSGJana:stale to jde$#@clRed$#@")));
  EXPECT_THAT(Jana->ReadAck(), Optional(StartsWith("MSGJana:stale to jde$#@clRed$#@")));
  Petr->Send("SPTJana$#@ahoj$#@clRed");
  EXPECT_THAT(Jana->ReadAck(), Optional(StartsWith("SPTPetr$#@Jana$#@ahoj$#@clRed$#@")));
  EXPECT_NE(IndexOfNick("Slow"), -1);
  // Otherwise destroying the engine would wait its full flush limit on Slow's queue.
  Slow->Close();
}

// While Slow pauses, its lines wait in the engine and in full sockets, so writes stop part-way
// through a line; when Slow reads again every line comes once, whole and in order.
TEST_F(Isolation, ReaderThatPausesGetsEveryLineWholeAndInOrder)
{
  StartServer();
  JoinThree();
  std::vector<std::string> sent;
  for (int i = 0; i < MaxFillLines && QueuedForSlow() < 256 * 1024; ++i) {
    // Sizes that do not repeat in step with any buffer, so the cuts fall at changing places.
    const auto size = static_cast<std::size_t>(i * 7919 % 16000 + 1);
    const std::string data = std::to_string(i) + ":" + std::string(size, static_cast<char>('a' + i % 26));
    Petr->Send("CBESlow$#@" + data);
    ASSERT_TRUE(Petr->Sync());
    sent.push_back("CBEPetr$#@" + data);
  }
  ASSERT_GE(QueuedForSlow(), 256 * 1024);
  // Each line but the first comes after a resend of the one before, which is left out.
  std::vector<std::string> distinct;
  for (int i = 0; i < 2 * MaxFillLines && distinct.size() < sent.size(); ++i) {
    auto line = Slow->Read(5s);
    if (!line)
      break;
    if (distinct.empty() || distinct.back() != *line)
      distinct.push_back(std::move(*line));
  }
  ASSERT_EQ(distinct.size(), sent.size());
  for (std::size_t i = 0; i < sent.size(); ++i)
    ASSERT_EQ(distinct[i], sent[i]) << "line " << i;
}

// Past the outbound limit the client counts as failed: the others are told and it is removed.
TEST_F(Isolation, ReaderThatStopsIsDroppedPastTheOutboundLimit)
{
  Config.OutboundLimit = 64 * 1024;
  StartServer();
  JoinThree();
  ASSERT_TRUE(FillSlowUntil([&] { return IndexOfNick("Slow") == -1; }));
  for (auto* client : {Jana.get(), Petr.get()}) {
    EXPECT_THAT(client->ReadAck(),
                Optional(StartsWith("MSGSystem:Chyba spojen\xED s u\x9Eivtelem Slow (Connect error)$#@clRed$#@")));
    EXPECT_EQ(client->ReadAck(), "OFLSlow");
  }
  EXPECT_TRUE(Slow->WaitClosed());
  // The record went because of a failed write, not a disconnect.
  EXPECT_FALSE(WaitForLog("Disconnect:127.0.0.2", 1, 0ms));
  Jana->Send("GL2");
  EXPECT_EQ(Jana->ReadAck(), "USLPetr1$#@");
}

// Slow is the first record, so its write fails at the start of a broadcast's walk. The failure only
// marks the record: the clients after it get the line once, and the notice and "OFL" of Slow's
// removal follow the broadcast instead of cutting into it.
TEST_F(Isolation, FailedWriteInTheMiddleOfABroadcastSparesTheOthers)
{
  Config.OutboundLimit = 256 * 1024;
  StartServer();
  JoinThree();
  ASSERT_TRUE(FillSlowUntil([&] { return QueuedForSlow() >= 128 * 1024; }));
  ASSERT_TRUE(TopUpSlow());
  Jana->Send("MSGposledni$#@clRed");
  // Jana's own barrier comes after her line was handled, and so before Petr's.
  for (auto* client : {Jana.get(), Petr.get()}) {
    // The removal runs once the broadcast's walk is over, so its lines come last: read up to them.
    std::vector<std::string> read;
    while (const auto line = client->Read()) {
      read.push_back(*line);
      if (*line == "OFLSlow")
        break;
    }
    const auto lines = Distinct(read);
    ASSERT_EQ(lines.size(), 3u) << ::testing::PrintToString(lines);
    EXPECT_THAT(lines[0], StartsWith("MSGJana:posledni$#@clRed$#@"));
    EXPECT_THAT(lines[1], StartsWith("MSGSystem:Chyba spojen\xED s u\x9Eivtelem Slow (Connect error)$#@clRed$#@"));
    EXPECT_EQ(lines[2], "OFLSlow");
  }
  EXPECT_EQ(IndexOfNick("Slow"), -1);
}

// A line the engine cannot handle ends its own connection, handled as a disconnect.
TEST_F(Isolation, MalformedLineEndsOnlyItsConnection)
{
  StartServer();
  auto karel = Join("Karel", "127.0.0.3");
  for (const std::string line : {"RCSxyz", "RCS", "RCS1.5", "RCS-1x"}) {
    SCOPED_TRACE(line);
    auto jana = Join("Jana", "127.0.0.2");
    EXPECT_EQ(karel->ReadAck(), "ONLJana1");
    jana->Send(line);
    EXPECT_TRUE(jana->WaitClosed());
    EXPECT_EQ(karel->ReadAck(), "OFLJana");
    EXPECT_TRUE(WaitForClients(1));
  }
  EXPECT_TRUE(WaitForLog("Disconnect:127.0.0.2", 1));
  karel->Send("GL2");
  EXPECT_EQ(karel->ReadAck(), "USL");
}

// A line may hold 16384 bytes before its LF; one byte more, or no LF in sight, ends the connection.
TEST_F(Isolation, LineOverTheLimitEndsOnlyItsConnection)
{
  StartServer();
  auto clients = JoinQuietly({"Jana", "Karel"});
  const std::string head = "CBEKarel$#@";
  const std::string longest = head + std::string(16384 - head.size(), 'x');
  clients[0]->SendRaw(longest + "\n");
  EXPECT_EQ(clients[1]->ReadAck(), "CBEJana$#@" + std::string(16384 - head.size(), 'x'));

  const std::string tooLong[] = {longest + "x\n", longest + "x", std::string(100000, 'y')};
  for (const auto& bytes : tooLong) {
    SCOPED_TRACE(bytes.size());
    auto petr = Join("Petr", "127.0.0.4");
    for (const auto& client : clients)
      EXPECT_EQ(client->ReadAck(), "ONLPetr1");
    petr->SendRaw(bytes);
    EXPECT_TRUE(petr->WaitClosed());
    for (const auto& client : clients)
      EXPECT_EQ(client->ReadAck(), "OFLPetr");
  }
  clients[1]->Send("GL2");
  EXPECT_EQ(clients[1]->ReadAck(), "USLJana1$#@");
}

}  // namespace
}  // namespace Testing
