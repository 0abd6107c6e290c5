// The console interpreter and the console queue of TToolsServer against a running engine, with a
// console window that fetches one line per event as the desktop's does.
#include <gmock/gmock.h>

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

#include <arpa/inet.h>
#include <sys/socket.h>

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <system_error>

#include "CodePage.h"
#include "EngineFixture.h"
#include "Ports.h"
#include "QtTesting.h"
#include "ServerExports.h"
#include "ToolsServer.h"

namespace Testing {
namespace {

using ServerControl::TToolsServer;
using ::testing::IsEmpty;
using ::testing::Optional;

std::string Cp(const char* utf8)
{
  return Protocol::Utf8ToCp1250(utf8);
}

class ToolsConsole : public TEngineFixture {
protected:
  void SetUp() override
  {
    TEngineFixture::SetUp();
    EnsureApplication();
    Tools = std::make_unique<TToolsServer>(Config);
    Server = Tools->Server.get();
    Window.Fetch = [this](std::uint8_t& kind, std::string& text) { return Tools->ReadConsole(kind, text); };
    Tools->AttachConsole(&Window);
    Settle();
  }

  void TearDown() override
  {
    Tools.reset();
    Server = nullptr;
    TEngineFixture::TearDown();
  }

  // Lets the window fetch every line queued so far. A line is queued with its event posted before
  // the call that wrote it returns, and each line handed out posts one more event, which Qt
  // delivers in a later pass: so passes run until one brings the window nothing. Lines the io
  // thread writes later are not waited for; a test that needs them has a barrier first.
  void Settle()
  {
    for (int events = -1; events != Window.Events;) {
      events = Window.Events;
      QCoreApplication::sendPostedEvents();
    }
  }

  // What the console shows for one command: the interpreter's lines, without the engine's own
  // traffic lines (lines read, sent, connects).
  std::vector<TConsoleLine> Run(const std::string& line)
  {
    Settle();
    Window.Lines.clear();
    Tools->Execute(line);
    Settle();
    std::vector<TConsoleLine> shown;
    for (const auto& l : Window.Lines) {
      const bool traffic = (l.Kind == 2 && (l.Text.starts_with("Broadcast") || l.Text.starts_with("Unicast"))) ||
                           (l.Kind == 0 && !l.Text.starts_with("Fail command")) || l.Kind == 1;
      if (!traffic)
        shown.push_back(l);
    }
    return shown;
  }

