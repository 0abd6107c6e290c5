// Hostile input against a running server: whatever one client sends, the server goes on serving
// the others and loses nothing they sent.
#include <gmock/gmock.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "EngineFixture.h"
#include "LineFraming.h"

namespace Testing {
namespace {

// The state the hostile connection is in when its bytes go out.
enum class TState { Unnamed, Named, Removed };
// What the server does with the hostile connection.
enum class TEnd { StaysOpen, Closed };

struct THostileCase {
  std::string Name;
  TState State;
  std::string Bytes;  // written as they are, terminators included
  TEnd End;
  std::vector<std::string> SeenByOthers;     // lines the bystander must receive (prefixes)
  std::vector<std::string> NotSeenByOthers;  // prefixes no line to the bystander may have
};

void PrintTo(const THostileCase& c, std::ostream* os)
{
  *os << c.Name;
}

std::string Lines(std::initializer_list<std::string_view> lines)
{
  std::string bytes;
  for (const auto line : lines)
    bytes += Protocol::FrameLine(line);
  return bytes;
}

std::string WithNul(std::string_view a, std::string_view b)
{
  return std::string(a) + '\0' + std::string(b);
}

const std::string HostileSource = "127.0.0.9";
const std::string HostileNick = "Zloun";

// Jana and Karel behave; a third client is hostile. Jana talks before and after the hostile bytes,
// Karel must get both messages exactly once, in order.
class HostileClient : public TTwoUserFixture {
protected:
  void SetUp() override
  {
    // Server-made nicks are numbered in the order of connecting (Jana 0, Karel 1, ...), from
    // NextNickNumber on, which a test may set to give a connection a name another already has.
    Config.NickNumber = [this] { return NextNickNumber++ % 50; };
    TTwoUserFixture::SetUp();
  }

  // A connection in `state`, with the lines the others got about it read.
  std::unique_ptr<TLineClient> Hostile(TState state)
  {
    if (state == TState::Unnamed)
      return Connect(HostileSource);
    auto hostile = Join(HostileNick, HostileSource);
    hostile->Sync();
    for (auto* client : {Jana.get(), Karel.get()})
      EXPECT_EQ(client->ReadAck(), "ONL" + HostileNick + "1");
    if (state == TState::Removed) {
      // As a ping time-out does: the record goes, the connection stays open.
      EXPECT_TRUE(ServerU::TEngineProbe::Drop(*Server, HostileNick));
      for (auto* client : {Jana.get(), Karel.get()})
        EXPECT_EQ(client->ReadAck(), "OFL" + HostileNick);
    }
    return hostile;
  }

  // Every line Karel reads up to Jana's message `last`, each acknowledged as a live peer does; a
  // line identical to the one before it is the server's re-send of an unacknowledged line.
  std::vector<std::string> BystanderLinesUntil(const std::string& last)
  {
    std::vector<std::string> lines;
    std::string previous;
    while (auto line = Karel->Read(3s)) {
      Karel->Send("RPL");
      if (*line == previous)
        continue;
      previous = *line;
      lines.push_back(*line);
      if (line->starts_with(last))
        break;
    }
    return lines;
  }

  std::atomic<int> NextNickNumber{0};
};

class HostileLines : public HostileClient, public ::testing::WithParamInterface<THostileCase> {};

TEST_P(HostileLines, OthersAreStillServedAndLoseNothing)
{
  const THostileCase& c = GetParam();
  auto hostile = Hostile(c.State);
  Jana->Send("MSGbefore " + c.Name + "$#@clBlue");
  hostile->SendRaw(c.Bytes);
  if (c.End == TEnd::StaysOpen) {
    EXPECT_TRUE(hostile->Sync(5s)) << "the hostile connection was closed";
  } else {
    EXPECT_TRUE(hostile->WaitClosed(5s)) << "the hostile connection stayed open";
    EXPECT_TRUE(WaitForClients(2));
  }
  Jana->Send("MSGafter " + c.Name + "$#@clBlue");

  const auto lines = BystanderLinesUntil("MSGJana:after ");
  const auto count = [&](const std::string& prefix) {
    return std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.starts_with(prefix); });
  };
  EXPECT_EQ(count("MSGJana:before " + c.Name + "$#@clBlue$#@"), 1);
  EXPECT_EQ(count("MSGJana:after " + c.Name + "$#@clBlue$#@"), 1);
  ASSERT_FALSE(lines.empty());
  EXPECT_THAT(lines.back(), ::testing::StartsWith("MSGJana:after "));
  for (const auto& seen : c.SeenByOthers)
    EXPECT_EQ(count(seen), 1) << "expected once: " << seen;
  for (const auto& unseen : c.NotSeenByOthers)
    EXPECT_EQ(count(unseen), 0) << "expected never: " << unseen;
  // Jana still gets her own messages too, and both can still ask for the list.
  EXPECT_TRUE(Jana->ReadUntilAcked("MSGJana:after ").has_value());
  Karel->Send("GL2");
  EXPECT_THAT(Karel->ReadUntilAcked("USL"), ::testing::Optional(::testing::HasSubstr("Jana1$#@")));
}

