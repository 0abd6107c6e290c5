// The line cipher: each byte shifted by the matching key byte, the key restarting for every line.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "Scramble.h"

namespace {

using namespace std::string_literals;
using Protocol::Scramble;
using Protocol::TDirection;

// Every byte value, twice, in a scattered order.
std::string AllBytes()
{
  std::string text;
  for (int round = 0; round < 2; ++round)
    for (int i = 0; i < 256; ++i)
      text.push_back(static_cast<char>((i * 7 + round * 3) & 0xFF));
  return text;
}

std::string MakeKey(std::size_t length)
{
  std::string key;
  for (std::size_t i = 0; i < length; ++i)
    key.push_back(static_cast<char>((i * 37 + 200) & 0xFF));
  return key;
}

TEST(ScrambleTest, BackUndoesForwardForEveryByteAndKeyLength)
{
  const std::string text = AllBytes();
  for (const std::size_t length : {1, 2, 3, 7, 300}) {
    SCOPED_TRACE(length);
    const std::string key = MakeKey(length);
    const std::string scrambled = Scramble(text, key, TDirection::Forward);
    EXPECT_EQ(scrambled.size(), text.size());
    EXPECT_NE(scrambled, text);
    EXPECT_EQ(Scramble(scrambled, key, TDirection::Back), text);
    EXPECT_EQ(Scramble(Scramble(text, key, TDirection::Back), key, TDirection::Forward), text);
  }
}

// Undoing alone would also pass for a cipher that walks the key wrongly; a peer would not.
TEST(ScrambleTest, EachByteShiftedByKeyByteAtSamePositionModuloKeyLength)
{
  const std::string text = AllBytes();
  for (const std::size_t length : {1, 2, 3, 7, 300}) {
    SCOPED_TRACE(length);
    const std::string key = MakeKey(length);
    const std::string forward = Scramble(text, key, TDirection::Forward);
    const std::string back = Scramble(text, key, TDirection::Back);
    ASSERT_EQ(forward.size(), text.size());
    ASSERT_EQ(back.size(), text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
      const auto plain = static_cast<unsigned char>(text[i]);
      const auto shift = static_cast<unsigned char>(key[i % length]);
      EXPECT_EQ(static_cast<unsigned char>(forward[i]), (plain + shift) % 256) << i;
      EXPECT_EQ(static_cast<unsigned char>(back[i]), (plain + 256 - shift) % 256) << i;
    }
  }
}

TEST(ScrambleTest, OneByteKeyShiftsEveryByteWithWrapAround)
{
  for (const int k : std::initializer_list<int>{1, 'A', 0x80, 0xFF}) {
    SCOPED_TRACE(k);
    const std::string key(1, static_cast<char>(k));
    for (int b = 0; b < 256; ++b) {
      const std::string plain(1, static_cast<char>(b));
      EXPECT_EQ(Scramble(plain, key, TDirection::Forward), std::string(1, static_cast<char>((b + k) % 256))) << b;
      EXPECT_EQ(Scramble(plain, key, TDirection::Back), std::string(1, static_cast<char>((b - k + 256) % 256))) << b;
    }
  }
}

struct TVector {
  std::string Plain;
  std::string Key;
  std::string Scrambled;
};

// Worked out by hand, byte by byte.
TEST(ScrambleTest, KnownVectors)
{
  const std::vector<TVector> cases{
      // 'M'+'a' = 0x4D+0x61, 'S'+'b' = 0x53+0x62, ... the key restarts after two bytes.
      {"MSGAhoj", "ab", "\xAE\xB5\xA8\xA3\xC9\xD1\xCB"},
      // 'A'+'x', 'h'+'y', 'o'+'z', then 'j'+'x' again.
      {"Ahoj", "xyz", "\xB9\xE1\xE9\xE2"},
      // 0xF0+0x20 and 0xFF+0x01 wrap to 0x10 and 0x00.
      {"\xF0\xFF\x10", "\x20\x01\x30", "\x10\x00\x40"s},
      // A shift can produce LF and CR; the cipher does not avoid them.
      {"\xF0\xF3", "\x1A", "\x0A\x0D"},
      {"PIG", "\x00"s, "PIG"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.Plain) + " key " + testing::PrintToString(c.Key));
    EXPECT_EQ(Scramble(c.Plain, c.Key, TDirection::Forward), c.Scrambled);
    EXPECT_EQ(Scramble(c.Scrambled, c.Key, TDirection::Back), c.Plain);
  }
}

TEST(ScrambleTest, KeyLongerThanLineUsesOnlyItsFirstBytes)
{
  const std::string key = MakeKey(300);
  for (const std::string& text : {"PIG"s, "MSGAhoj$#@clBlue"s, std::string(299, 'x')}) {
    SCOPED_TRACE(text.size());
    for (const auto direction : {TDirection::Forward, TDirection::Back})
      EXPECT_EQ(Scramble(text, key, direction), Scramble(text, key.substr(0, text.size()), direction));
  }
}

TEST(ScrambleTest, EmptyKeyOrEmptyTextLeavesTextAsIs)
{
  const std::string text = AllBytes();
  for (const auto direction : {TDirection::Forward, TDirection::Back}) {
    EXPECT_EQ(Scramble(text, "", direction), text);
    EXPECT_EQ(Scramble("", "heslo", direction), "");
    EXPECT_EQ(Scramble("", "", direction), "");
  }
}

// Each line starts at the key's first byte, whatever was scrambled before it.
TEST(ScrambleTest, EqualLinesGiveEqualScrambledLines)
{
  const std::string key = "heslo";
  const std::string first = Scramble("MSGAhoj", key, TDirection::Forward);
  Scramble("PIG", key, TDirection::Forward);
  Scramble("xy", key, TDirection::Back);
  EXPECT_EQ(Scramble("MSGAhoj", key, TDirection::Forward), first);
  // Within a line equal bytes at the same key position match too.
  const std::string twice = Scramble("abcdeabcde", key, TDirection::Forward);
  EXPECT_EQ(twice.substr(0, 5), twice.substr(5));
}

}  // namespace