  std::unique_ptr<TToolsServer> Tools;
  TConsoleWindow Window;
};

struct TOutputCase {
  const char* Name;
  std::string Line;
  std::vector<TConsoleLine> Shown;
};

class ConsoleOutput : public ToolsConsole, public ::testing::WithParamInterface<TOutputCase> {};

TEST_P(ConsoleOutput, ShowsExactlyTheseLines)
{
  auto clients = JoinQuietly({"Ann", "Bob"});
  EXPECT_EQ(Run(GetParam().Line), GetParam().Shown);
}

const TConsoleLine Unknown(const std::string& nick)
{
  return {Cp("Neexistující nick (") + nick + ")", 3};
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ConsoleOutput,
    ::testing::Values(
        TOutputCase{"UnknownWordShowsTheAppendedBlank", "FOO", {{"Fail command (FOO )", 0}}},
        TOutputCase{"LeadingBlankMakesAnEmptyWord", " ping", {{"Fail command ( ping)", 0}}},
        TOutputCase{"WordWithArgumentIsReportedAsTyped", "hello there", {{"Fail command (hello there)", 0}}},
        TOutputCase{"SecondBlankBelongsToTheNick", "OP  Bob", {Unknown(" Bob")}},
        TOutputCase{"RenameWithOneNickLooksUpAnEmptyNick", "RENAME Bob", {Unknown("")}},
        TOutputCase{"RenameOfAnUnknownNick", "rename Nobody Somebody", {Unknown("Nobody")}},
        TOutputCase{"OpOfAnUnknownNick", "OP Nobody", {Unknown("Nobody")}},
        TOutputCase{"DeopOfAnUnknownNick", "DEOP Nobody", {Unknown("Nobody")}},
        TOutputCase{"KickOfAnUnknownNick", "KICK Nobody", {Unknown("Nobody")}},
        TOutputCase{"DeleteOfAnUnknownNick", "DELETE Nobody", {Unknown("Nobody")}},
        TOutputCase{"DebanOfATextNotListed", "DEBAN Nobody", {Unknown("Nobody")}},
        TOutputCase{"EmptyBanList", "BANLIST", {{"Ban seznam : 0", 4}}},
        TOutputCase{
            "ClientsInRegistryOrderSeparatorShownOnce",
            "klients",
            {{Cp("Počet klientů : 2"), 4}, {"Ann", 4}, {"127.0.0.2", 4}, {"-------", 4}, {"Bob", 4}, {"127.0.0.3", 4}}},
        TOutputCase{"OpShowsNothing", "OP Bob", {}}, TOutputCase{"KickShowsNothing", "KICK Bob", {}},
        TOutputCase{"KeyShowsNothing", "KEY", {}}, TOutputCase{"PingShowsNothing", "PING", {}},
        TOutputCase{"TopicShowsNothing", "SETTOPIC coffee", {}},
        TOutputCase{"SysmsgReportsItsText", "SYSMSG Hello all", {{"Send sysmsg (Hello all)", 2}}},
        TOutputCase{"CryptpassReportsWithoutText", "CRYPTPASS secret", {{"Message she will crypted", 4}}},
        TOutputCase{"RenameReportsOldAndNew",
                    "RENAME Bob Robert",
                    {{"Change Nick : Bob->Robert", 3}, {"Klient Bob rename to Robert", 3}}},
        TOutputCase{"RenameReportsARefusedNickToo", "RENAME Bob Ann", {{"Klient Bob rename to Ann", 3}}}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(ToolsConsole, GetPortAndSetPortReportTheListeningPort)
{
  const int port = Server->GetPort();
  EXPECT_EQ(Run("GETPORT"), (std::vector<TConsoleLine>{{"DefaultPort set to " + std::to_string(port), 4}}));

  auto client = Join("Ann");
  // A port that was free a moment ago; the listener moves there and the users are let go. Another
  // test's connection may take it first, so a taken one is tried again with a fresh port.
  std::uint16_t fresh = 0;
  for (int attempt = 0; attempt < 5; ++attempt) {
    fresh = FreePort(SOCK_STREAM);
    try {
      Settle();
      Tools->Execute("SETPORT " + std::to_string(fresh));
      break;
    } catch (const std::system_error&) {
      fresh = 0;
    }
  }
  ASSERT_NE(fresh, 0) << "no free port could be taken";
  Settle();
  // The users let go are logged by the io thread, so their lines may come before or after this one.
  EXPECT_NE(std::find(Window.Lines.begin(), Window.Lines.end(),
                      TConsoleLine{"DefaultPort set to " + std::to_string(fresh), 4}),
            Window.Lines.end());
  EXPECT_EQ(Server->GetPort(), fresh);
  EXPECT_TRUE(client->WaitClosed());
  TLineClient again(static_cast<std::uint16_t>(fresh));
  EXPECT_TRUE(again.Sync());
}

TEST_F(ToolsConsole, PortThatIsNoNumberFailsAndChangesNothing)
{
  const int port = Server->GetPort();
  auto client = Join("Ann");
  // The engine has logged the join's lines, which the first Settle takes.
  ASSERT_TRUE(client->Sync());
  for (const char* line : {"SETPORT abc", "SETPORT", "BROADCAST x2002", "BROADCAST 70000", "setport 65536"}) {
    Settle();
    Window.Lines.clear();
    EXPECT_THROW(Tools->Execute(line), std::invalid_argument) << line;
    Settle();
    EXPECT_TRUE(Window.Lines.empty()) << line;
  }
  EXPECT_EQ(Server->GetPort(), port);
  EXPECT_TRUE(client->Sync());
}

TEST_F(ToolsConsole, SetPortToATakenPortFailsWithTheEngineError)
{
  std::uint16_t taken = 0;
  const int blocker = BoundSocket(SOCK_STREAM, taken);
  Settle();
  Window.Lines.clear();
  try {
    Tools->Execute("SETPORT " + std::to_string(taken));
    ADD_FAILURE() << "SETPORT to a taken port succeeded";
  } catch (const std::system_error& error) {
    EXPECT_NE(std::string(error.what()).find(std::to_string(taken)), std::string::npos) << error.what();
  }
  Settle();
  for (const auto& line : Window.Lines)
    EXPECT_FALSE(line.Text.starts_with("DefaultPort")) << "a failed move was confirmed";
  ::close(blocker);
}

TEST_F(ToolsConsole, SysmsgReachesEveryUserFromSystem)
{
  auto clients = JoinQuietly({"Ann", "Bob"});
  Run("SYSMSG Coffee is ready");
  for (auto& client : clients)
    EXPECT_EQ(client->ReadNotice(), (TSystemNotice{true, "", "Coffee is ready"}));
}

TEST_F(ToolsConsole, OpAndDeopChangeRightsWithANoticeButNoListLine)
{
  auto clients = JoinQuietly({"Ann", "Bob"});
  Run("OP bob");
  EXPECT_EQ(Locked([](ServerU::TEngineState& s) { return int(s.Clients.Item(1)->Rights); }), 0);
  EXPECT_EQ(clients[0]->ReadNotice(), (TSystemNotice{true, "", Cp("Uživatel Bob je nyní admin")}));
  Run("DEOP Bob");
  EXPECT_EQ(Locked([](ServerU::TEngineState& s) { return int(s.Clients.Item(1)->Rights); }), 1);
  EXPECT_EQ(clients[0]->ReadNotice(), (TSystemNotice{true, "", Cp("Uživatel Bob už není admin")}));
  // Console rights changes send no "CHS": the lists keep what they showed.
  const auto rest = clients[0]->ReadToSync();
  ASSERT_TRUE(rest);
  for (const auto& line : *rest)
    EXPECT_FALSE(line.starts_with("CHS")) << line;
  // The server's own user is made a plain user as well: the console changes any record.
  auto host = Join("Host");
  Run("DEOP Host");
  EXPECT_EQ(Locked([](ServerU::TEngineState& s) { return int(s.Clients.Item(2)->Rights); }), 1);
}

TEST_F(ToolsConsole, BanNamesSystemClosesTheUserAndIgnoresARepeat)
{
  auto clients = JoinQuietly({"Ann", "Bob"});
  Run("BAN Bob");
  EXPECT_EQ(clients[0]->ReadNotice(), (TSystemNotice{true, "", Cp("Nastaven ban na Bob uživatelem System")}));
  EXPECT_TRUE(clients[1]->WaitClosed());
  EXPECT_TRUE(WaitForClients(1));
  EXPECT_TRUE(clients[0]->ReadToSync());  // what Bob's leaving sent
  Run("BAN bob");
  EXPECT_EQ(Locked([](ServerU::TEngineState& s) { return s.BanList; }), (std::vector<std::string>{"Bob"}));
  EXPECT_THAT(clients[0]->ReadToSync(), Optional(IsEmpty()));
  EXPECT_EQ(Run("BANLIST"), (std::vector<TConsoleLine>{{"Ban seznam : 1", 4}, {"Bob", 4}}));

  Run("DEBAN BOB");
  EXPECT_EQ(clients[0]->ReadNotice(), (TSystemNotice{true, "", Cp("Odnastaven ban na BOB uživatelem System")}));
  EXPECT_TRUE(Locked([](ServerU::TEngineState& s) { return s.BanList.empty(); }));
}

TEST_F(ToolsConsole, BanOfAnEmptyTextListsAnEmptyEntry)
{
  auto clients = JoinQuietly({"Ann"});
  Run("BAN ");
  EXPECT_EQ(clients[0]->ReadNotice(), (TSystemNotice{true, "", Cp("Nastaven ban na  uživatelem System")}));
  EXPECT_EQ(Locked([](ServerU::TEngineState& s) { return s.BanList; }), (std::vector<std::string>{""}));
}

TEST_F(ToolsConsole, KickTellsEverybodyThenClosesTheUser)
{
  auto clients = JoinQuietly({"Ann", "Bob"});
  Run("KICK Bob");
  EXPECT_EQ(clients[0]->ReadNotice(), (TSystemNotice{true, "", Cp("Uživatel Bob byl vyhozen uživatelem System")}));
  EXPECT_EQ(clients[1]->ReadNotice(), (TSystemNotice{true, "", Cp("Uživatel Bob byl vyhozen uživatelem System")}));
  EXPECT_TRUE(clients[1]->WaitClosed());
  EXPECT_TRUE(WaitForClients(1));
}

TEST_F(ToolsConsole, DeleteForgetsTheRecordSilentlyAndKeepsTheConnection)
{
  auto clients = JoinQuietly({"Ann", "Bob"});
  Run("DELETE Bob");
  EXPECT_EQ(IndexOfNick("Bob"), -1);
  EXPECT_THAT(clients[0]->ReadToSync(), Optional(IsEmpty()));
  // Bob's round trip also shows that his connection is still open and read.
  EXPECT_THAT(clients[1]->ReadToSync(), Optional(IsEmpty()));
}

TEST_F(ToolsConsole, KeyTwiceLocksThenUnlocksWithBothNotices)
{
  auto clients = JoinQuietly({"Ann"});
  Run("KEY");
  EXPECT_TRUE(Locked([](ServerU::TEngineState& s) { return s.Locked; }));
  EXPECT_EQ(clients[0]->ReadNotice(), (TSystemNotice{true, "", "System zamknul server"}));
  Run("key whatever");
  EXPECT_FALSE(Locked([](ServerU::TEngineState& s) { return s.Locked; }));
  EXPECT_EQ(clients[0]->ReadNotice(), (TSystemNotice{true, "", "System odemknul server"}));
}

TEST_F(ToolsConsole, TopicIsSetInParenthesesAndTheProbeAnswersItBare)
{
  auto clients = JoinQuietly({"Ann"});
  Run("SETTOPIC Lunch at noon");
  EXPECT_EQ(Locked([](ServerU::TEngineState& s) { return s.Topic; }), "(Lunch at noon)");
  EXPECT_EQ(clients[0]->ReadNotice(),
            (TSystemNotice{true, "", Cp("System nastavil téma serveru na \"Lunch at noon\"")}));
  TLineClient probe(static_cast<std::uint16_t>(Server->GetPort()));
  probe.Send("GTT");
  EXPECT_EQ(probe.Read(), "Lunch at noon");
}

TEST_F(ToolsConsole, RenameActsAsIfTheUserAskedForTheNick)
{
  auto clients = JoinQuietly({"Ann", "Bob"});
  Run("RENAME Bob Robert");
  EXPECT_EQ(clients[0]->ReadUntilAcked("CHN"), "CHNBob$#@Robert");
  EXPECT_NE(IndexOfNick("Robert"), -1);
  Run("RENAME Robert Ann");
  EXPECT_EQ(clients[1]->ReadUntilAcked("DPN"), "DPN");
  EXPECT_NE(IndexOfNick("Robert"), -1);
}

TEST_F(ToolsConsole, PingRunsTheKeepAliveRoundNow)
{
  auto clients = JoinQuietly({"Ann"});
  Run("PING");
  EXPECT_EQ(clients[0]->ReadUntil("PIG"), "PIG");
}

TEST_F(ToolsConsole, CryptpassWarnsUnderTheOldKeyThenUsesTheNew)
{
  auto clients = JoinQuietly({"Ann"});
  Run("CRYPTPASS tajne");
  EXPECT_EQ(clients[0]->ReadNotice(), (TSystemNotice{true, "", Cp("Zprávy budou cryptovány jiným heslem")}));
  clients[0]->SetKey("tajne");
  Run("SYSMSG after");
  EXPECT_EQ(clients[0]->ReadNotice(), (TSystemNotice{true, "", "after"}));
  EXPECT_EQ(Locked([](ServerU::TEngineState& s) { return s.Key; }), "tajne");
}

TEST_F(ToolsConsole, BroadcastSendsThisHostsAddressToThePort)
{
  const std::string port = std::to_string(Config.ClientUdpPort);
  EXPECT_EQ(Run("BROADCAST " + port), (std::vector<TConsoleLine>{{"Send broadcast to port " + port, 2}}));
  char buffer[256];
  timeval wait{2, 0};
  ::setsockopt(ClientUdpSocket, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
  // The start-up "Activate" may still wait in the socket; the address comes after it.
  std::string received;
  for (int i = 0; i < 3; ++i) {
    const ssize_t got = ::recv(ClientUdpSocket, buffer, sizeof buffer, 0);
    if (got < 0)
      break;
    received.assign(buffer, static_cast<std::size_t>(got));
    if (received != "Activate")
      break;
  }
  EXPECT_EQ(received, ServerU::TServer::LocalAddress());
}

// ---- the console queue as the window sees it

TEST_F(ToolsConsole, AttachingPostsOneEventAndEveryLineAnother)
{
  EXPECT_EQ(Window.Events, 1);  // from SetUp's attach, which found nothing queued
  Window.Lines.clear();
  Tools->Log("one", 1);
  Tools->Log("two", 4);
  Settle();
  EXPECT_EQ(Window.Lines, (std::vector<TConsoleLine>{{"one", 1}, {"two", 4}}));
  // Two from Log, and one more after each line handed out; the last finds the queue empty.
  EXPECT_EQ(Window.Events, 1 + 2 + 2);
}

TEST_F(ToolsConsole, QueuedDuplicatesAndDigitsAreLostNotDelayed)
{
  Window.Lines.clear();
  Tools->Log("line", 2);
  Tools->Log("LINE", 3);
  Tools->Log("2", 4);
  Tools->Log("kind nine", 9);
  Settle();
  EXPECT_EQ(Window.Lines, (std::vector<TConsoleLine>{{"line", 2}, {"kind nine", 0}}));
  Tools->Log("line", 2);
  Settle();
  EXPECT_EQ(Window.Lines.back(), (TConsoleLine{"line", 2}));
}

TEST_F(ToolsConsole, DetachedConsoleDropsNewLines)
{
  Window.Lines.clear();
  Tools->Log("queued before", 4);
  Tools->DetachConsole();
  Tools->Log("dropped", 4);
  Settle();
  // The window was told of the first line before it went, and may still fetch it.
  EXPECT_EQ(Window.Lines, (std::vector<TConsoleLine>{{"queued before", 4}}));
  Tools->AttachConsole(&Window);
  Settle();
  EXPECT_EQ(Window.Lines.size(), 1u);
}

TEST_F(ToolsConsole, LinesLeftByAClosedWindowGoToTheNextOne)
{
  auto first = std::make_unique<TConsoleWindow>();
  first->Fetch = Window.Fetch;
  Tools->AttachConsole(first.get());
  Tools->Log("waiting one", 4);
  Tools->Log("waiting two", 1);
  Tools->DetachConsole();
  // Closing a window throws away the events posted to it; the lines stay queued.
  first.reset();
  TConsoleWindow second;
  second.Fetch = Window.Fetch;
  Tools->AttachConsole(&second);
  WaitUntil([&] { return second.Lines.size() >= 2; });
  EXPECT_EQ(second.Lines, (std::vector<TConsoleLine>{{"waiting one", 4}, {"waiting two", 1}}));
  Tools->DetachConsole();
}

TEST_F(ToolsConsole, EngineLinesFromItsOwnThreadArriveInOrder)
{
  auto clients = JoinQuietly({"Ann"});
  Settle();
  Window.Lines.clear();
  for (int i = 0; i < 50; ++i)
    clients[0]->Send("MSGline " + std::to_string(i) + "$#@clBlack");
  ASSERT_TRUE(WaitUntil([&] {
    return std::any_of(Window.Lines.begin(), Window.Lines.end(),
                       [](const auto& l) { return l.Text.find("MSGline 49") != std::string::npos && l.Kind == 0; });
  }));
  int expected = 0;
  for (const auto& l : Window.Lines)
    if (l.Kind == 0 && l.Text.starts_with("127.0.0.2 : MSGline ")) {
      EXPECT_EQ(l.Text, "127.0.0.2 : MSGline " + std::to_string(expected++) + "$#@clBlack");
    }
  EXPECT_EQ(expected, 50);
}

TEST_F(ToolsConsole, EngineLinesStopWithTheWindowAndComeBackWithTheNext)
{
  auto clients = JoinQuietly({"Ann"});
  Settle();
  const auto seen = [&](const std::string& text) {
    return std::any_of(Window.Lines.begin(), Window.Lines.end(),
                       [&](const auto& l) { return l.Kind == 0 && l.Text == "127.0.0.2 : " + text; });
  };
  Tools->DetachConsole();
  clients[0]->Send("MSGwhile away$#@clBlack");
  // Its own copy back means the engine has handled it.
  ASSERT_TRUE(clients[0]->ReadUntilAcked("MSGAnn:while away"));
  Tools->AttachConsole(&Window);
  clients[0]->Send("MSGback again$#@clBlack");
  ASSERT_TRUE(WaitUntil([&] { return seen("MSGback again$#@clBlack"); }));
  EXPECT_FALSE(seen("MSGwhile away$#@clBlack"));
}

}  // namespace
}  // namespace Testing
