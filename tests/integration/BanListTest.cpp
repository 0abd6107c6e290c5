// The ban list and the lock: refused connections, clients banned while connected, banned nicks.
#include <gmock/gmock.h>

#include "EngineFixture.h"

namespace Testing {
namespace {

using ::testing::IsEmpty;
using ::testing::Optional;
using ::testing::StartsWith;

class Banning : public TRunningEngine {
protected:
  void Ban(const std::string& entry)
  {
    Locked([&](ServerU::TEngineState& s) {
      s.BanList.push_back(entry);
      return 0;
    });
  }

  int Count()
  {
    return Locked([](ServerU::TEngineState& s) { return s.Clients.Count(); });
  }

  bool Logged(int kind, const std::string& text)
  {
    for (const auto& line : LogLines())
      if (line.Kind == kind && line.Text.find(text) != std::string::npos)
        return true;
    return false;
  }

  // Connects from `source` and expects the server to close the connection before any line.
  void ExpectRefused(const std::string& source)
  {
    const int before = Count();
    TLineClient refused(static_cast<std::uint16_t>(Server->GetPort()), source);
    EXPECT_EQ(refused.Read(1s), std::nullopt);
    EXPECT_TRUE(refused.WaitClosed(0ms));
    EXPECT_EQ(Count(), before);
    EXPECT_FALSE(Logged(1, "Connect:" + source));
  }
};

TEST_F(Banning, BannedAddressIsClosedAtOnceWithoutARecordOrALogLine)
{
  auto clients = JoinQuietly({"Jana"});
  Ban("127.0.0.5");
  ExpectRefused("127.0.0.5");
  // Others still come in, and nobody present heard of the refused one.
  auto other = Connect("127.0.0.6");
  EXPECT_EQ(Count(), 2);
  EXPECT_TRUE(Logged(1, "Connect:127.0.0.6"));
  EXPECT_THAT(clients[0]->ReadToSync(), Optional(IsEmpty()));
}

TEST_F(Banning, LockedServerRefusesEveryNewConnectionButKeepsThePresentOnes)
{
  auto clients = JoinQuietly({"Jana", "Karel"});
  Locked([](ServerU::TEngineState& s) {
    s.Locked = true;
    return 0;
  });
  ExpectRefused("127.0.0.5");
  ExpectRefused("127.0.0.1");
  clients[0]->Send("MSGjeste tu$#@clRed");
  EXPECT_THAT(clients[1]->ReadAck(), Optional(StartsWith("MSGJana:jeste tu$#@clRed$#@")));
  Locked([](ServerU::TEngineState& s) {
    s.Locked = false;
    return 0;
  });
  auto later = Connect("127.0.0.5");
  EXPECT_EQ(Count(), 3);
}

struct TNextLine {
  std::string Line;
  std::optional<std::string> Answer;  // read before the close
};

// Banning an address does not close its client at once: its next line does. Only a topic request
// is still answered; the others hear the client leave.
TEST_F(Banning, ClientBannedAfterConnectingIsClosedAtItsNextLine)
{
  Locked([](ServerU::TEngineState& s) {
    s.Topic = "(Turnaj)";
    return 0;
  });
  const TNextLine cases[] = {
      {"GTT", "Turnaj"},     {"gtt", "Turnaj"},     {"MSGAhoj$#@clRed", std::nullopt},
      {"GVR", std::nullopt}, {"RPL", std::nullopt}, {"XYZ", std::nullopt},
  };
  auto karel = Join("Karel", "127.0.0.3");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Line);
    auto jana = Join("Jana", "127.0.0.2");
    EXPECT_EQ(karel->ReadAck(), "ONLJana1");
    Ban("127.0.0.2");
    jana->Send(c.Line);
    EXPECT_EQ(jana->Read(), c.Answer);
    EXPECT_TRUE(jana->WaitClosed());
    EXPECT_EQ(karel->ReadAck(), "OFLJana");
    EXPECT_TRUE(WaitForClients(1));
    EXPECT_THAT(karel->ReadToSync(), Optional(IsEmpty()));
    Locked([](ServerU::TEngineState& s) {
      s.BanList.clear();
      return 0;
    });
  }
  // Closed by the engine, not a disconnect of the client's own.
  EXPECT_FALSE(Logged(1, "Disconnect:127.0.0.2"));
}

TEST_F(Banning, UnnamedClientBannedAfterConnectingLeavesQuietly)
{
  auto clients = JoinQuietly({"Karel"});
  auto unnamed = Connect("127.0.0.5");
  Ban("127.0.0.5");
  unnamed->Send("GL2");
  EXPECT_TRUE(unnamed->WaitClosed());
  EXPECT_TRUE(WaitForClients(1));
  EXPECT_THAT(clients[0]->ReadToSync(), Optional(IsEmpty()));
}

// A banned nick is looked up without regard to case, accented letters included; the asking
// connection is closed and the others are not told, even when it had a nick before.
TEST_F(Banning, AskingForABannedNickClosesTheConnectionQuietly)
{
  auto clients = JoinQuietly({"Karel", "Jana"});
  Ban("Ji\xF8\xED");  // Jiří
  auto unnamed = Connect("127.0.0.5");
  unnamed->Send("STNJI\xD8\xCD");
  EXPECT_TRUE(unnamed->WaitClosed());
  clients[1]->Send("STNji\xF8\xED");
  EXPECT_TRUE(clients[1]->WaitClosed());
  EXPECT_TRUE(WaitForClients(1));
  EXPECT_THAT(clients[0]->ReadToSync(), Optional(IsEmpty()));
  EXPECT_FALSE(Logged(1, "Disconnect:"));
  // Only the two joins were logged as nick changes.
  int changes = 0;
  for (const auto& line : LogLines())
    changes += line.Kind == 3;
  EXPECT_EQ(changes, 2);
}

}  // namespace
}  // namespace Testing
