// The payloads of the server's lines as the session reads them, and the naming of received files.
#include <filesystem>
#include <fstream>
#include <ostream>
#include <stdexcept>

#include <QDir>
#include <gtest/gtest.h>

#include "LineReactions.h"
#include "ReceivedFiles.h"

namespace Testing {
namespace {

using namespace KlientU;

// Only the first colon splits sender from text, so "Ahoj: jak je?" keeps its own colon. The colour
// name becomes the number shown, and the time is read day.month.year.
TEST(SessionParse, MessageTakesTheSenderUpToTheFirstColon)
{
  const TMessageLine m = ParseMessage("Petr:Ahoj: jak je?$#@clBlue$#@14.12.2004 13:05:20");
  EXPECT_EQ(m.Sender, "Petr");
  EXPECT_EQ(m.Text, "Ahoj: jak je?");
  EXPECT_EQ(m.Color, 0x00FF0000u);
  EXPECT_EQ(m.Time, (Protocol::TDateTime{2004, 12, 14, 13, 5, 20}));
}

// Neither field makes the parse fail. The time check is loose on purpose: the year is not before
// the test's start, and the value is not default-constructed.
TEST(SessionParse, UnreadableColourIsBlackAndUnreadableTimeIsNow)
{
  const Protocol::TDateTime before = Protocol::DateTimeNow();
  const TMessageLine m = ParseMessage("Petr:Ahoj$#@nocolour$#@yesterday");
  EXPECT_EQ(m.Color, 0u);
  EXPECT_GE(m.Time.Year, before.Year);
  EXPECT_NE(m.Time, (Protocol::TDateTime{}));
}

TEST(SessionParse, WhisperFields)
{
  // Five fields separated by "$#@". A colour given as "$" and hex digits is read as that number,
  // and the text bytes pass through unchanged.
  const TWhisperLine w = ParseWhisper("Petr$#@Jana$#@M\xE1\x9A chvilku?$#@$00804000$#@14.12.2004 13:05:31");
  EXPECT_EQ(w.From, "Petr");
  EXPECT_EQ(w.To, "Jana");
  EXPECT_EQ(w.Text, "M\xE1\x9A chvilku?");
  EXPECT_EQ(w.Color, 0x00804000u);
  EXPECT_EQ(w.Time, (Protocol::TDateTime{2004, 12, 14, 13, 5, 31}));
}

TEST(SessionParse, NickAndRightsDigit)
{
  EXPECT_EQ(ParseNickRights("Petr1"), (TNickRights{"Petr", 1}));
  EXPECT_EQ(ParseNickRights("Karel0"), (TNickRights{"Karel", 0}));
  EXPECT_EQ(ParseNickRights("Host2"), (TNickRights{"Host", 2}));
  EXPECT_EQ(ParseNickRights("Ann7"), (TNickRights{"Ann", 1}));
  // The rights come from the last character only, and digits above 2 fall back to 1 (Ann7 gives
  // 1). A failure throws invalid_argument naming that character, for example "'-' is not a valid
  // integer value" for "Ann-", or "''" for an empty string.
  for (const std::string bad : {"", "Ann", "Ann-", "Ann "}) {
    try {
      ParseNickRights(bad);
      ADD_FAILURE() << "'" << bad << "' read";
    } catch (const std::invalid_argument& e) {
      EXPECT_EQ(std::string(e.what()),
                "'" + (bad.empty() ? std::string() : bad.substr(bad.size() - 1)) + "' is not a valid integer value");
    }
  }
}

struct TListRow {
  std::string Payload;
  std::string Own;
  TArrayUsers Users;
};

void PrintTo(const TListRow& row, std::ostream* os)
{
  *os << ::testing::PrintToString(row.Payload);
}

class SessionParseUserList : public ::testing::TestWithParam<TListRow> {};

TEST_P(SessionParseUserList, Entries)
{
  EXPECT_EQ(ParseUserList(GetParam().Payload, GetParam().Own), GetParam().Users);
}

// Only entries followed by a separator count: "Ann1$#@Eve2" yields Ann alone, and an empty payload
// yields an empty list.
INSTANTIATE_TEST_SUITE_P(Rows, SessionParseUserList,
                         ::testing::Values(TListRow{"", "Petr", {}},
                                           TListRow{"Ann1$#@Bob0$#@", "Petr", {{"Ann", 1}, {"Bob", 0}}},
                                           TListRow{"Ann7$#@", "Petr", {{"Ann", 1}}},
                                           TListRow{"Ann1$#@Eve2", "Petr", {{"Ann", 1}}},
                                           // The own nick is left out only when it is the same byte for byte.
                                           TListRow{"Petr1$#@petr1$#@Jana1$#@", "Petr", {{"petr", 1}, {"Jana", 1}}},
                                           TListRow{"Jana1$#@Karel0$#@", "Petr", {{"Jana", 1}, {"Karel", 0}}}));

// One unreadable entry fails the whole list; it is not skipped.
TEST(SessionParse, UserListWithAnEntryThatDoesNotReadFails)
{
  EXPECT_THROW(ParseUserList("Ann1$#@Bobx$#@", "Petr"), std::invalid_argument);
}

TEST(SessionParse, Checksum)
{
  EXPECT_EQ(ParseChecksum("11"), 11);
  EXPECT_EQ(ParseChecksum("0"), 0);
  EXPECT_EQ(ParseChecksum("-1"), -1);
  EXPECT_EQ(ParseChecksum("+8"), 8);
  // The checks reject an empty string, trailing text, leading space and a value too large to read.
  // A leading sign is accepted, as the rows above show.
  for (const std::string bad : {"", "x", "1x", " 1", "99999999999"})
    EXPECT_THROW(ParseChecksum(bad), std::invalid_argument) << bad;
}

TEST(SessionParse, ServerLines)
{
  // Codes are recognised in any letter case; the last three lines also pass when written in lower
  // case.
  for (const std::string line : {"MSGa:b", "usl", "PIG", "SDW", "IFEf$#@n", "cbeA$#@OFF"})
    EXPECT_TRUE(IsServerLine(line)) << line;
  for (const std::string line : {"2.30", "", "GVR", "RPL", "XYZ"})
    EXPECT_FALSE(IsServerLine(line)) << line;
}

TEST(SessionParse, ReceivedNamesKeepOnlyTheLastComponent)
{
  // Both "/" and "\" separate components. "dir/" gives "" and ".." stays as it is; CandidateName
  // later turns such names into "soubor".
  const std::pair<std::string, std::string> rows[] = {
      {"report.pdf", "report.pdf"},
      {"../../etc/passwd", "passwd"},
      {"C:\\Users\\Petr\\a.txt", "a.txt"},
      {"dir/", ""},
      {"..", ".."},
      {"a\\..\\b", "b"},
  };
  for (const auto& [name, bare] : rows)
    EXPECT_EQ(BareFileName(name), bare) << name;
}

TEST(SessionParse, CandidateNames)
{
  // The counter goes before the last extension only ("archiv.tar.gz" with 1 gives "archiv.tar
  // (1).gz"). A name whose only dot leads it counts as having no extension.
  EXPECT_EQ(CandidateName("report.pdf", 0), "report.pdf");
  EXPECT_EQ(CandidateName("report.pdf", 2), "report (2).pdf");
  EXPECT_EQ(CandidateName("archiv.tar.gz", 1), "archiv.tar (1).gz");
  EXPECT_EQ(CandidateName(".profile", 1), ".profile (1)");
  EXPECT_EQ(CandidateName("README", 1), "README (1)");
  for (const std::string nothing : {"", ".", ".."}) {
    EXPECT_EQ(CandidateName(nothing, 0), "soubor");
    EXPECT_EQ(CandidateName(nothing, 1), "soubor (1)");
  }
}

class SessionReceivedFile : public ::testing::Test {
protected:
  void SetUp() override
  {
    // Each process and test gets its own folder, emptied first so that leftovers from an earlier
    // run cannot shift the numbering.
    Folder = std::filesystem::temp_directory_path() / ("chat-received-" + std::to_string(::getpid()) + "-" +
                                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(Folder);
  }
  void TearDown() override { std::filesystem::remove_all(Folder); }

  std::string Receive(const std::string& wireName, const std::string& bytes)
  {
    TReceivedFile file(QString::fromStdString(Folder.string()), wireName);
    file.Append(bytes.data(), static_cast<qint64>(bytes.size()));
    // Returns the name the file finally got, which the tests compare in the bytes it came with.
    return file.Commit();
  }
  std::string Content(const std::string& name)
  {
    std::ifstream in(Folder / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::vector<std::string> Names()
  {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(Folder))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  std::filesystem::path Folder;
};

TEST_F(SessionReceivedFile, CreatesTheFolderAndNeverOverwrites)
{
  // The path part is stripped, and each later "a.txt" takes the next free counter: a.txt, then a
  // (1).txt, then a (2).txt.
  EXPECT_EQ(Receive("../secret/a.txt", "first"), "a.txt");
  EXPECT_EQ(Receive("a.txt", "second"), "a (1).txt");
  EXPECT_EQ(Receive("C:\\temp\\a.txt", "third"), "a (2).txt");
  EXPECT_EQ(Content("a.txt"), "first");
  EXPECT_EQ(Content("a (1).txt"), "second");
  EXPECT_EQ(Content("a (2).txt"), "third");
  // No temporary names are left behind, and nothing went outside the folder.
  EXPECT_EQ(Names(), (std::vector<std::string>{"a (1).txt", "a (2).txt", "a.txt"}));
  // Besides having its path stripped, "../secret" created no folder next to this one.
  EXPECT_FALSE(std::filesystem::exists(Folder.parent_path() / "secret"));
}

TEST_F(SessionReceivedFile, NamesThatNameNothingGetOneOfTheirOwn)
{
  EXPECT_EQ(Receive("", "1"), "soubor");
  EXPECT_EQ(Receive(".", "2"), "soubor (1)");
  // "x/.." leaves the bare name "..", which names nothing; with two "soubor" names already taken,
  // it becomes "soubor (2)".
  EXPECT_EQ(Receive("x/..", "3"), "soubor (2)");
  EXPECT_EQ(Content("soubor (2)"), "3");
}

TEST_F(SessionReceivedFile, WindowsNamesBecomeUtf8OnDisk)
{
  // "příloha.txt" in Windows-1250.
  EXPECT_EQ(Receive("p\xF8\xEDloha.txt", "x"), "p\xF8\xEDloha.txt");
  // Only the name on disk is converted; the name Receive returned keeps the wire's bytes.
  EXPECT_EQ(Names(), (std::vector<std::string>{"p\xC5\x99\xC3\xADloha.txt"}));
}

TEST_F(SessionReceivedFile, AnEmptyFileIsStillAFile)
{
  // Committing with no bytes appended still creates the file.
  EXPECT_EQ(Receive("empty.bin", ""), "empty.bin");
  EXPECT_EQ(std::filesystem::file_size(Folder / "empty.bin"), 0u);
}

TEST(SessionParse, DefaultFolderIsAFolderOfItsOwn)
{
  const QString folder = DefaultReceivedFolder();
  EXPECT_TRUE(folder.endsWith(QStringLiteral("/chat-prijate"))) << folder.toStdString();
}

}  // namespace
}  // namespace Testing
