// Each line the server can send, with the session's reaction: its events and the lines it sends
// back. The lines come through the real engine to a session whose list holds Ann and Bob.
#include <ostream>
#include <regex>

#include "SessionFixture.h"

namespace Testing {
namespace {

using KlientU::TKlient;

// Before runs after the session has joined but before the event log is cleared, so anything it
// causes is left out of the comparison. After runs once the reaction has been checked, and holds
// assertions on the session's state.
struct TLineRow {
  std::string Name;
  std::string Line;
  std::vector<std::string> Events;  // raised, in order
  std::vector<std::string> Sends;   // patterns of the lines sent back ("RPL" and keep-alive aside)
  // Both hooks default to empty, so a row may leave them out; the test checks each one before
  // calling it.
  std::function<void(TKlient&)> Before = {};
  std::function<void(TKlient&)> After = {};
};

// gtest prints a parameter with this overload, so failure messages show only the row's name and
// never try to print the hooks.
void PrintTo(const TLineRow& row, std::ostream* os)
{
  *os << row.Name;
}

class SessionLines : public TSessionFixture, public ::testing::WithParamInterface<TLineRow> {};

// Each row gets a fresh server. Ann and Bob join before Petr, so Petr's list is Ann at index 0 and
// Bob at index 1, both with rights 1. The indices in the table, such as the 1 in "Message 1 -2 hi
// clLime" for "bob", rest on that order.
TEST_P(SessionLines, Reaction)
{
  const TLineRow& row = GetParam();
  StartServer();
  auto peers = JoinQuietly({"Ann", "Bob"});
  auto petr = JoinSession("Petr");
  // This assertion guards that premise. If the join order or the rights changed, the table's
  // indices would point at other users.
  ASSERT_EQ(petr->Users.Items, (KlientU::TArrayUsers{{"Ann", 1}, {"Bob", 1}}));
  auto& events = Events(*petr);
  if (row.Before)
    row.Before(*petr);
  // The join's events and those the Before hook raised are dropped here, so only the reaction to
  // the row's line is compared.
  events.Lines.clear();
  // Lines the engine has read from Petr up to now. Anything past this count was sent in reaction
  // to the row's line.
  const std::size_t sentBefore = LinesFrom("127.0.0.1").size();

  SendTo("Petr", row.Line);
  // The sync's line follows the row's line, so once it is seen, the row's line has been handled.
  ASSERT_TRUE(SyncSession("Petr"));
  // A handler that waits (the list) handles the sync's line inside its wait, so it may finish later.
  WaitUntil([&] { return events.Lines == row.Events; });
  // The wait's result is ignored on purpose: if the events never match, this EXPECT reports the
  // difference.
  EXPECT_EQ(events.Lines, row.Events);

  auto sent = LinesFrom("127.0.0.1");
  sent.erase(sent.begin(), sent.begin() + static_cast<std::ptrdiff_t>(sentBefore));
  // Keep-alive lines can appear anywhere, depending on timing. Removing them lets the remaining
  // lines be compared position by position.
  std::erase_if(sent, [](const std::string& line) { return line == "PIG" || line == "POG"; });
  ASSERT_EQ(sent.size(), row.Sends.size()) << ::testing::PrintToString(sent);
  // regex_match has to match the whole line, so "STNPetr[0-9]" accepts exactly one digit after the
  // nick.
  for (std::size_t i = 0; i < sent.size(); ++i)
    EXPECT_TRUE(std::regex_match(sent[i], std::regex(row.Sends[i]))) << sent[i] << " !~ " << row.Sends[i];
  if (row.After)
    row.After(*petr);
}

// Removes Bob at index 1 and leaves only Ann, so a line from Bob then comes from a sender the list
// does not hold.
const auto ForgetBob = [](TKlient& k) { k.Users.Delete(1); };
const char* const Time = "$#@14.12.2004 13:05:20";

INSTANTIATE_TEST_SUITE_P(
    Table, SessionLines,
    ::testing::Values(
        TLineRow{"OwnMessage",
                 std::string("MSGPetr:hello$#@clRed") + Time,
                 {"Message -1 -2 hello clRed"},
                 {},
                 [](TKlient& k) { k.LastText = "hello"; }},
        TLineRow{"SystemInAnyCase", std::string("MSGsYsTeM:notice$#@clRed") + Time, {"Message -3 -2 notice clRed"}, {}},
        TLineRow{"KnownSender", "MSGbob:hi$#@clLime$#@not a time", {"Message 1 -2 hi clLime"}, {}},
        TLineRow{"BadColourIsBlack", "MSGAnn:hi$#@nocolour$#@x", {"Message 0 -2 hi clBlack"}, {}},
        TLineRow{"UnknownSenderRefreshesFirst",
                 "MSGBob:hi$#@clBlack$#@x",
                 {"UsersChanged Ann1,Bob1", "Message 1 -2 hi clBlack"},
                 {"GL2"},
                 ForgetBob},
        TLineRow{"UnknownSenderWithTheOwnTextDoesNot",
                 "MSGBob:same$#@clBlack$#@x",
                 {"Message -1 -2 same clBlack"},
                 {},
                 [](TKlient& k) {
                   // Bob is forgotten as in ForgetBob, but LastText equals the message, so the
                   // line is taken as the session's own: sender -1 and no "GL2" refresh.
                   k.Users.Delete(1);
                   k.LastText = "same";
                 }},
        TLineRow{"WhisperToThisClient", "SPTAnn$#@Petr$#@psst$#@clRed$#@x", {"Message 0 -1 psst clRed"}, {}},
        TLineRow{"WhisperFromThisClient", "SPTPetr$#@Bob$#@psst$#@clRed$#@x", {"Message -1 1 psst clRed"}, {}},
        TLineRow{"LowerCaseCode", "msgAnn:hi$#@clRed$#@x", {"Message 0 -2 hi clRed"}, {}},
        TLineRow{"NickChange",
                 "CHNAnn$#@Anna",
                 {"UserEvent 0 2"},
                 {},
                 {},
                 [](TKlient& k) { EXPECT_EQ(k.Users.Item(0).Nick, "Anna"); }},
        TLineRow{"NickChangeOfAnUnknownRefreshes", "CHNNobody$#@Cyril", {"UsersChanged Ann1,Bob1"}, {"GL2"}},
        TLineRow{"NickChangeOfSystemFails", "CHNSystem$#@Cyril", {"Error List index out of bounds (-3)"}, {}},
        TLineRow{"Left",
                 "OFLann",
                 {"UserEvent 0 1"},
                 {},
                 {},
                 [](TKlient& k) {
                   // "OFLann" removed "Ann" even though the case differs, so leaving is matched
                   // without regard to case.
                   EXPECT_EQ(k.Users.Items, (KlientU::TArrayUsers{{"Bob", 1}}));
                 }},
        TLineRow{"LeftUnknownIsIgnored", "OFLNobody", {}, {}},
        TLineRow{"LeftSystemFails", "OFLSYSTEM", {"Error List index out of bounds (-3)"}, {}},
        TLineRow{"JoinedTwiceIsListedTwice",
                 "ONLAnn7",
                 {"UserEvent 2 0"},
                 {},
                 {},
                 [](TKlient& k) {
                   // "ONLAnn7" appends a second Ann at index 2 rather than merging. The digit 7
                   // becomes rights 1, as ParseNickRights also reads it.
                   EXPECT_EQ(k.Users.Item(2), (KlientU::TUser{"Ann", 1}));
                 }},
        TLineRow{"JoinedWithABadDigitFails",
                 "ONLCyrilx",
                 {"Error 'x' is not a valid integer value"},
                 {},
                 {},
                 [](TKlient& k) { EXPECT_EQ(k.Users.Count(), 2); }},
        TLineRow{
            "Rights", "CHSBob0", {"UserEvent 1 3"}, {}, {}, [](TKlient& k) { EXPECT_EQ(k.Users.Item(1).Rights, 0); }},
        TLineRow{"RightsOfAnUnknownFail", "CHSNobody1", {"Error List index out of bounds (-1)"}, {}},
        TLineRow{"ChecksumThatMatches", "LCS8", {}, {}},
        TLineRow{"ChecksumThatDiffers", "LCS9", {"UsersChanged Ann1,Bob1"}, {"GL2"}},
        TLineRow{"ChecksumThatDoesNotRead", "LCSx", {"Error 'x' is not a valid integer value"}, {}},
        TLineRow{"PluginDataWithAHandler", "CBEAnn$#@hello", {"Plugin 0 hello"}, {}},
        TLineRow{"PluginDataWithoutAHandlerAnswersOff",
                 "CBEAnn$#@hello",
                 {},
                 {"CBEAnn\\$#@OFF"},
                 [](TKlient& k) { k.OnPluginData = nullptr; }},
        TLineRow{"OffIsNotAnsweredWithOff", "CBEAnn$#@OFF", {}, {}, [](TKlient& k) { k.OnPluginData = nullptr; }},
        TLineRow{"PluginDataFromAnUnknownWithoutAHandlerFails",
                 "CBENobody$#@hi",
                 {"Error List index out of bounds (-1)"},
                 {},
                 [](TKlient& k) { k.OnPluginData = nullptr; }},
        TLineRow{"NickRefusedWithoutAHandlerAddsADigit",
                 "DPN",
                 {},
                 {"STNPetr[0-9]"},
                 [](TKlient& k) { k.OnNickRequired = nullptr; }},
        TLineRow{"NickRefusedAsksTheHandler",
                 "DPN",
                 {},
                 {"STNPavel"},
                 [](TKlient& k) {
                   // The handler receives an empty nick and writes the one to use. The row expects
                   // "STNPavel" to be sent, and After checks that Nick took the new value.
                   k.OnNickRequired = [](TKlient&, std::string& nick) {
                     EXPECT_EQ(nick, "");
                     nick = "Pavel";
                   };
                 },
                 [](TKlient& k) { EXPECT_EQ(k.Nick, "Pavel"); }},
        TLineRow{"Successor", "SPS", {}, {}, {}, [](TKlient& k) { EXPECT_TRUE(k.Successor); }},
        TLineRow{"UnknownCode", "XYZabc", {}, {}}, TLineRow{"ShortLine", "AB", {}, {}},
        TLineRow{"UnaskedListIsIgnored", "USLZed1$#@", {}, {}, {}, [](TKlient& k) { EXPECT_EQ(k.Users.Count(), 2); }}),
    [](const ::testing::TestParamInfo<TLineRow>& info) { return info.param.Name; });

}  // namespace
}  // namespace Testing

