// Case folding over Windows-1250 bytes.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "TextCase.h"

namespace {

using Protocol::AnsiUpper;
using Protocol::AsciiUpper;
using Protocol::SameTextAnsi;
using Protocol::SameTextAscii;

std::string Byte(int b)
{
  return std::string(1, static_cast<char>(b));
}

// Lower -> upper letters of Windows-1250 above ASCII. Bytes not listed have no upper-case
// partner in the code page (ß, µ, ˙) or are no letters at all (÷ and ×), and stay.
const std::map<int, int> AnsiLowerToUpper{
    {0x9A, 0x8A}, {0x9C, 0x8C}, {0x9D, 0x8D}, {0x9E, 0x8E}, {0x9F, 0x8F},  // š ś ť ž ź
    {0xB3, 0xA3}, {0xB9, 0xA5}, {0xBA, 0xAA}, {0xBE, 0xBC}, {0xBF, 0xAF},  // ł ą ş ľ ż
    {0xE0, 0xC0}, {0xE1, 0xC1}, {0xE2, 0xC2}, {0xE3, 0xC3}, {0xE4, 0xC4},  // ŕ á â ă ä
    {0xE5, 0xC5}, {0xE6, 0xC6}, {0xE7, 0xC7}, {0xE8, 0xC8}, {0xE9, 0xC9},  // ĺ ć ç č é
    {0xEA, 0xCA}, {0xEB, 0xCB}, {0xEC, 0xCC}, {0xED, 0xCD}, {0xEE, 0xCE},  // ę ë ě í î
    {0xEF, 0xCF}, {0xF0, 0xD0}, {0xF1, 0xD1}, {0xF2, 0xD2}, {0xF3, 0xD3},  // ď đ ń ň ó
    {0xF4, 0xD4}, {0xF5, 0xD5}, {0xF6, 0xD6}, {0xF8, 0xD8}, {0xF9, 0xD9},  // ô ő ö ř ů
    {0xFA, 0xDA}, {0xFB, 0xDB}, {0xFC, 0xDC}, {0xFD, 0xDD}, {0xFE, 0xDE},  // ú ű ü ý ţ
};

// Nicks and codes compare ASCII-only: everything but a-z must stay byte for byte.
TEST(AsciiUpperTest, FoldsOnlyAsciiLettersOfEveryByte)
{
  for (int b = 0; b < 256; ++b) {
    SCOPED_TRACE(b);
    const int expected = (b >= 'a' && b <= 'z') ? b - 'a' + 'A' : b;
    EXPECT_EQ(AsciiUpper(Byte(b)), Byte(expected));
  }
}

TEST(AsciiUpperTest, KeepsCzechLettersExact)
{
  // "žluťoučký kůň" in Windows-1250
  EXPECT_EQ(AsciiUpper("\x9Elu\x9Do"
                       "u\xE8k\xFD k\xF9\xF2"),
            "\x9ELU\x9DO"
            "U\xE8K\xFD K\xF9\xF2");
  EXPECT_EQ(AsciiUpper("msg"), "MSG");
  EXPECT_EQ(AsciiUpper(""), "");
}

TEST(AnsiUpperTest, FoldsEveryByteByCodePage)
{
  for (int b = 0; b < 256; ++b) {
    SCOPED_TRACE(b);
    int expected = b;
    if (b >= 'a' && b <= 'z')
      expected = b - 'a' + 'A';
    else if (const auto it = AnsiLowerToUpper.find(b); it != AnsiLowerToUpper.end())
      expected = it->second;
    EXPECT_EQ(AnsiUpper(Byte(b)), Byte(expected));
  }
}

TEST(AnsiUpperTest, FoldsCzechWord)
{
  EXPECT_EQ(AnsiUpper("\x9Elu\x9Do"
                      "u\xE8k\xFD k\xF9\xF2"),
            "\x8ELU\x8DO"
            "U\xC8K\xDD K\xD9\xD2");
}

struct TSameCase {
  std::string A;
  std::string B;
  bool Ascii;
  bool Ansi;
};

TEST(SameTextTest, ComparesFoldedBytes)
{
  const std::vector<TSameCase> cases{
      {"system", "SYSTEM", true, true},
      {"All", "aLL", true, true},
      {"Petr", "Petr", true, true},
      {"", "", true, true},
      {"Petr", "Petra", false, false},
      {"Petr", "Petr ", false, false},
      {"Petr", "Pavel", false, false},
      {"\xE8", "\xC8", false, true},                // č Č
      {"\x9A\xE1rka", "\x8A\xC1RKA", false, true},  // šárka ŠÁRKA
      {"\xE8", "c", false, false},
      // Bytes that differ only in the 0x20 bit are not all letters.
      {"[", "{", false, false},
      {"@", "`", false, false},
      {"\xF7", "\xD7", false, false},  // ÷ ×
      {"\xDF", "\xFF", false, false},  // ß ˙
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.A) + " vs " + testing::PrintToString(c.B));
    EXPECT_EQ(SameTextAscii(c.A, c.B), c.Ascii);
    EXPECT_EQ(SameTextAscii(c.B, c.A), c.Ascii);
    EXPECT_EQ(SameTextAnsi(c.A, c.B), c.Ansi);
    EXPECT_EQ(SameTextAnsi(c.B, c.A), c.Ansi);
  }
}

}  // namespace
