// A session joining a room of line clients on the real engine, and the lines that follow: the
// sequence of the protocol's worked example, seen from Petr's session.
#include <algorithm>

#include "CodePage.h"
#include "SessionFixture.h"

namespace Testing {
namespace {

using SessionJoin = TSessionFixture;

// Protocol text is in code page 1250, so expected lines with Czech letters are converted from
// UTF-8 before comparing.
std::string Cp(const char* utf8)
{
  return Protocol::Utf8ToCp1250(utf8);
}

// Drops the exact "PIG" and "POG" lines, whose count depends on timing, so the rest can be
// compared as a whole sequence.
std::vector<std::string> WithoutKeepAlive(std::vector<std::string> lines)
{
  std::erase_if(lines, [](const std::string& line) { return line == "PIG" || line == "POG"; });
  return lines;
}

TEST_F(SessionJoin, JoinsTakesTheListAndFollowsTheRoom)
{
  StartServer();
  auto peers = JoinQuietly({"Jana", "Karel"});
  auto& jana = *peers[0];
  auto& karel = *peers[1];
  // Karel is made an admin before Petr joins, so Petr's list shows Karel0 beside Jana1.
  Locked([](ServerU::TEngineState& s) { s.Clients.FindNick("Karel")->Rights = Protocol::TRights::Admin; });

  auto petr = NewSession("Petr");
  // With an OnServerLost handler set, the join sends "RCS-1", as checked below.
  petr->OnServerLost = [](KlientU::TKlient&) {};
  petr->Color = 0x00FF0000;  // clBlue
  ASSERT_TRUE(petr->Connect("127.0.0.1", Server->GetPort()));
  // Waits for the first list, which shows that the answers to the join have been handled.
  ASSERT_TRUE(WaitUntil([&] { return Events(*petr).Count("UsersChanged") > 0; }));
  auto& events = Events(*petr);

  // The join: nick and successor flag first, then the list asked for once the checksum differs.
  EXPECT_EQ(WithoutKeepAlive(LinesFrom("127.0.0.1")), (std::vector<std::string>{"STNPetr", "RCS-1", "GL2"}));
  EXPECT_TRUE(events.Has("Status Connected to 127.0.0.1"));
  const auto welcome = events.With("Message -3 -1 " + Cp("Jste připojen k serveru "));
  ASSERT_EQ(welcome.size(), 1u) << ::testing::PrintToString(events.Lines);
  EXPECT_TRUE(welcome[0].ends_with(" clRed"));
  EXPECT_TRUE(events.Has("UsersChanged Jana1,Karel0"));
  EXPECT_EQ(petr->UsersChecksum(), 11);
  // Each line client is told of Petr's arrival with "ONLPetr2" and acknowledges it.
  EXPECT_EQ(jana.ReadAck(), "ONLPetr2");
  EXPECT_EQ(karel.ReadAck(), "ONLPetr2");

  // A public message comes back from the own nick: sender -1, to everybody, no list refresh.
  petr->SendMessage(Cp("Ahoj všichni"), -1);
  // A colour that has a name goes out as that name, "clBlue", after the text and "$#@".
  ASSERT_TRUE(WaitForLineFrom("127.0.0.1", Cp("MSGAhoj všichni$#@clBlue")));
  const auto relayed = jana.ReadUntilAcked("MSG");
  ASSERT_TRUE(relayed);
  EXPECT_TRUE(relayed->starts_with(Cp("MSGPetr:Ahoj všichni$#@clBlue$#@")));
  karel.ReadUntilAcked("MSG");
  // The echo has sender -1, the own nick, and recipient -2, everybody.
  ASSERT_TRUE(WaitUntil([&] { return events.Has(Cp("Message -1 -2 Ahoj všichni clBlue")); }));

  // A whisper to Jana comes back with the sender -1 and Jana's index.
  petr->Color = 0x00804000;
  petr->SendMessage(Cp("Máš chvilku?"), 0);
  ASSERT_TRUE(WaitForLineFrom("127.0.0.1", Cp("SPTJana$#@Máš chvilku?$#@$00804000")));
  const auto whisper = jana.ReadUntilAcked("SPT");
  ASSERT_TRUE(whisper);
  EXPECT_TRUE(whisper->starts_with(Cp("SPTPetr$#@Jana$#@Máš chvilku?$#@$00804000$#@")));
  ASSERT_TRUE(WaitUntil([&] { return events.Has(Cp("Message -1 0 Máš chvilku? $00804000")); }));
  // Jana whispers back: to this client, recipient -1.
  jana.Send("SPTPetr$#@Ano$#@clGreen");
  ASSERT_TRUE(WaitUntil([&] { return events.Has("Message 0 -1 Ano clGreen"); }));

  // Karel makes Jana an admin; Jana takes another nick; Jana leaves; Eva arrives.
  karel.Send("CMDop Jana");
  // Event kinds seen in this test are 3 after op, 2 after a new nick, 1 after leaving and 0 after
  // arriving. The index is the user's place in Petr's list.
  ASSERT_TRUE(WaitUntil([&] { return events.Has("UserEvent 0 3"); }));
  // Rights 0 is what an admin shows here, as Karel0 did.
  EXPECT_EQ(petr->Users.Item(0).Rights, 0);
  EXPECT_TRUE(jana.ReadNotice());
  jana.Send("STNJanicka");
  ASSERT_TRUE(WaitUntil([&] { return events.Has("UserEvent 0 2"); }));
  EXPECT_EQ(petr->Users.Item(0).Nick, "Janicka");
  jana.Close();
  ASSERT_TRUE(WaitUntil([&] { return events.Has("UserEvent 0 1"); }));
  // With Jana gone, Karel moves to index 0, and Eva then arrives at index 1.
  EXPECT_EQ(petr->Users.Items, (KlientU::TArrayUsers{{"Karel", 0}}));
  auto eva = Join("Eva", "127.0.0.9");
  ASSERT_TRUE(WaitUntil([&] { return events.Has("UserEvent 1 0"); }));
  EXPECT_EQ(petr->Users.Items, (KlientU::TArrayUsers{{"Karel", 0}, {"Eva", 1}}));

  // No line needed a second list, and none was left unacknowledged.
  const auto sent = LinesFrom("127.0.0.1");
  EXPECT_EQ(std::count(sent.begin(), sent.end(), "GL2"), 1);
  ASSERT_TRUE(SyncSession("Petr"));
  // Pending empty means the engine waits for no acknowledgement from Petr.
  EXPECT_TRUE(WaitUntil(
      [&] { return Locked([](ServerU::TEngineState& s) { return s.Clients.FindNick("Petr")->Pending == nullptr; }); }));
  EXPECT_TRUE(events.With("Error").empty()) << ::testing::PrintToString(events.Lines);
}

TEST_F(SessionJoin, OffersItselfAsSuccessorOnlyWithAHandler)
{
  StartServer();
  auto host = NewSession("Host", "127.0.0.2");
  host->OnServerLost = [](KlientU::TKlient&) {};
  auto plain = NewSession("Plain", "127.0.0.3");
  ASSERT_TRUE(host->Connect("127.0.0.1", Server->GetPort()));
  ASSERT_TRUE(plain->Connect("127.0.0.1", Server->GetPort()));
  // The session with a handler sends "RCS-1", the one without sends "RCS0", and the engine keeps
  // this as CanHost.
  ASSERT_TRUE(WaitForLineFrom("127.0.0.2", "RCS-1"));
  ASSERT_TRUE(WaitForLineFrom("127.0.0.3", "RCS0"));
  EXPECT_TRUE(Locked([](ServerU::TEngineState& s) { return s.Clients.FindNick("Host")->CanHost; }));
  EXPECT_FALSE(Locked([](ServerU::TEngineState& s) { return s.Clients.FindNick("Plain")->CanHost; }));
}

TEST_F(SessionJoin, WithoutANickItSendsOnlyTheSuccessorFlag)
{
  StartServer();
  // With an empty nick, no "STN" and no list request go out; only "RCS0" is sent.
  auto session = NewSession("");
  ASSERT_TRUE(session->Connect("127.0.0.1", Server->GetPort()));
  ASSERT_TRUE(WaitForLineFrom("127.0.0.1", "RCS0"));
  EXPECT_EQ(WithoutKeepAlive(LinesFrom("127.0.0.1")), (std::vector<std::string>{"RCS0"}));
  // Host and Port report the arguments given to Connect.
  EXPECT_EQ(session->Host(), "127.0.0.1");
  EXPECT_EQ(session->Port(), Server->GetPort());
}

TEST_F(SessionJoin, AFailedConnectReportsNothingAndLeavesTheTimerOff)
{
  StartServer();
  const int port = Server->GetPort();
  StopServer();
  auto session = NewSession("Petr");
  // Before Connect the line is dropped: nothing is sent, nothing throws and no event is raised.
  session->SendLine("MSGnobody hears");  // closed: nothing is sent, nothing fails
  EXPECT_FALSE(session->Connect("127.0.0.1", port));
  EXPECT_FALSE(session->IsConnected());
  // After a failed connect the poll timer stays off; after a successful join it runs, as checked
  // below.
  EXPECT_FALSE(session->PollTimer->isActive());
  EXPECT_TRUE(Events(*session).With("Status Connected to").empty());
}

TEST_F(SessionJoin, DisconnectStopsAndEmptiesTheList)
{
  StartServer();
  auto peers = JoinQuietly({"Jana"});
  auto petr = JoinSession("Petr");
  ASSERT_EQ(petr->Users.Count(), 1);
  EXPECT_TRUE(petr->PollTimer->isActive());
  petr->Disconnect();
  EXPECT_FALSE(petr->IsConnected());
  EXPECT_FALSE(petr->PollTimer->isActive());
  EXPECT_EQ(petr->Users.Count(), 0);
  EXPECT_TRUE(Events(*petr).Has("Status Disconnected."));
  EXPECT_TRUE(WaitForClients(1));
}

TEST_F(SessionJoin, EmptyMessageSendsNothingButIsRemembered)
{
  StartServer();
  auto petr = JoinSession("Petr");
  petr->SendMessage("Ahoj", -1);
  petr->SendMessage("", -1);
  // The empty text is still kept as LastText, yet only "Ahoj" went out as an MSG line.
  EXPECT_EQ(petr->LastText, "");
  // Used as a marker: once "CMDinfo" has arrived, every line sent before it has been read too.
  petr->SendCommand("info");
  ASSERT_TRUE(WaitForLineFrom("127.0.0.1", "CMDinfo"));
  const auto lines = LinesFrom("127.0.0.1");
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.starts_with("MSG"); }), 1);
}

