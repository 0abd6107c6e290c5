// The choice of the successor: the client told ("SPS") to start a server when this one shuts down.
// Cycles are run by the owner (PingAll) at the default interval, so each is exactly where a test
// puts it.
#include <algorithm>

#include "EngineFixture.h"

namespace Testing {
namespace {

class Successor : public TRunningEngine {
protected:
  // Joins and, unless `canHost` is empty, says with "RCS" whether it can start a server.
  std::unique_ptr<TLineClient> JoinHost(const std::string& nick, const std::string& source, const std::string& canHost)
  {
    auto client = Join(nick, source);
    if (!canHost.empty())
      client->Send("RCS" + canHost);
    EXPECT_TRUE(client->Sync());
    return client;
  }
  std::vector<std::string> Successors()
  {
    return Locked([](ServerU::TEngineState& s) {
      std::vector<std::string> nicks;
      for (const auto& record : s.Clients.Records())
        if (record->Successor)
          nicks.push_back(record->Nick);
      return nicks;
    });
  }
  // Whether "SPS" reached the client by now. Everything the engine sent before the call is read:
  // the client's own round trip comes after it.
  static bool Told(TLineClient& client)
  {
    const auto lines = client.ReadToSync();
    EXPECT_TRUE(lines);
    return std::ranges::count(lines.value_or(std::vector<std::string>{}), std::string("SPS")) > 0;
  }
};

// Only a client that said it can host and is not at the server's machine is chosen, the earliest
// such one, at the next cycle, and only once.
TEST_F(Successor, EarliestRemoteHostIsChosenAtTheNextCycle)
{
  auto quiet = JoinHost("Quiet", "127.0.0.2", "");
  auto cannot = JoinHost("Cannot", "127.0.0.3", "0");
  auto local = JoinHost("Local", "127.0.0.1", "-1");
  auto first = JoinHost("First", "127.0.0.4", "-1");
  auto second = JoinHost("Second", "127.0.0.5", "-1");
  const std::vector<TLineClient*> all = {quiet.get(), cannot.get(), local.get(), first.get(), second.get()};

  for (TLineClient* client : all)
    EXPECT_FALSE(Told(*client));
  EXPECT_TRUE(Successors().empty());

  Server->PingAll();
  for (TLineClient* client : all)
    EXPECT_EQ(Told(*client), client == first.get());
  EXPECT_EQ(Successors(), std::vector<std::string>{"First"});

  Server->PingAll();
  for (TLineClient* client : all)
    EXPECT_FALSE(Told(*client));
}

enum class TRemoval { ConnectionCloses, Kicked, Banned, ClosedByOwner };

void PrintTo(TRemoval removal, std::ostream* os)
{
  constexpr const char* names[] = {"ConnectionCloses", "Kicked", "Banned", "ClosedByOwner"};
  *os << names[static_cast<int>(removal)];
}

// When the successor leaves, a closed connection (the disconnect handling) chooses the next one at
// once; a removal by the engine (kick, ban, the owner's close) leaves that to the next cycle.
class SuccessorRemoval : public Successor, public ::testing::WithParamInterface<TRemoval> {
protected:
  void Remove(TRemoval removal, TLineClient& admin, TLineClient& leaving)
  {
    switch (removal) {
    case TRemoval::ConnectionCloses:
      leaving.Close();
      break;
    case TRemoval::Kicked:
      admin.Send("CMDKICK First");
      break;
    case TRemoval::Banned:
      admin.Send("CMDBAN First");
      break;
    case TRemoval::ClosedByOwner:
      ServerU::TEngineProbe::Close(*Server, "First");
      break;
    }
    // The command has been handled once the admin's round trip is back.
    EXPECT_TRUE(admin.Sync());
  }
};

TEST_P(SuccessorRemoval, NextHostIsChosen)
{
  auto admin = JoinHost("Admin", "127.0.0.1", "0");
  auto first = JoinHost("First", "127.0.0.2", "-1");
  auto second = JoinHost("Second", "127.0.0.3", "-1");
  Server->PingAll();
  ASSERT_TRUE(first->ReadUntilAcked("SPS"));

  Remove(GetParam(), *admin, *first);
  if (GetParam() == TRemoval::ConnectionCloses) {
    EXPECT_TRUE(second->ReadUntilAcked("SPS"));
  } else {
    EXPECT_TRUE(WaitForClients(2));
    EXPECT_FALSE(Told(*second));
    EXPECT_TRUE(Successors().empty());
    Server->PingAll();
    EXPECT_TRUE(Told(*second));
  }
  EXPECT_EQ(Successors(), std::vector<std::string>{"Second"});
}

INSTANTIATE_TEST_SUITE_P(Ways, SuccessorRemoval,
                         ::testing::Values(TRemoval::ConnectionCloses, TRemoval::Kicked, TRemoval::Banned,
                                           TRemoval::ClosedByOwner));

struct TNoHostCase {
  std::string Name;
  std::string Source;   // the second client's address; the first is always 127.0.0.1 or like it
  std::string CanHost;  // what both say with "RCS"; empty: nothing
};

void PrintTo(const TNoHostCase& c, std::ostream* os)
{
  *os << c.Name;
}

class SuccessorNone : public Successor, public ::testing::WithParamInterface<TNoHostCase> {};

// Nobody is told when nobody qualifies, neither at a cycle nor when a client leaves.
TEST_P(SuccessorNone, NobodyIsTold)
{
  const TNoHostCase& c = GetParam();
  const std::string firstSource = c.Source == "127.0.0.1" ? "127.0.0.1" : "127.0.0.2";
  auto first = JoinHost("First", firstSource, c.CanHost);
  auto second = JoinHost("Second", c.Source, c.CanHost);
  auto leaving = JoinHost("Leaving", c.Source == "127.0.0.1" ? "127.0.0.1" : "127.0.0.4", c.CanHost);
  Server->PingAll();
  leaving->Close();
  EXPECT_TRUE(WaitForClients(2));
  Server->PingAll();
  EXPECT_FALSE(Told(*first));
  EXPECT_FALSE(Told(*second));
  EXPECT_TRUE(Successors().empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, SuccessorNone,
                         ::testing::Values(TNoHostCase{"OnlyAtTheServersMachine", "127.0.0.1", "-1"},
                                           TNoHostCase{"OnlyRemoteThatCannotHost", "127.0.0.3", "0"},
                                           TNoHostCase{"OnlyRemoteThatNeverSaid", "127.0.0.3", ""}),
                         [](const auto& info) { return info.param.Name; });

// "RCS" carries a Boolean text; anything else is an error that ends the connection.
TEST_F(Successor, CanHostThatIsNotABooleanEndsTheConnection)
{
  auto jana = Join("Jana", "127.0.0.2");
  auto petr = Join("Petr", "127.0.0.3");
  petr->Send("RCSano");
  EXPECT_TRUE(petr->WaitClosed());
  EXPECT_EQ(jana->ReadUntilAcked("OFL"), "OFLPetr");
  EXPECT_TRUE(WaitForClients(1));
}

}  // namespace
}  // namespace Testing
