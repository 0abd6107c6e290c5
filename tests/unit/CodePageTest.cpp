// Windows-1250 <-> UTF-8 at the user-interface edge. This file is UTF-8; Windows-1250 bytes are
// written as escapes.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "CodePage.h"

namespace {

using Protocol::Cp1250ToUtf8;
using Protocol::Utf8ToCp1250;

struct TPair {
  std::string Utf8;
  std::string Cp1250;
};

TEST(CodePageTest, CzechTextsRoundTrip)
{
  const std::vector<TPair> cases{
      {"ěščřžýáíéúůďťňĚŠČŘŽÝÁÍÉÚŮĎŤŇ",
       "\xEC\x9A\xE8\xF8\x9E\xFD\xE1\xED\xE9\xFA\xF9\xEF\x9D\xF2"
       "\xCC\x8A\xC8\xD8\x8E\xDD\xC1\xCD\xC9\xDA\xD9\xCF\x8D\xD2"},
      // Texts the server sends in its notices.
      {"Neexistující nick (",
       "Neexistuj\xED"
       "c\xED nick ("},
      {"Uživatel ", "U\x9Eivatel "},
      {"Zprávy budou cryptovány jiným heslem", "Zpr\xE1vy budou cryptov\xE1ny jin\xFDm heslem"},
      {"Jste připojen k serveru ", "Jste p\xF8ipojen k serveru "},
      {"Máš chvilku?", "M\xE1\x9A chvilku?"},
      {"€ „“ – ‰", "\x80 \x84\x93 \x96 \x89"},
      {"łąż ľĺô őű ß", "\xB3\xB9\xBF \xBE\xE5\xF4 \xF5\xFB \xDF"},
      {"", ""},
      {"MSGAhoj$#@clBlue", "MSGAhoj$#@clBlue"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Utf8);
    EXPECT_EQ(Utf8ToCp1250(c.Utf8), c.Cp1250);
    EXPECT_EQ(Cp1250ToUtf8(c.Cp1250), c.Utf8);
  }
}

// 0x81, 0x83, 0x88, 0x90 and 0x98 are the code page's holes.
const std::set<int> Undefined{0x81, 0x83, 0x88, 0x90, 0x98};

TEST(CodePageTest, EveryDefinedByteRoundTrips)
{
  for (int b = 0; b < 256; ++b) {
    if (Undefined.contains(b))
      continue;
    SCOPED_TRACE(b);
    const std::string byte(1, static_cast<char>(b));
    const std::string utf8 = Cp1250ToUtf8(byte);
    EXPECT_EQ(utf8.size() == 1, b < 0x80);
    EXPECT_EQ(Utf8ToCp1250(utf8), byte);
  }
}

TEST(CodePageTest, UndefinedBytesBecomeQuestionMarks)
{
  for (const int b : Undefined) {
    SCOPED_TRACE(b);
    std::string text = "a";
    text.push_back(static_cast<char>(b));
    text += "\xE8";
    std::string utf8;
    EXPECT_NO_THROW(utf8 = Cp1250ToUtf8(text));
    EXPECT_EQ(utf8, "a?č");
  }
}

struct TLossyCase {
  std::string Utf8;
  std::string Cp1250;
};

// A character the code page cannot hold must not take the rest of the text with it.
TEST(CodePageTest, UnrepresentableCharactersBecomeQuestionMarks)
{
  const std::vector<TLossyCase> cases{
      {"中", "?"},          {"😀", "?"},     {"a中b", "a?b"},
      {"č😀š", "\xE8?\x9A"}, {"ñ", "?"},  // Spanish ñ; the code page has only ń
      {"Ω€", "?\x80"},      {"中文", "??"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Utf8);
    std::string cp1250;
    EXPECT_NO_THROW(cp1250 = Utf8ToCp1250(c.Utf8));
    EXPECT_EQ(cp1250, c.Cp1250);
  }
}

TEST(CodePageTest, InvalidUtf8BytesBecomeQuestionMarks)
{
  const std::vector<TLossyCase> cases{
      {"\xFF", "?"},
      {"\x80", "?"},                          // continuation byte without a lead
      {"a\xC3", "a?"},                        // sequence cut off at the end
      {"\xC3(", "?("},                        // lead byte followed by no continuation
      {"\xC4\x8D\xFF\xC5\xA1", "\xE8?\x9A"},  // č, a stray byte, š
      {"x\xFE\xFFy", "x??y"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.Utf8));
    std::string cp1250;
    EXPECT_NO_THROW(cp1250 = Utf8ToCp1250(c.Utf8));
    EXPECT_EQ(cp1250, c.Cp1250);
  }
}

// Longer than any internal buffer, with a bad character somewhere in the middle.
TEST(CodePageTest, LongTextConvertsWhole)
{
  std::string utf8;
  std::string cp1250;
  for (int i = 0; i < 2000; ++i) {
    utf8 += "žluťoučký kůň ";
    cp1250 +=
        "\x9Elu\x9Do"
        "u\xE8k\xFD k\xF9\xF2 ";
    if (i == 1000) {
      utf8 += "中";
      cp1250 += "?";
    }
  }
  EXPECT_EQ(Utf8ToCp1250(utf8), cp1250);

  std::string back = utf8;
  back.replace(back.find("中"), std::string("中").size(), "?");
  EXPECT_EQ(Cp1250ToUtf8(cp1250), back);
}

}  // namespace