TEST_F(SessionJoin, SendsToAnIndexOutsideTheListFailBeforeAnythingIsSent)
{
  StartServer();
  auto petr = JoinSession("Petr");
  // Petr is alone, so his list is empty and even 0 is outside it. The message names the index, for
  // example "List index out of bounds (-2)".
  for (const int index : {0, -2, -3}) {
    try {
      petr->SendMessage("x", index);
      ADD_FAILURE() << "SendMessage to " << index;
    } catch (const std::out_of_range& e) {
      EXPECT_EQ(std::string(e.what()), "List index out of bounds (" + std::to_string(index) + ")");
    }
    EXPECT_THROW(petr->SendPluginData("x", index), std::out_of_range);
  }
  // Another marker: every line sent before "CMDend" has been read once it arrives, so a missing
  // SPT or CBE line was never sent.
  petr->SendCommand("end");
  ASSERT_TRUE(WaitForLineFrom("127.0.0.1", "CMDend"));
  const auto lines = LinesFrom("127.0.0.1");
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& l) { return l.starts_with("SPT") || l.starts_with("CBE"); }),
            0);
}

}  // namespace
}  // namespace Testing

namespace Testing {
namespace {

TEST_F(SessionJoin, TheEndOfTheConnectionIsAnEventWhoeverEndsIt)
{
  StartServer();
  auto peers = JoinQuietly({"Jana"});
  auto petr = JoinSession("Petr");
  auto& events = Events(*petr);
  ASSERT_EQ(petr->Users.Count(), 1);
  petr->Disconnect();
  // Disconnect raises its event before it returns, so the count is checked without waiting.
  EXPECT_EQ(events.Count("Disconnected"), 1u);
  EXPECT_EQ(petr->Users.Count(), 0);

  // The server ends it: the event comes when the session sees the connection close.
  ASSERT_TRUE(petr->Connect("127.0.0.1", Server->GetPort()));
  ASSERT_TRUE(WaitUntil([&] { return petr->Users.Count() == 1; }));
  // The engine closes Petr's connection, and the second event comes only once the session reads
  // the close.
  ServerU::TEngineProbe::Close(*Server, "Petr");
  EXPECT_TRUE(WaitUntil([&] { return events.Count("Disconnected") == 2; }));
}

}  // namespace
}  // namespace Testing
