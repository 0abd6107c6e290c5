// Joining, nicks, lists and leaving over real connections.
#include <gmock/gmock.h>

#include <algorithm>
#include <atomic>
#include <future>
#include <mutex>
#include <system_error>
#include <thread>

#include <sys/socket.h>
#include <unistd.h>

#include "EngineFixture.h"
#include "Ports.h"

namespace Testing {
namespace {

using ::testing::IsEmpty;
using ::testing::Optional;
using ::testing::StartsWith;

class Joining : public TRunningEngine {
protected:
  std::string NickAt(int index)
  {
    return Locked([index](ServerU::TEngineState& s) { return s.Clients.Item(index)->Nick; });
  }
};

// Petr joins while Jana (a user) and Karel (an admin) are present, with no topic set.
TEST_F(Joining, SequenceOfTheExample)
{
  auto jana = Join("Jana", "127.0.0.2");
  auto karel = Join("Karel", "127.0.0.3");
  Locked([](ServerU::TEngineState& s) {
    s.Clients.Item(1)->Rights = Protocol::TRights::Admin;
    return 0;
  });

  auto petr = Connect("127.0.0.4");
  const std::string serverNick = Locked([](ServerU::TEngineState& s) { return s.Clients.Item(2)->Nick; });
  petr->Send("STNPetr");
  petr->Send("RCS-1");
  EXPECT_EQ(jana->ReadUntil("ONLP"), "ONLPetr1");
  EXPECT_EQ(karel->ReadUntil("ONL"), "ONLPetr1");
  auto welcome = petr->Read();
  ASSERT_TRUE(welcome);
  const std::string expected = "SPTSystem$#@" + serverNick + "$#@Jste p\xF8ipojen k serveru " +
                               ServerU::TServer::LocalAddress() + " $#@clRed$#@";
  EXPECT_EQ(welcome->substr(0, expected.size()), expected);
  // The welcome was not acknowledged before "LCS" went out, so it comes again first.
  EXPECT_EQ(petr->Read(), welcome);
  EXPECT_EQ(petr->Read(), "LCS11");
  petr->Send("RPL");
  petr->Send("GL2");
  EXPECT_EQ(petr->Read(), "USLJana1$#@Karel0$#@");
}

TEST_F(Joining, WelcomeNamesTheTopicInParentheses)
{
  Locked([](ServerU::TEngineState& s) {
    s.Topic =
        "(Dnes ve\xE8"
        "er turnaj)";
    return 0;
  });
  auto petr = Connect("127.0.0.4");
  const std::string serverNick = NickAt(0);
  petr->Send("STNPetr");
  EXPECT_THAT(petr->ReadAck(), Optional(StartsWith("SPTSystem$#@" + serverNick + "$#@Jste p\xF8ipojen k serveru " +
                                                   ServerU::TServer::LocalAddress() +
                                                   " (Dnes ve\xE8"
                                                   "er turnaj)$#@clRed$#@")));
  EXPECT_EQ(petr->ReadAck(), "LCS0");
}

// Every refusal is the same bare "DPN", and the connection stays outside the chat: nobody hears of
// it and it is in nobody's list.
TEST_F(Joining, RefusedNicksGetDpnAndLeaveTheConnectionOutside)
{
  auto clients = JoinQuietly({"Jana"});
  auto other = Connect("127.0.0.5");  // unnamed: its server-made nick is taken all the same
  auto asking = Connect("127.0.0.6");
  const std::string serverMade = NickAt(1);
  const std::string refused[] = {
      "System",  "SYSTEM", "sYsTeM", "ALL", "all",  "aLl",  "x",        "Ja na", "Ja:na", std::string(21, 'n'),
      "Ja$#@na", "$#@",    "",       " ",   "jana", "JANA", serverMade,
  };
  for (const auto& nick : refused) {
    SCOPED_TRACE("STN" + nick);
    asking->Send("STN" + nick);
    EXPECT_EQ(asking->ReadAck(), "DPN");
  }
  EXPECT_THAT(clients[0]->ReadToSync(), Optional(IsEmpty()));
  EXPECT_THAT(other->ReadToSync(), Optional(IsEmpty()));
  EXPECT_FALSE(Locked([](ServerU::TEngineState& s) { return s.Clients.Item(2)->Named; }));
  clients[0]->Send("GL2");
  EXPECT_EQ(clients[0]->ReadAck(), "USL");
}

TEST_F(Joining, NicksOfTwoAndTwentyBytesAreAccepted)
{
  const std::string longest(20, 'n');
  auto clients = JoinQuietly({"Jana", longest, "Jo"});
  clients[0]->Send("GL2");
  EXPECT_EQ(clients[0]->ReadAck(), "USL" + longest + "1$#@Jo1$#@");
}

// Asking for the nick one already has, byte for byte, changes nothing and answers nothing: the
// next line the asker reads is the answer to its next request.
TEST_F(Joining, OwnNickUnchangedSendsNothing)
{
  auto clients = JoinQuietly({"Jana", "Karel"});
  clients[0]->Send("STNJana");
  clients[0]->Send("GL2");
  EXPECT_EQ(clients[0]->ReadAck(), "USLKarel1$#@");
  EXPECT_THAT(clients[1]->ReadToSync(), Optional(IsEmpty()));
}

// Several connections ask for one nick at the same moment: exactly one gets it.
TEST_F(Joining, ContestedNickGoesToExactlyOne)
{
  std::vector<std::unique_ptr<TLineClient>> contenders;
  for (int i = 0; i < 5; ++i)
    contenders.push_back(Connect("127.0.0." + std::to_string(2 + i)));
  for (const auto& contender : contenders)
    contender->Send("STNJana");
  int welcomed = 0;
  int refused = 0;
  // Each answer comes ahead of the contender's own sync. The losers may first hear of the winner
  // ("ONL" goes to every other connection).
  for (const auto& contender : contenders) {
    const auto lines = contender->ReadToSync();
    ASSERT_TRUE(lines);
    welcomed += std::ranges::any_of(*lines, [](const std::string& l) { return l.starts_with("SPTSystem$#@"); });
    refused += std::ranges::count(*lines, "DPN") > 0;
  }
  EXPECT_EQ(welcomed, 1);
  EXPECT_EQ(refused, 4);
}

// Even the server-made nick counts: asking for it changes nothing, so the connection stays outside.
TEST_F(Joining, OwnServerMadeNickSendsNothingEither)
{
  auto clients = JoinQuietly({"Jana"});
  auto unnamed = Connect("127.0.0.9");
  unnamed->Send("STN" + NickAt(1));
  unnamed->Send("GL2");
  EXPECT_EQ(unnamed->ReadAck(), "USLJana1$#@");
  EXPECT_THAT(clients[0]->ReadToSync(), Optional(IsEmpty()));
  EXPECT_FALSE(Locked([](ServerU::TEngineState& s) { return s.Clients.Item(1)->Named; }));
}

// Nicks fold the ASCII letters only: accented capitals make another nick.
TEST_F(Joining, TakenNickIsFoundIgnoringAsciiCaseOnly)
{
  auto clients = JoinQuietly({"Ji\xF8\xED"});  // Jiří
  auto asking = Connect("127.0.0.9");
  asking->Send("STNji\xF8\xED");
  EXPECT_EQ(asking->ReadAck(), "DPN");
  asking->Send("STNJI\xD8\xCD");  // JIŘÍ
  EXPECT_THAT(asking->ReadUntilAcked("LCS"), Optional(std::string("LCS5")));
  EXPECT_EQ(clients[0]->ReadAck(),
            "ONLJI\xD8\xCD"
            "1");
}

TEST_F(Joining, LaterNickChangesGoToTheOthersAsChn)
{
  auto clients = JoinQuietly({"Jana", "Karel"});
  auto unnamed = Connect("127.0.0.9");
  const std::pair<std::string, std::string> changes[] = {{"Jana", "jana"}, {"jana", "Janicka"}};
  for (const auto& [from, to] : changes) {
    SCOPED_TRACE(from + " -> " + to);
    clients[0]->Send("STN" + to);
    EXPECT_EQ(clients[1]->ReadAck(), "CHN" + from + "$#@" + to);
    EXPECT_EQ(unnamed->ReadAck(), "CHN" + from + "$#@" + to);
    EXPECT_TRUE(WaitForLog("Change Nick : " + from + "->" + to, 3));
  }
  // Nothing went to the one who changed, and the others list the new nick.
  clients[0]->Send("GL2");
  EXPECT_EQ(clients[0]->ReadAck(), "USLKarel1$#@");
  clients[1]->Send("GL2");
  EXPECT_EQ(clients[1]->ReadAck(), "USLJanicka1$#@");
}

// A connection without a nick hears who comes and goes, but not the chat itself.
TEST_F(Joining, UnnamedConnectionHearsArrivalsButNotMessages)
{
  auto unnamed = Connect("127.0.0.9");
  auto clients = JoinQuietly({"Jana"});
  EXPECT_EQ(unnamed->ReadAck(), "ONLJana1");
  clients[0]->Send("MSGahoj$#@clRed");
  EXPECT_THAT(clients[0]->ReadAck(), Optional(StartsWith("MSGJana:ahoj$#@clRed$#@")));
  EXPECT_THAT(unnamed->ReadToSync(), Optional(IsEmpty()));
}

TEST_F(Joining, ListAloneIsBareUsl)
{
  auto clients = JoinQuietly({"Jana"});
  clients[0]->Send("GL2");
  EXPECT_EQ(clients[0]->ReadAck(), "USL");
}

// Jana and Petr named, one connection without a nick: Petr's checksum is 3 - 1 + 4.
TEST_F(Joining, ListAndChecksumCountUnnamedConnectionsOnlyInTheCount)
{
  auto jana = Join("Jana", "127.0.0.2");
  auto unnamed = Connect("127.0.0.3");
  auto petr = Connect("127.0.0.4");
  petr->Send("STNPetr");
  EXPECT_THAT(petr->ReadAck(), Optional(StartsWith("SPTSystem$#@")));
  EXPECT_EQ(petr->ReadAck(), "LCS6");
  petr->Send("GL2");
  EXPECT_EQ(petr->ReadAck(), "USLJana1$#@");
  // The older form: the same list with no code in front.
  petr->Send("GTL");
  EXPECT_EQ(petr->ReadAck(), "Jana1$#@");
}

// The user at the server's own machine is listed with rights digit 2, in the order of connecting.
TEST_F(Joining, ListShowsRightsDigitsInConnectionOrder)
{
  auto host = Join("Host", "127.0.0.1");
  auto clients = JoinQuietly({"Jana", "Karel"});
  clients[1]->Send("GL2");
  EXPECT_EQ(clients[1]->ReadAck(), "USLHost2$#@Jana1$#@");
  EXPECT_EQ(host->ReadUntil("ONLK"), "ONLKarel1");
}

TEST_F(Joining, LeavingWithANickSendsOflToTheOthers)
{
  auto clients = JoinQuietly({"Jana", "Karel"});
  auto unnamed = Connect("127.0.0.9");
  clients[0]->Close();
  EXPECT_EQ(clients[1]->ReadAck(), "OFLJana");
  EXPECT_EQ(unnamed->ReadAck(), "OFLJana");
  EXPECT_TRUE(WaitForLog("Disconnect:127.0.0.2", 1));
  EXPECT_TRUE(WaitForClients(2));
  // A connection that never had a nick leaves without a word to anyone.
  unnamed->Close();
  EXPECT_TRUE(WaitForClients(1));
  EXPECT_THAT(clients[1]->ReadToSync(), Optional(IsEmpty()));
}

// Destroying the engine tells every client with a nick before its connection closes.
TEST_F(Joining, DestroyingTheEngineSendsSdwToClientsWithANick)
{
  auto clients = JoinQuietly({"Jana", "Karel"});
  auto unnamed = Connect("127.0.0.9");
  StopServer();
  for (const auto& client : clients) {
    EXPECT_EQ(client->Read(), "SDW");
    EXPECT_TRUE(client->WaitClosed());
  }
  EXPECT_EQ(unnamed->Read(), std::nullopt);
  EXPECT_TRUE(unnamed->WaitClosed());
}

// Moving the listener ends every connection; clients come back on the new port.
TEST_F(Joining, NewPortClosesEveryConnectionAndListensThere)
{
  auto clients = JoinQuietly({"Jana", "Karel"});
  auto unnamed = Connect("127.0.0.9");
  const int oldPort = Server->GetPort();
  ASSERT_NO_THROW(Server->SetPort(0));
  for (const auto& client : clients)
    EXPECT_TRUE(client->WaitClosed());
  EXPECT_TRUE(unnamed->WaitClosed());
  EXPECT_TRUE(WaitForClients(0));
  EXPECT_NE(Server->GetPort(), oldPort);
  auto jana = Join("Jana", "127.0.0.2");
  jana->Send("GL2");
  EXPECT_EQ(jana->ReadAck(), "USL");
}

// The engine's own thread may move the port while it holds the engine lock: here from the log
// handler, which runs under it. The move must neither deadlock nor wait for that thread.
TEST_F(Joining, PortMovesFromInsideTheEngineToo)
{
  std::promise<int> moved;
  auto outcome = moved.get_future();
  std::once_flag once;
  Server->SetLogHandler([&](const std::string& text, int) {
    if (text.starts_with("Connect:"))
      std::call_once(once, [&] {
        try {
          Server->SetPort(0);
          moved.set_value(Server->GetPort());
        } catch (...) {
          moved.set_exception(std::current_exception());
        }
      });
  });
  const int oldPort = Server->GetPort();
  TLineClient first(static_cast<std::uint16_t>(oldPort));
  ASSERT_EQ(outcome.wait_for(5s), std::future_status::ready);
  const int newPort = outcome.get();
  EXPECT_NE(newPort, oldPort);
  EXPECT_TRUE(first.WaitClosed());
  EXPECT_TRUE(WaitForClients(0));
  TLineClient second(static_cast<std::uint16_t>(newPort));
  EXPECT_TRUE(second.Sync());
}

// A port that cannot be had is reported, and the engine goes on as it was: same listener, same
// clients. Meanwhile another thread keeps asking for the port.
TEST_F(Joining, TakenPortFailsAndChangesNothing)
{
  auto jana = Join("Jana", "127.0.0.2");
  const int port = Server->GetPort();
  std::atomic<bool> done = false;
  std::thread reader([&] {
    for (int i = 0; i < 100000 && !done; ++i)
      EXPECT_EQ(Server->GetPort(), port);
  });
  std::uint16_t taken = 0;
  const int holder = BoundSocket(SOCK_STREAM, taken);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(::listen(holder, 1), 0);
  EXPECT_THROW(Server->SetPort(taken), std::system_error);
  done = true;
  reader.join();
  ::close(holder);
  EXPECT_EQ(Server->GetPort(), port);
  EXPECT_TRUE(jana->Sync());
  TLineClient newcomer(static_cast<std::uint16_t>(port));
  EXPECT_TRUE(newcomer.Sync());
}

// Asking for the port already listened on keeps the listener and lets every client go.
TEST_F(Joining, SamePortLetsTheClientsGo)
{
  auto jana = Join("Jana", "127.0.0.2");
  const int port = Server->GetPort();
  ASSERT_NO_THROW(Server->SetPort(port));
  EXPECT_TRUE(jana->WaitClosed());
  EXPECT_TRUE(WaitForClients(0));
  EXPECT_EQ(Server->GetPort(), port);
  auto again = Join("Jana", "127.0.0.2");
  EXPECT_TRUE(again->Sync());
}

}  // namespace
}  // namespace Testing
