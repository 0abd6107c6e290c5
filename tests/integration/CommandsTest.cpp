// Rights and the in-chat administration commands ("CMD"), over real connections.
#include <gmock/gmock.h>

#include <algorithm>

#include "EngineFixture.h"

namespace Testing {
namespace {

using ::testing::IsEmpty;
using ::testing::Optional;

// Karel sits at the server's machine (rights 2); Jana and Petr are users (rights 1).
class Commands : public TEngineFixture {
protected:
  void SetUp() override
  {
    TEngineFixture::SetUp();
    StartServer();
    // Each reads the others' "ONL" lines, so the next line each gets is the one a test is after;
    // each join's acknowledgement is handled before the next arrival is sent.
    karel = Join("Karel", "127.0.0.1");
    karel->Sync();
    jana = Join("Jana", "127.0.0.2");
    jana->Sync();
    EXPECT_EQ(karel->ReadAck(), "ONLJana1");
    petr = Join("Petr", "127.0.0.3");
    petr->Sync();
    EXPECT_EQ(karel->ReadAck(), "ONLPetr1");
    EXPECT_EQ(jana->ReadAck(), "ONLPetr1");
  }

  void SetRights(const std::string& nick, std::uint8_t rights)
  {
    Locked([&](ServerU::TEngineState& s) {
      return s.Clients.FindNick(nick)->Rights = static_cast<Protocol::TRights>(rights);
    });
  }
  int RightsOf(const std::string& nick)
  {
    return Locked([&](ServerU::TEngineState& s) { return int(s.Clients.FindNick(nick)->Rights); });
  }
  std::vector<std::string> Bans()
  {
    return Locked([](ServerU::TEngineState& s) { return s.BanList; });
  }
  bool IsLocked()
  {
    return Locked([](ServerU::TEngineState& s) { return s.Locked; });
  }
  // Expects the notice as a whisper to `client` alone.
  static void ExpectPrivate(TLineClient& client, const std::string& nick, const std::string& text)
  {
    const auto notice = client.ReadNotice();
    ASSERT_TRUE(notice) << "no notice for " << nick;
    EXPECT_FALSE(notice->ToAll) << notice->Text;
    EXPECT_EQ(notice->Addressee, nick);
    EXPECT_EQ(notice->Text, text);
  }
  // Expects that the line just sent was handled with no answer at all.
  static void ExpectNoAnswer(TLineClient& client)
  {
    client.Send("PIG");
    EXPECT_EQ(client.Read(), "POG");
    client.Acknowledge("POG");
  }
  // Expects the notice to all in each of the clients' streams.
  static void ExpectPublic(std::initializer_list<TLineClient*> clients, const std::string& text)
  {
    for (TLineClient* client : clients) {
      const auto notice = client->ReadNotice();
      ASSERT_TRUE(notice) << "no notice " << text;
      EXPECT_TRUE(notice->ToAll) << notice->Text;
      EXPECT_EQ(notice->Text, text);
    }
  }

