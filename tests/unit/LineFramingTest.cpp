// Line framing: how a byte stream that TCP hands over in arbitrary pieces becomes lines.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "LineFraming.h"

namespace Protocol {

// Defined inside Protocol so that gtest finds it by argument-dependent lookup and failure messages
// show the status names rather than bare numbers.
void PrintTo(TLineReader::TStatus status, std::ostream* os)
{
  using enum TLineReader::TStatus;
  *os << (status == Line ? "Line" : status == NeedMore ? "NeedMore" : "TooLong");
}

}  // namespace Protocol

namespace {

using namespace std::string_literals;
using Protocol::FrameLine;
using Protocol::MaxLineLength;
using Protocol::TLineReader;
using TStatus = TLineReader::TStatus;

// Feeds the pieces one after another, taking every complete line after each piece, the way the
// connection code polls the reader after each read.
std::vector<std::string> ReadAll(TLineReader& reader, const std::vector<std::string>& pieces)
{
  // Drains the reader after every piece until Next stops returning Line. The loop's status then
  // has to be NeedMore, so a TooLong anywhere in a framing case fails the test.
  std::vector<std::string> lines;
  for (const auto& piece : pieces) {
    reader.Feed(piece);
    std::string line;
    TStatus status;
    while ((status = reader.Next(line)) == TStatus::Line)
      lines.push_back(line);
    EXPECT_EQ(status, TStatus::NeedMore);
  }
  return lines;
}

std::vector<std::string> OneBytePieces(const std::vector<std::string>& pieces)
{
  // One single-byte string per byte, so every cut point is exercised, including one between a CR
  // and its LF.
  std::vector<std::string> bytes;
  for (const auto& piece : pieces)
    for (char c : piece)
      bytes.emplace_back(1, c);
  return bytes;
}

struct TFramingCase {
  const char* Name;
  std::vector<std::string> Pieces;
  std::vector<std::string> Lines;
  std::string Left;  // bytes still buffered after the last complete line
};

void PrintTo(const TFramingCase& c, std::ostream* os)
{
  *os << c.Name;
}

class FramingTest : public testing::TestWithParam<TFramingCase> {};

TEST_P(FramingTest, SplitsIntoLinesAsFed)
{
  const auto& c = GetParam();
  TLineReader reader;
  EXPECT_EQ(ReadAll(reader, c.Pieces), c.Lines);
  // The leftover is checked twice, as a count through Buffered and as content through TakeRest.
  EXPECT_EQ(reader.Buffered(), c.Left.size());
  EXPECT_EQ(reader.TakeRest(), c.Left);
}

// Where the stream is cut must never matter, down to single bytes.
TEST_P(FramingTest, SplitsIntoLinesFedByteByByte)
{
  const auto& c = GetParam();
  TLineReader reader;
  EXPECT_EQ(ReadAll(reader, OneBytePieces(c.Pieces)), c.Lines);
  EXPECT_EQ(reader.TakeRest(), c.Left);
}

// The same bytes in a single piece.
TEST_P(FramingTest, SplitsIntoLinesFedAtOnce)
{
  const auto& c = GetParam();
  std::string all;
  for (const auto& piece : c.Pieces)
    all += piece;
  TLineReader reader;
  EXPECT_EQ(ReadAll(reader, {all}), c.Lines);
  EXPECT_EQ(reader.TakeRest(), c.Left);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, FramingTest,
    testing::Values(TFramingCase{"CrLf", {"MSGAhoj\r\n"}, {"MSGAhoj"}, ""},
                    TFramingCase{"BareLf", {"MSGAhoj\n"}, {"MSGAhoj"}, ""},
                    TFramingCase{"SeveralLinesInOnePiece", {"PIG\r\nPOG\r\nGL2\r\n"}, {"PIG", "POG", "GL2"}, ""},
                    TFramingCase{"LineAcrossPieces", {"MS", "GAh", "oj\r", "\n"}, {"MSGAhoj"}, ""},
                    TFramingCase{"PieceEndsBetweenCrAndLf", {"PIG\r", "\nPOG\r", "\n"}, {"PIG", "POG"}, ""},
                    TFramingCase{"EmptyLines", {"\r\n\n\r\n"}, {"", "", ""}, ""},
                    TFramingCase{"CrInsideLineKept", {"a\rb\r\n"}, {"a\rb"}, ""},
                    TFramingCase{"OnlyOneCrBeforeLfRemoved", {"ab\r\r\n"}, {"ab\r"}, ""},
                    TFramingCase{"LoneCrLine", {"\r\r\n"}, {"\r"}, ""},
                    TFramingCase{"CrAtPieceEndFollowedByText", {"a\r", "b\n"}, {"a\rb"}, ""},
                    TFramingCase{"CrAtLineStartKept", {"\rab\n"}, {"\rab"}, ""},
                    TFramingCase{"UnfinishedLineStaysBuffered", {"PIG\r\nMSGAh"}, {"PIG"}, "MSGAh"},
                    TFramingCase{"TrailingCrWithoutLfStaysBuffered", {"PIG\r"}, {}, "PIG\r"},
                    TFramingCase{
                        "HighAndNulBytesPassThrough", {"MSG\xE8\x9A\xFF\x00x\r\n"s}, {"MSG\xE8\x9A\xFF\x00x"s}, ""},
                    TFramingCase{"NothingFed", {}, {}, ""}),
    [](const auto& info) { return std::string(info.param.Name); });

struct TLengthCase {
  const char* Name;
  std::size_t Length;  // bytes before the LF, a CR included
  bool WithCr;
  bool Accepted;
};

void PrintTo(const TLengthCase& c, std::ostream* os)
{
  *os << c.Name;
}

class LineLengthTest : public testing::TestWithParam<TLengthCase> {};

TEST_P(LineLengthTest, LimitsBytesBeforeLf)
{
  const auto& c = GetParam();
  // Length counts a CR as part of the line. With a CR the text is one byte shorter, so "MaxWithCr"
  // carries MaxLineLength − 1 letters and is still accepted, while one more byte is refused.
  std::string line(c.WithCr ? c.Length - 1 : c.Length, 'x');
  const std::string framed = line + (c.WithCr ? "\r\n" : "\n");
  TLineReader reader;
  // A long line usually arrives in many reads.
  for (std::size_t at = 0; at < framed.size(); at += 1000)
    reader.Feed(std::string_view(framed).substr(at, 1000));
  std::string got;
  if (c.Accepted) {
    ASSERT_EQ(reader.Next(got), TStatus::Line);
    EXPECT_EQ(got, line);
  } else {
    EXPECT_EQ(reader.Next(got), TStatus::TooLong);
  }
}

INSTANTIATE_TEST_SUITE_P(Limit, LineLengthTest,
                         testing::Values(TLengthCase{"OneBelowMax", MaxLineLength - 1, false, true},
                                         TLengthCase{"Max", MaxLineLength, false, true},
                                         TLengthCase{"OneAboveMax", MaxLineLength + 1, false, false},
                                         TLengthCase{"MaxWithCr", MaxLineLength, true, true},
                                         TLengthCase{"OneAboveMaxWithCr", MaxLineLength + 1, true, false}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(LineLimitTest, TooLongBeforeAnyLfArrives)
{
  TLineReader reader;
  std::string line;
  // Exactly MaxLineLength bytes with no LF yet could still end as a legal line, so Next waits. One
  // more byte settles it as TooLong without waiting for an LF.
  reader.Feed(std::string(MaxLineLength, 'x'));
  // Still could end here.
  EXPECT_EQ(reader.Next(line), TStatus::NeedMore);
  reader.Feed("x");
  EXPECT_EQ(reader.Next(line), TStatus::TooLong);
}

TEST(LineLimitTest, TooLongInOneHugePieceWithoutLf)
{
  TLineReader reader;
  std::string line;
  // A single feed three times over the limit is refused at once, not read on until some LF turns
  // up.
  reader.Feed(std::string(3 * MaxLineLength, 'x'));
  EXPECT_EQ(reader.Next(line), TStatus::TooLong);
}

// The limit is per line, counted from where the line starts, not from the start of the buffer.
TEST(LineLimitTest, CountsFromStartOfEachLine)
{
  TLineReader reader;
  std::string line;
  const std::string full(MaxLineLength, 'a');
  // The first line is MaxLineLength letters before a bare LF. The second is MaxLineLength − 1
  // letters plus a CR, again MaxLineLength bytes. Both are accepted even though the buffer as a
  // whole holds more than twice the limit.
  reader.Feed(full + "\n" + full.substr(1) + "\r\n" + "PIG\r\n");
  ASSERT_EQ(reader.Next(line), TStatus::Line);
  EXPECT_EQ(line, full);
  ASSERT_EQ(reader.Next(line), TStatus::Line);
  EXPECT_EQ(line, std::string(MaxLineLength - 1, 'a'));
  ASSERT_EQ(reader.Next(line), TStatus::Line);
  EXPECT_EQ(line, "PIG");

  // After a short line, an over-long one is still found, counted from its own start.
  reader.Feed("ok\n" + std::string(MaxLineLength + 1, 'b') + "\n");
  ASSERT_EQ(reader.Next(line), TStatus::Line);
  EXPECT_EQ(line, "ok");
  EXPECT_EQ(reader.Next(line), TStatus::TooLong);
}

// A file's bytes follow its announcing line on the same connection, in the same read.
TEST(TakeRestTest, HandsOverBytesAfterLineUntouched)
{
  // The file holds CR, LF, NUL and high bytes, so any line handling applied to TakeRest's output
  // would change it.
  const std::string file = "\x00\r\n\xFF\r\x0A\x0D\x80 binary\n\r"s;
  TLineReader reader;
  // Only four file bytes come in the same feed as the announcing line; the rest follows later.
  // Buffered counts both parts together.
  reader.Feed("IFEfoto.jpg$#@Jana\r\n" + file.substr(0, 4));
  std::string line;
  ASSERT_EQ(reader.Next(line), TStatus::Line);
  EXPECT_EQ(line, "IFEfoto.jpg$#@Jana");
  reader.Feed(file.substr(4));
  EXPECT_EQ(reader.Buffered(), file.size());
  EXPECT_EQ(reader.TakeRest(), file);
  EXPECT_EQ(reader.Buffered(), 0u);
  // TakeRest leaves the buffer empty, so a second call returns nothing.
  EXPECT_EQ(reader.TakeRest(), "");
}

TEST(TakeRestTest, HandsOverUnfinishedLineAndReaderStartsAfresh)
{
  TLineReader reader;
  std::string line;
  reader.Feed("PIG\r\nabc");
  ASSERT_EQ(reader.Next(line), TStatus::Line);
  // This call remembers how far it looked for an LF; TakeRest must forget that.
  ASSERT_EQ(reader.Next(line), TStatus::NeedMore);
  EXPECT_EQ(reader.TakeRest(), "abc");
  // The leading LF closes an empty line. This shows the reader looks at the new bytes from their
  // start and does not resume from a remembered scan position.
  reader.Feed("\nPOG\r\n");
  ASSERT_EQ(reader.Next(line), TStatus::Line);
  EXPECT_EQ(line, "");
  ASSERT_EQ(reader.Next(line), TStatus::Line);
  EXPECT_EQ(line, "POG");
}

TEST(FrameLineTest, AppendsCrLf)
{
  // Appends CR LF whatever the text holds; an empty text frames as "\r\n" alone.
  EXPECT_EQ(FrameLine("MSGAhoj"), "MSGAhoj\r\n");
  EXPECT_EQ(FrameLine(""), "\r\n");
}

TEST(FrameLineTest, ReaderGivesBackWhatWasFramed)
{
  // Framing and reading undo each other even for a text ending in CR: "ends in CR\r" is sent as
  // "…\r\r\n" and only the last CR is dropped. The s literal keeps the NUL inside the string.
  const std::vector<std::string> lines{"STNPetr", "", "a\rb", "ends in CR\r", "\r", "\x00\xE8\xFF"s};
  std::string stream;
  for (const auto& line : lines)
    stream += FrameLine(line);
  TLineReader reader;
  EXPECT_EQ(ReadAll(reader, {stream}), lines);
  EXPECT_EQ(reader.Buffered(), 0u);
}

}  // namespace