const std::string Long16384(16384 - 3, 'a');  // "MSG" and this: 16384 bytes before the LF
const std::string Text250(250, 'a');

const THostileCase HostileCases[] = {
    {"LineOf16384Bytes",
     TState::Named,
     "MSG" + Long16384 + "\n",
     TEnd::StaysOpen,
     {"MSGZloun:" + Text250 + "$#@clBlack$#@"},
     {}},
    {"LineOf16385Bytes", TState::Named, "MSG" + Long16384 + "a\n", TEnd::Closed, {"OFLZloun"}, {"MSGZloun:"}},
    // The CR is one of the bytes before the LF.
    {"LineOf16384BytesWithCrLf", TState::Named, "MSG" + Long16384 + "\r\n", TEnd::Closed, {"OFLZloun"}, {"MSGZloun:"}},
    {"LongLineInPieces", TState::Unnamed, std::string(20000, 'x'), TEnd::Closed, {}, {}},
    {"NulBytesInText",
     TState::Named,
     Lines({WithNul("MSGa", "b$#@clRed")}),
     TEnd::StaysOpen,
     {WithNul("MSGZloun:a", "b$#@clRed$#@")},
     {}},
    {"NulByteInNick", TState::Unnamed, Lines({WithNul("STNab", "cd")}), TEnd::StaysOpen, {WithNul("ONLab", "cd1")}, {}},
    {"NulBytesAlone",
     TState::Named,
     std::string(10, '\0') + "\r\n" + std::string("\0\0\0\0\r\n", 6),
     TEnd::StaysOpen,
     {},
     {}},
    {"HighBytesInNickAndText",
     TState::Unnamed,
     Lines({"STN\xC8\x9A\xED\xFF\x80", "MSG\x9E\xE1\xE9\xFF\x81\x90$#@clGreen"}),
     TEnd::StaysOpen,
     {"ONL\xC8\x9A\xED\xFF\x80"
      "1",
      "MSG\xC8\x9A\xED\xFF\x80:\x9E\xE1\xE9\xFF\x81\x90$#@clGreen$#@"},
     {}},
    {"SeparatorAsNick",
     TState::Unnamed,
     Lines({"STN$#@", "STNa$#@b", "STN$#@$#@", "MSGx$#@clRed"}),
     TEnd::StaysOpen,
     {},
     {"ONL", "MSG$#@", "MSGa$#@b"}},
    {"SeparatorsEverywhere",
     TState::Named,
     Lines({"$#@", "$#@MSG", "MSG$#@$#@$#@", "SPT$#@$#@", "SPT$#@", "CBE$#@$#@", "CMD$#@", "CMD $#@", "STNZloun$#@",
            "GL2$#@", "RPL$#@", "POG$#@", "M$#@SG"}),
     TEnd::StaysOpen,
     {"MSGZloun:$#@clBlack$#@"},
     {"CHN"}},
    {"OddFraming",
     TState::Named,
     "\n\r\n\r\r\n" + Lines({"MSGa\rb$#@clRed", "msgsmall$#@clred"}),
     TEnd::StaysOpen,
     {"MSGZloun:a\rb$#@clRed$#@", "MSGZloun:small$#@clRed$#@"},
     {}},
    {"RcsGarbage", TState::Named, Lines({"RCSabc"}), TEnd::Closed, {"OFLZloun"}, {}},
    {"RcsEmpty", TState::Named, Lines({"RCS"}), TEnd::Closed, {"OFLZloun"}, {}},
    {"RcsSeparator", TState::Unnamed, Lines({"RCS-1$#@0"}), TEnd::Closed, {}, {}},
    // Lines only the server sends: a client that sends them changes nothing for the others.
    {"ServerCodesNamingOthers",
     TState::Named,
     Lines({"CHSSYSTEM0", "CHSJana0", "CHSnobody0", "OFLJana", "OFLSYSTEM", "OFLKarel", "CHNJana$#@Zloun",
            "CHNSYSTEM$#@x", "ONLSYSTEM2", "USLJana1$#@", "SDW", "IFEx$#@Jana", "SPS", "DPN", "LCS9"}),
     TEnd::StaysOpen,
     {},
     {"OFL", "CHS", "CHN", "SDW", "ONL", "IFE", "USL"}},
    {"PluginDataToUnknownNicks",
     TState::Named,
     Lines({"CBESYSTEM$#@data", "CBEnobody$#@data", "CBE$#@", "CBE", "CBEsystem$#@OFF", "CBEALL$#@x"}),
     TEnd::StaysOpen,
     {},
     {"CBE"}},
    {"PluginDataFromUnnamed", TState::Unnamed, Lines({"CBEKarel$#@data"}), TEnd::StaysOpen, {"CBEUnknow"}, {}},
    {"WhispersToSystemAndNobody",
     TState::Named,
     Lines({"SPTSYSTEM$#@hi$#@clRed", "SPTnobody$#@hi", "SPT", "SPTKarel", "SPTKarel$#@"}),
     TEnd::StaysOpen,
     {"SPTZloun$#@Karel$#@$#@clBlack$#@"},
     {"SPTZloun$#@SYSTEM"}},
    {"NicksTheServerReserves",
     TState::Named,
     Lines({"STNSYSTEM", "STNsystem", "STNAll", "STNJana", "STNjana", "STNa:b", "STNa b", "STNx",
            "STN" + std::string(21, 'n')}),
     TEnd::StaysOpen,
     {},
     {"CHN"}},
    {"CommandsWithoutRights",
     TState::Named,
     Lines({"CMDKICK Jana", "CMDBAN Jana", "CMDBAN 127.0.0.2", "CMDKEY", "CMDOP Zloun", "CMD", "CMD ", "CMDKICK",
            "CMDINFO SYSTEM", "CMDINFO $#@", "CMD\xE8\xE8 x"}),
     TEnd::StaysOpen,
     {},
     {"OFL", "CHS", "SPTSystem$#@Karel"}},
    {"UnnamedCannotTalk",
     TState::Unnamed,
     Lines({"MSGhello$#@clRed", "SPTKarel$#@hello$#@clRed"}),
     TEnd::StaysOpen,
     {},
     {"MSGUnknow", "SPTUnknow"}},
    {"RemovedRecordTalks",
     TState::Removed,
     Lines({"MSGhello$#@clRed", "SPTKarel$#@x", "XYZ", "GTT", "GVR"}),
     TEnd::StaysOpen,
     {},
     {"MSGZloun", "SPTZloun"}},
    {"RemovedRecordTakesNick", TState::Removed, Lines({"STNNovy"}), TEnd::Closed, {}, {"ONLNovy", "CHN"}},
    {"RemovedRecordSendsGarbage", TState::Removed, Lines({"RCSabc"}), TEnd::Closed, {}, {}},
};