  std::unique_ptr<TLineClient> karel, jana, petr;
};

const std::string NoRightPrefix = "Na p\xF8\xEDkaz ";
const std::string NoRightSuffix =
    " nem\xE1te opr\xE1vn\xEC"
    "n\xED!";
const std::string UnknownNick =
    "Neexistuj\xED"
    "c\xED nick (";

struct TRightsRow {
  std::string Line;  // after "CMD"
  std::string Word;  // as a refusal names it
  bool AdminOnly;
  bool ToAll;           // whether the allowed run answers everybody
  std::string Allowed;  // the answer to an allowed sender; "@" stands for its nick
};

std::string WithNick(std::string text, const std::string& nick)
{
  if (const auto at = text.find('@'); at != std::string::npos)
    text.replace(at, 1, nick);
  return text;
}

// Who may run what: a user is refused the administration words and nothing changes; an admin and
// the user at the server's machine run them; "INFO" and "TOPIC" are open to all.
TEST_F(Commands, RightsDecideWhoMayRunWhat)
{
  const TRightsRow rows[] = {
      {"OP Nikdo", "OP", true, false, UnknownNick + "Nikdo)"},
      {"DEOP Nikdo", "DEOP", true, false, UnknownNick + "Nikdo)"},
      {"BAN Nikdo", "BAN", true, true, "Nastaven ban na Nikdo u\x9Eivatelem @"},
      {"DEBAN Nikdo", "DEBAN", true, false, UnknownNick + "Nikdo)"},
      {"KICK Nikdo", "KICK", true, false, UnknownNick + "Nikdo)"},
      {"KEY", "KEY", true, true, "@ zamknul server"},
      {"kEy", "KEY", true, true, "@ zamknul server"},
      {"INFO Nikdo", "INFO", false, false, UnknownNick + "Nikdo)"},
      {"TOPIC Nikdo", "TOPIC", false, true, "@ nastavil t\xE9ma serveru na \"Nikdo\""},
  };
  SetRights("Petr", 0);
  const std::pair<TLineClient*, std::string> senders[] = {
      {karel.get(), "Karel"}, {jana.get(), "Jana"}, {petr.get(), "Petr"}};
  for (const auto& row : rows) {
    for (const auto& [client, nick] : senders) {
      SCOPED_TRACE(row.Line + " from " + nick);
      client->Send("CMD" + row.Line);
      const auto notice = client->ReadNotice();
      ASSERT_TRUE(notice);
      const bool refused = row.AdminOnly && nick == "Jana";
      EXPECT_EQ(notice->Text, refused ? NoRightPrefix + row.Word + NoRightSuffix : WithNick(row.Allowed, nick));
      EXPECT_EQ(notice->ToAll, !refused && row.ToAll);
      if (refused) {
        EXPECT_TRUE(Bans().empty());
        EXPECT_FALSE(IsLocked());
      }
      if (notice->ToAll)
        for (const auto& [other, otherNick] : senders)
          if (other != client) {
            EXPECT_EQ(other->ReadNotice(), notice) << otherNick;
          }
      Locked([](ServerU::TEngineState& s) {
        s.BanList.clear();
        s.Locked = false;
        s.Topic.clear();
        return 0;
      });
    }
  }
}

// Only the rights count, not a nick: a connection at the server's machine that has none yet may
// lock the server (its notice names the server-made nick), one from elsewhere may not.
TEST_F(Commands, ConnectionsWithoutANickHaveRightsToo)
{
  auto local = Connect("127.0.0.1");
  auto remote = Connect("127.0.0.4");
  const auto nickAt = [this](int index) {
    return Locked([index](ServerU::TEngineState& s) { return s.Clients.Item(index)->Nick; });
  };
  remote->Send("CMDKEY");
  ExpectPrivate(*remote, nickAt(4), NoRightPrefix + "KEY" + NoRightSuffix);
  EXPECT_FALSE(IsLocked());
  local->Send("CMDKEY");
  ExpectPublic({karel.get(), jana.get()}, nickAt(3) + " zamknul server");
  EXPECT_TRUE(IsLocked());
}

TEST_F(Commands, UnknownWordIsNamedInUpperCase)
{
  const std::pair<std::string, std::string> rows[] = {
      {"foo bar", "FOO"}, {"Kickme Jana", "KICKME"}, {"op\xE1 Jana", "OP\xE1"}, {"", ""}, {" OP Jana", ""},
  };
  for (const auto& [line, word] : rows) {
    SCOPED_TRACE(line);
    jana->Send("CMD" + line);
    ExpectPrivate(*jana, "Jana",
                  "Neexistuj\xED"
                  "c\xED p\xF8\xEDkaz (" +
                      word + ")");
  }
  EXPECT_THAT(karel->ReadToSync(), Optional(IsEmpty()));
}

// "OP" and "DEOP" in any letter case: "CHS" to all but the target with the nick as stored, the
// notice to all with the nick as typed; a second run changes nothing and says nothing.
TEST_F(Commands, OpAndDeopChangeRightsOnce)
{
  const struct {
    std::string Line;
    int Rights;
    std::string Chs;
    std::string Notice;
  } steps[] = {
      {"oP jANA", 0, "CHSJana0", "U\x9Eivatel jANA je nyn\xED admin"},
      {"deop jana", 1, "CHSJana1", "U\x9Eivatel jana u\x9E nen\xED admin"},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.Line);
    karel->Send("CMD" + step.Line);
    EXPECT_EQ(petr->ReadUntilAcked("CHS"), step.Chs);
    EXPECT_EQ(karel->ReadUntilAcked("CHS"), step.Chs);
    ExpectPublic({karel.get(), petr.get()}, step.Notice);
    // The target learns of it from the notice only.
    const std::string first = jana->Read().value_or("");
    EXPECT_EQ(ParseSystemNotice(first).value_or(TSystemNotice{}).Text, step.Notice);
    jana->Acknowledge(first);
    EXPECT_EQ(RightsOf("Jana"), step.Rights);

    karel->Send("CMD" + step.Line);
    ExpectNoAnswer(*karel);
    EXPECT_THAT(jana->ReadToSync(), Optional(IsEmpty()));
    EXPECT_THAT(petr->ReadToSync(), Optional(IsEmpty()));
    EXPECT_EQ(RightsOf("Jana"), step.Rights);
  }
  // The user at the server's machine keeps rights 2 whatever an admin does.
  SetRights("Petr", 0);
  for (const std::string line : {"OP Karel", "DEOP Karel"}) {
    petr->Send("CMD" + line);
    ExpectNoAnswer(*petr);
    EXPECT_EQ(RightsOf("Karel"), 2);
    EXPECT_THAT(karel->ReadToSync(), Optional(IsEmpty()));
  }
}

// A nick no record has, as typed: empty, with a leading blank, unknown. DEBAN also answers an
// entry that is not banned this way.
TEST_F(Commands, TargetNobodyHasIsRefusedToTheSenderOnly)
{
  const std::pair<std::string, std::string> rows[] = {
      {"OP", ""},
      {"OP  Jana", " Jana"},
      {"OP Jana ", "Jana "},
      {"DEOP Nikdo", "Nikdo"},
      {"KICK Nikdo", "Nikdo"},
      {"INFO Nikdo", "Nikdo"},
      {"DEBAN Jana", "Jana"},
  };
  for (const auto& [line, name] : rows) {
    SCOPED_TRACE(line);
    karel->Send("CMD" + line);
    ExpectPrivate(*karel, "Karel", UnknownNick + name + ")");
    EXPECT_THAT(jana->ReadToSync(), Optional(IsEmpty()));
  }
  EXPECT_EQ(RightsOf("Jana"), 1);
}

TEST_F(Commands, KickOfOneselfReachesEverybodyBeforeTheClose)
{
  karel->Send("CMDKICK karel");
  ExpectPublic({karel.get(), jana.get(), petr.get()}, "U\x9Eivatel karel byl vyhozen u\x9Eivatelem Karel");
  EXPECT_TRUE(karel->WaitClosed());
  EXPECT_EQ(jana->ReadUntilAcked("OFL"), "OFLKarel");
  EXPECT_EQ(petr->ReadUntilAcked("OFL"), "OFLKarel");
  EXPECT_TRUE(WaitForClients(2));
}

TEST_F(Commands, KickedUserReadsTheNoticeThenIsClosed)
{
  SetRights("Jana", 0);
  jana->Send("CMDkick PETR");
  ExpectPublic({karel.get(), jana.get(), petr.get()}, "U\x9Eivatel PETR byl vyhozen u\x9Eivatelem Jana");
  EXPECT_TRUE(petr->WaitClosed());
  EXPECT_EQ(karel->ReadUntilAcked("OFL"), "OFLPetr");
  EXPECT_TRUE(WaitForClients(2));
}

// Banning a nick closes its client at once; the entry is then present in any letter case.
TEST_F(Commands, BanOfANickClosesItsClient)
{
  karel->Send("CMDBAN petr");
  ExpectPublic({karel.get(), jana.get()}, "Nastaven ban na petr u\x9Eivatelem Karel");
  EXPECT_TRUE(petr->WaitClosed());
  EXPECT_EQ(jana->ReadUntilAcked("OFL"), "OFLPetr");
  EXPECT_EQ(karel->ReadUntilAcked("OFL"), "OFLPetr");
  EXPECT_EQ(Bans(), std::vector<std::string>{"petr"});

  karel->Send("CMDBAN PETR");
  ExpectNoAnswer(*karel);
  EXPECT_THAT(jana->ReadToSync(), Optional(IsEmpty()));
  EXPECT_EQ(Bans(), std::vector<std::string>{"petr"});

  // The banned nick cannot be taken again.
  auto again = Connect("127.0.0.4");
  again->Send("STNPetr");
  EXPECT_TRUE(again->WaitClosed());
  EXPECT_TRUE(WaitForClients(2));
}

// An address is banned for new connections at once, but a client already connected from it goes
// only at its next line (which, being "GTT", is still answered first).
TEST_F(Commands, BanOfAnAddressClosesItsClientAtItsNextLine)
{
  Locked([](ServerU::TEngineState& s) {
    s.Topic = "(Turnaj)";
    return 0;
  });
  karel->Send("CMDBAN 127.0.0.3");
  const std::string notice = "Nastaven ban na 127.0.0.3 u\x9Eivatelem Karel";
  ExpectPublic({karel.get(), jana.get()}, notice);
  // Petr reads without acknowledging: any line of his now, "RPL" too, would close him.
  EXPECT_EQ(ParseSystemNotice(petr->ReadUntil("MSGSystem:").value_or("")).value_or(TSystemNotice{}).Text, notice);
  // Still open: the answer to his "GTT" below comes only over a connection that is read.
  EXPECT_EQ(Locked([](ServerU::TEngineState& s) { return s.Clients.IndexOfNick("Petr"); }), 2);

  TLineClient refused(static_cast<std::uint16_t>(Server->GetPort()), "127.0.0.3");
  EXPECT_TRUE(refused.WaitClosed());

  petr->SendRaw("GTT\r\n");
  EXPECT_EQ(petr->Read(), "Turnaj");
  EXPECT_TRUE(petr->WaitClosed());
  EXPECT_EQ(jana->ReadUntilAcked("OFL"), "OFLPetr");
  EXPECT_TRUE(WaitForClients(2));
  EXPECT_EQ(std::ranges::count(LogLines(), std::string("Connect:127.0.0.3"), &TLogLine::Text), 1);
}

// Ban entries compare without regard to case, accented letters too ("\x8E" is Ž, "\x9E" ž).
TEST_F(Commands, DebanRemovesTheEntryInAnyLetterCase)
{
  Locked([](ServerU::TEngineState& s) {
    s.BanList = {"Nikdo",
                 "\x8E"
                 "aneta",
                 "127.0.0.9"};
    return 0;
  });
  karel->Send(
      "CMDBAN \x9E"
      "ANETA");
  ExpectNoAnswer(*karel);
  karel->Send("CMDDEBAN NIKDO");
  ExpectPublic({karel.get(), jana.get()}, "Odnastaven ban na NIKDO u\x9Eivatelem Karel");
  karel->Send(
      "CMDDEBAN \x9E"
      "aneta");
  ExpectPublic({karel.get(), jana.get()},
               "Odnastaven ban na \x9E"
               "aneta u\x9Eivatelem Karel");
  EXPECT_EQ(Bans(), std::vector<std::string>{"127.0.0.9"});

  karel->Send("CMDDEBAN NIKDO");
  ExpectPrivate(*karel, "Karel", UnknownNick + "NIKDO)");
  EXPECT_THAT(jana->ReadToSync(), Optional(IsEmpty()));
}

// "KEY" locks out new connections and unlocks again; its argument is ignored.
TEST_F(Commands, KeyTogglesTheLock)
{
  karel->Send("CMDKEY");
  ExpectPublic({karel.get(), jana.get(), petr.get()}, "Karel zamknul server");
  EXPECT_TRUE(IsLocked());
  TLineClient refused(static_cast<std::uint16_t>(Server->GetPort()), "127.0.0.4");
  EXPECT_TRUE(refused.WaitClosed());
  EXPECT_EQ(Locked([](ServerU::TEngineState& s) { return s.Clients.Count(); }), 3);
  // Clients already present go on as before.
  jana->Send("MSGstill here$#@clBlack");
  EXPECT_TRUE(petr->ReadUntilAcked("MSGJana:still here").has_value());

  karel->Send("CMDkey unlock");
  ExpectPublic({karel.get(), jana.get()}, "Karel odemknul server");
  EXPECT_FALSE(IsLocked());
  auto newcomer = Connect("127.0.0.4");
  EXPECT_TRUE(WaitForClients(4));
  // The refused connection left no trace in the log.
  EXPECT_EQ(std::ranges::count(LogLines(), std::string("Connect:127.0.0.4"), &TLogLine::Text), 1);
}

TEST_F(Commands, TopicWithoutArgumentIsAnEmptyPair)
{
  const std::pair<std::string, std::string> rows[] = {
      {"TOPIC Dnes ve\xE8"
       "er turnaj",
       "Dnes ve\xE8"
       "er turnaj"},
      {"topic", ""},
  };
  for (const auto& [line, topic] : rows) {
    SCOPED_TRACE(line);
    jana->Send("CMD" + line);
    ExpectPublic({karel.get(), jana.get()}, "Jana nastavil t\xE9ma serveru na \"" + topic + "\"");
    EXPECT_EQ(Locked([](ServerU::TEngineState& s) { return s.Topic; }), "(" + topic + ")");
    TLineClient probe(static_cast<std::uint16_t>(Server->GetPort()), "127.0.0.5");
    probe.SendRaw("GTT\r\n");
    EXPECT_EQ(probe.Read(), topic);
  }
}

// "INFO" names the record as stored, its rights, its address and the time it has been silent.
TEST_F(Commands, InfoDescribesTheRecord)
{
  const struct {
    std::uint8_t Rights;
    std::string Name;
  } rows[] = {{0, "Admin"}, {1, "U\x9Eivatel"}, {2, "Server"}, {9, "Unknow"}};
  for (const auto& row : rows) {
    SetRights("Jana", row.Rights);
    petr->Send("CMDinfo JANA");
    ExpectPrivate(*petr, "Petr", "Info: Jana, Pr\xE1va : " + row.Name + ", IP adresa : 127.0.0.2, Ping Time Out : 0s");
  }
}

// Three cycles without an answer, run by the owner at the default interval of 30 s: 90 s.
TEST_F(Commands, InfoCountsMissedCyclesAtTheInterval)
{
  for (int cycle = 0; cycle < 3; ++cycle) {
    Server->PingAll();
    // Karel answers each cycle; the others stay silent.
    ASSERT_TRUE(karel->ReadUntilAcked("PIG"));
    karel->Send("POG");
  }
  ASSERT_TRUE(karel->Sync());
  karel->Send("CMDINFO jana");
  ExpectPrivate(*karel, "Karel", "Info: Jana, Pr\xE1va : U\x9Eivatel, IP adresa : 127.0.0.2, Ping Time Out : 90s");
  karel->Send("CMDINFO karel");
  ExpectPrivate(*karel, "Karel", "Info: Karel, Pr\xE1va : Server, IP adresa : 127.0.0.1, Ping Time Out : 0s");
}

// The seconds are MissedPings × interval in ms / 1000, in whole seconds.
class CommandsInfoAtInterval : public TEngineFixture, public ::testing::WithParamInterface<std::pair<int, int>> {};

TEST_P(CommandsInfoAtInterval, ShowsMissedCyclesTimesTheInterval)
{
  const auto [interval, seconds] = GetParam();
  Config.PingInterval = std::chrono::milliseconds(interval);
  StartServer();
  auto jana = Join("Jana", "127.0.0.2");
  Locked([](ServerU::TEngineState& s) { return s.Clients.Item(0)->MissedPings = 3; });
  jana->Send("CMDINFO Jana");
  const auto notice = jana->ReadNotice();
  ASSERT_TRUE(notice);
  EXPECT_EQ(notice->Text, "Info: Jana, Pr\xE1va : U\x9Eivatel, IP adresa : 127.0.0.2, Ping Time Out : " +
                              std::to_string(seconds) + "s");
}

INSTANTIATE_TEST_SUITE_P(Intervals, CommandsInfoAtInterval,
                         ::testing::Values(std::pair{30000, 90}, std::pair{45500, 136}, std::pair{60000, 180}));

}  // namespace
}  // namespace Testing