namespace Testing {
namespace {

using SessionRefresh = TSessionFixture;

TEST_F(SessionRefresh, AListThatNeverComesIsAskedForAtABoundedPaceAndGivenUp)
{
  StartServer();
  auto petr = JoinSession("Petr");
  // With a 100 ms retry and a 500 ms limit, the first request plus about five retries is roughly 6
  // requests. That leaves room under the bound of 8 for a ping.
  petr->Config.RefreshRetry = 100ms;
  petr->Config.RefreshLimit = 500ms;
  // From here the server cannot read this session: no "GL2" is ever answered.
  petr->Key = "jine";
  // Only log entries written after this index are counted.
  const std::size_t before = LogLines().size();
  // Returns only after the refresh gives up, because no list can arrive while the key differs.
  petr->RefreshUsers();
  // A line the server can read, sent after the wait: once the engine has read it, it has read
  // every request before it.
  petr->Key.clear();
  petr->SendLine("XYZkonec");
  ASSERT_TRUE(WaitForLineFrom("127.0.0.1", "XYZkonec"));
  std::size_t asked = 0;
  const auto lines = LogLines();
  // This counts entries of Kind 0 with the client address prefix, leaving out the marker line
  // itself.
  for (std::size_t i = before; i < lines.size(); ++i)
    asked += lines[i].Kind == 0 && lines[i].Text.starts_with("127.0.0.1 : ") && lines[i].Text != "127.0.0.1 : XYZkonec";
  // The first request and one each 100 ms, a keep-alive ping perhaps: never a spin.
  EXPECT_GE(asked, 2u);
  EXPECT_LE(asked, 8u);
  // Giving up on the list does not drop the connection.
  EXPECT_TRUE(petr->IsConnected());
}

TEST_F(SessionRefresh, AClosedConnectionEndsTheWait)
{
  StartServer();
  auto petr = JoinSession("Petr");
  // A 60 s limit means only the close can end the wait within the test's time.
  petr->Config.RefreshLimit = 60s;
  petr->Key = "jine";
  // The close fires from the event loop, so RefreshUsers must keep running events while it waits.
  QTimer::singleShot(100ms, [&] { ServerU::TEngineProbe::Close(*Server, "Petr"); });
  petr->RefreshUsers();  // returns when the connection closes, long before its minute
  EXPECT_FALSE(petr->IsConnected());
}

TEST_F(SessionRefresh, ReadLineTakesTheNextLineItself)
{
  StartServer();
  auto petr = JoinSession("Petr");
  // An empty string means no line is waiting.
  EXPECT_EQ(petr->ReadLine(), "");
  SendTo("Petr", "MSGSystem:mine$#@clRed$#@x");
  std::string line;
  // Polls for up to 3 s and keeps the first non-empty line that ReadLine returns.
  ASSERT_TRUE(WaitUntil([&] { return !(line = petr->ReadLine()).empty(); }, 3s));
  EXPECT_EQ(line, "MSGSystem:mine$#@clRed$#@x");
  // Taken by the caller: the session did not handle it.
  EXPECT_TRUE(Events(*petr).With("Message -3 -2 mine").empty());
}

}  // namespace
}  // namespace Testing
