// Colour text: names, "$" + hexadecimal, decimal, and black for anything unreadable.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "ColorText.h"

namespace {

using Protocol::ColorNames;
using Protocol::ReadColor;
using Protocol::TColor;
using Protocol::WriteColor;

// One name-value pair of the expected table. KnownNames is kept in the library's order because
// TableHoldsExactlyTheKnownNames compares the two tables index by index, not as sets.
struct TNamed {
  std::string Name;
  TColor Value;
};

// Every name peers know, with its value; written out here on its own so that a slip in the
// library's table shows.
const std::vector<TNamed> KnownNames{
    {"clBlack", 0x00000000},
    {"clMaroon", 0x00000080},
    {"clGreen", 0x00008000},
    {"clOlive", 0x00008080},
    {"clNavy", 0x00800000},
    {"clPurple", 0x00800080},
    {"clTeal", 0x00808000},
    {"clGray", 0x00808080},
    {"clSilver", 0x00C0C0C0},
    {"clRed", 0x000000FF},
    {"clLime", 0x0000FF00},
    {"clYellow", 0x0000FFFF},
    {"clBlue", 0x00FF0000},
    {"clFuchsia", 0x00FF00FF},
    {"clAqua", 0x00FFFF00},
    {"clWhite", 0x00FFFFFF},
    {"clMoneyGreen", 0x00C0DCC0},
    {"clSkyBlue", 0x00F0CAA6},
    {"clCream", 0x00F0FBFF},
    {"clMedGray", 0x00A4A0A0},
    {"clNone", 0x1FFFFFFF},
    {"clDefault", 0x20000000},
    {"clScrollBar", 0xFF000000},
    {"clBackground", 0xFF000001},
    {"clActiveCaption", 0xFF000002},
    {"clInactiveCaption", 0xFF000003},
    {"clMenu", 0xFF000004},
    {"clWindow", 0xFF000005},
    {"clWindowFrame", 0xFF000006},
    {"clMenuText", 0xFF000007},
    {"clWindowText", 0xFF000008},
    {"clCaptionText", 0xFF000009},
    {"clActiveBorder", 0xFF00000A},
    {"clInactiveBorder", 0xFF00000B},
    {"clAppWorkSpace", 0xFF00000C},
    {"clHighlight", 0xFF00000D},
    {"clHighlightText", 0xFF00000E},
    {"clBtnFace", 0xFF00000F},
    {"clBtnShadow", 0xFF000010},
    {"clGrayText", 0xFF000011},
    {"clBtnText", 0xFF000012},
    {"clInactiveCaptionText", 0xFF000013},
    {"clBtnHighlight", 0xFF000014},
    {"cl3DDkShadow", 0xFF000015},
    {"cl3DLight", 0xFF000016},
    {"clInfoText", 0xFF000017},
    {"clInfoBk", 0xFF000018},
    {"clHotLight", 0xFF00001A},
    {"clGradientActiveCaption", 0xFF00001B},
    {"clGradientInactiveCaption", 0xFF00001C},
    {"clMenuHighlight", 0xFF00001D},
    {"clMenuBar", 0xFF00001E},
};

// Takes its argument by value and returns the folded copy. The lambda takes unsigned char so that
// a high byte reaches std::toupper as 0–255 and never as a negative char, which toupper does not
// accept.
std::string Upper(std::string text)
{
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
  return text;
}

std::string Lower(std::string text)
{
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

// Order counts as well as contents. The size check is an ASSERT so that a shorter table stops the
// test before table[i] is read past its end.
TEST(ColorNamesTest, TableHoldsExactlyTheKnownNames)
{
  const auto table = ColorNames();
  ASSERT_EQ(table.size(), KnownNames.size());
  for (std::size_t i = 0; i < KnownNames.size(); ++i) {
    SCOPED_TRACE(KnownNames[i].Name);
    EXPECT_EQ(table[i].Name, KnownNames[i].Name);
    EXPECT_EQ(table[i].Value, KnownNames[i].Value);
  }
}

// Writing must give back the exact spelling from the table, while reading ignores case: "CLRED",
// "clred" and "clRed" all read 0x000000FF.
TEST(ColorNamesTest, EveryNameRoundTripsInAnyCase)
{
  for (const auto& [name, value] : KnownNames) {
    SCOPED_TRACE(name);
    EXPECT_EQ(WriteColor(value), name);
    EXPECT_EQ(ReadColor(name), value);
    EXPECT_EQ(ReadColor(Upper(name)), value);
    EXPECT_EQ(ReadColor(Lower(name)), value);
  }
}

struct TUnnamedCase {
  TColor Value;
  std::string Text;
};

// Any value without a name is written as "$" and eight upper-case, zero-padded hex digits, so
// 0x00000001 becomes "$00000001". 0xFF000019 lies between clInfoBk (…18) and clHotLight (…1A).
// 0x1FFFFFFE is one below clNone.
TEST(ColorTextTest, UnnamedValueWrittenAsEightUpperHexDigitsAndReadBack)
{
  const std::vector<TUnnamedCase> cases{
      {0x0080FF40, "$0080FF40"}, {0x00804000, "$00804000"}, {0x00000001, "$00000001"},
      {0x00ABCDEF, "$00ABCDEF"}, {0xFF000019, "$FF000019"},  // the one scheme index without a name
      {0xFF00001F, "$FF00001F"}, {0x1FFFFFFE, "$1FFFFFFE"}, {0xFFFFFFFF, "$FFFFFFFF"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Text);
    EXPECT_EQ(WriteColor(c.Value), c.Text);
    EXPECT_EQ(ReadColor(c.Text), c.Value);
  }
}

struct TReadCase {
  std::string Text;
  TColor Value;
};

TEST(ColorTextTest, ReadsNumbers)
{
  // Reading takes more forms than writing produces: decimal, lower- or mixed-case hex, fewer than
  // eight hex digits, and names in any case. "-16777201" is taken as a 32-bit two's complement
  // value: 2^32 − 16777201 = 4278190095 = 0xFF00000F. Likewise 4210816 = 0x40·65536 + 0x40·256 +
  // 0x80 = 0x00404080.
  const std::vector<TReadCase> cases{
      {"0", 0},
      {"255", 0x000000FF},
      {"4210816", 0x00404080},
      {"16777215", 0x00FFFFFF},
      {"-16777201", 0xFF00000F},  // a 32-bit value written as a signed number
      {"$0080ff40", 0x0080FF40},
      {"$00aBcDeF", 0x00ABCDEF},
      {"$ff", 0x000000FF},
      {"$0", 0},
      {"cLrEd", 0x000000FF},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Text);
    EXPECT_EQ(ReadColor(c.Text), c.Value);
  }
}

// A peer's typo must not cost the message: it shows in black.
TEST(ColorTextTest, UnreadableTextIsBlack)
{
  // Each text has a single flaw. Examples are a bare "$", nine hex digits that overflow 32 bits, a
  // sign after "$", a name cut short or with something appended, a space at either end, and twenty
  // decimal digits, beyond even 64 bits.
  const std::vector<std::string> cases{
      "",
      "$",
      "$xyz",
      "12a",
      "clRedd",
      "$123456789",
      "clRe",
      "cl",
      " clRed",
      "clRed ",
      "$-1",
      "$+1",
      "$ 1",
      "$0x10",
      "1.5",
      "+-1",
      "--1",
      "$$FF",
      "99999999999999999999",
      "\xE8",
      "clRed$#@",
      "$0080FF40 ",
  };
  for (const auto& text : cases) {
    SCOPED_TRACE(testing::PrintToString(text));
    // The value starts at 1 so that only a real return of 0 passes. If ReadColor throws, value
    // stays 1 and the equality check fails as well.
    TColor value = 1;
    EXPECT_NO_THROW(value = ReadColor(text));
    EXPECT_EQ(value, 0u);
  }
}

}  // namespace