INSTANTIATE_TEST_SUITE_P(Table, HostileLines, ::testing::ValuesIn(HostileCases),
                         [](const auto& info) { return info.param.Name; });

// A file named so that a careless receiver would write outside its folder: the server relays the
// name as it is (the receiver keeps only its last component), writes only its own relay file, and
// leaves nothing behind.
class HostileFileNames : public HostileClient, public ::testing::WithParamInterface<std::string> {};

std::string ReadWhole(const std::filesystem::path& path)
{
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST_P(HostileFileNames, RelayedAsNamedAndNothingWrittenOutside)
{
  const std::string name = GetParam();
  const std::string passwd = ReadWhole("/etc/passwd");
  const std::string bytes = "file bytes\r\nMSGnot a line$#@clRed\r\n";

  auto sender = Connect(HostileSource);
  sender->SendRaw(Protocol::FrameLine("SFE" + name + "$#@Jana") + bytes);
  sender->ShutdownWrite();
  EXPECT_TRUE(sender->WaitClosed());

  const auto announced = Jana->ReadUntil("IFE", 5s);
  ASSERT_TRUE(announced.has_value());
  EXPECT_THAT(*announced, ::testing::MatchesRegex("IFE" + std::string(name.empty() ? "" : ".*") + "\\$#@Unknow[0-9]+"));
  EXPECT_EQ(announced->substr(3, name.size()), name);
  EXPECT_EQ(Jana->ReadBytes(bytes.size()), bytes);
  Jana->Send("RPL");

  EXPECT_TRUE(std::filesystem::is_empty(RelayFolder));
  EXPECT_FALSE(std::filesystem::exists(RelayFolder / "../../x"));
  EXPECT_FALSE(std::filesystem::exists("../../x"));
  EXPECT_EQ(ReadWhole("/etc/passwd"), passwd);

  Jana->Send("MSGstill here$#@clBlue");
  EXPECT_TRUE(Karel->ReadUntilAcked("MSGJana:still here").has_value());
}

INSTANTIATE_TEST_SUITE_P(Table, HostileFileNames,
                         ::testing::Values("../../x", "", "/etc/passwd", "..\\..\\x", "FileBridge0.dat"),
                         [](const auto& info) { return "Name" + std::to_string(info.index); });

// A nick of the server-made form, taken by hand: it is an ordinary nick, and a whisper to it
// reaches the one who took it, not a later connection the server gives the same name.
TEST_F(HostileClient, ServerMadeNickTakenByHand)
{
  NextNickNumber = 3;
  auto hostile = Connect(HostileSource);  // made "Unknow3"
  const std::string nick = "Unknow7";
  hostile->Send("STN" + nick);
  EXPECT_EQ(Karel->ReadAck(), "ONL" + nick + "1");

  NextNickNumber = 7;
  auto unnamed = Connect("127.0.0.10");
  // Its plug-in data names its sender, and so shows that the server made it the same name.
  unnamed->Send("CBEKarel$#@kdo jsem");
  EXPECT_EQ(Karel->ReadAck(), "CBE" + nick + "$#@kdo jsem");
  Jana->Send("SPT" + nick + "$#@ahoj$#@clRed");
  EXPECT_THAT(hostile->ReadUntil("SPTJana"),
              ::testing::Optional(::testing::StartsWith("SPTJana$#@" + nick + "$#@ahoj$#@")));
  // The whisper has been handled, so anything it sent the namesake is ahead of the barrier.
  EXPECT_THAT(unnamed->ReadToSync(), ::testing::Optional(::testing::IsEmpty()));
}

// The server-made nick of a connection that has not yet chosen one cannot be taken from it.
TEST_F(HostileClient, ServerMadeNickOfAnotherConnectionIsRefused)
{
  auto waiting = Connect("127.0.0.10");
  const std::string held = Locked([](ServerU::TEngineState& s) { return s.Clients.Item(s.Clients.Count() - 1)->Nick; });
  auto hostile = Connect(HostileSource);
  hostile->Send("STN" + held);
  EXPECT_EQ(hostile->ReadUntil("DPN"), "DPN");
  waiting->Send("STNPoctivy");
  EXPECT_EQ(Karel->ReadUntilAcked("ONLPoctivy"), "ONLPoctivy1");
}

int OpenDescriptors()
{
  return static_cast<int>(
      std::distance(std::filesystem::directory_iterator("/proc/self/fd"), std::filesystem::directory_iterator()));
}

// Thousands of connections that say nothing and go: no record, no descriptor stays, and the
// present clients notice nothing.
TEST_F(HostileClient, ThousandsOfSilentConnectionsOpenedAndDropped)
{
  const int descriptors = OpenDescriptors();
  const auto port = static_cast<std::uint16_t>(Server->GetPort());
  Jana->Send("MSGbefore$#@clBlue");
  for (int round = 0; round < 15; ++round) {
    std::vector<std::unique_ptr<TLineClient>> burst;
    for (int i = 0; i < 200; ++i)
      burst.push_back(std::make_unique<TLineClient>(port, "127.0.1." + std::to_string(1 + i)));
  }
  Jana->Send("MSGafter$#@clBlue");
  EXPECT_TRUE(WaitForClients(2, 10s));

  std::vector<std::string> seen;
  std::string previous;
  while (auto line = Karel->Read(5s)) {
    Karel->Send("RPL");
    if (*line != previous)
      seen.push_back(*line);
    previous = *line;
    if (line->starts_with("MSGJana:after"))
      break;
  }
  ASSERT_EQ(seen.size(), 2u) << ::testing::PrintToString(seen);
  EXPECT_THAT(seen[0], ::testing::StartsWith("MSGJana:before$#@"));
  EXPECT_THAT(seen[1], ::testing::StartsWith("MSGJana:after$#@"));

  // The server lets go of its side of every connection.
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (OpenDescriptors() > descriptors && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(20ms);
  EXPECT_EQ(OpenDescriptors(), descriptors);
}

}  // namespace
}  // namespace Testing
