// Integer and Boolean texts of the settings file.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "SettingsValues.h"

namespace {

using Settings::ReadBooleanText;
using Settings::ReadIntegerText;
using Settings::WriteBooleanText;
using Settings::WriteIntegerText;

// The int32 limits, used for the boundary rows.
constexpr std::int32_t Min = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t Max = std::numeric_limits<std::int32_t>::max();

// A text and the value it must read as; nullopt means the text is refused.
struct TIntegerCase {
  std::string Text;
  std::optional<std::int32_t> Value;
};

// Decimal text takes at most one sign and allows leading zeros, and must fit in int32. Hex text is
// $, 0x or 0X followed by one to eight digits with no sign, read as 32 bits, so $FFFFFFFF is -1
// and 0x80000000 is the minimum. Any space or stray character refuses the whole text.
TEST(SettingsValuesTest, ReadsIntegerTexts)
{
  const std::vector<TIntegerCase> cases{
      // decimal, with and without a sign, at the limits of 32 bits and one past them
      {"0", 0},
      {"42", 42},
      {"-5", -5},
      {"+7", 7},
      {"-0", 0},
      {"007", 7},
      {"2147483647", Max},
      {"-2147483648", Min},
      {"+2147483647", Max},
      {"2147483648", std::nullopt},
      {"-2147483649", std::nullopt},
      {"99999999999999999999999", std::nullopt},
      // hexadecimal: the 8 digits are the 32 bits of the value
      {"$00FF8000", 16744448},
      {"$ff", 255},
      {"$0", 0},
      {"0x10", 16},
      {"0X1f", 31},
      {"0x0", 0},
      {"$FFFFFFFF", -1},
      {"$7FFFFFFF", Max},
      {"0x80000000", Min},
      {"$123456789", std::nullopt},
      {"0x1FFFFFFFF", std::nullopt},
      {"$000000001", std::nullopt},
      // signs only where decimal allows one
      {"+-5", std::nullopt},
      {"-+5", std::nullopt},
      {"--5", std::nullopt},
      {"+", std::nullopt},
      {"-", std::nullopt},
      {"$-1", std::nullopt},
      {"$+1", std::nullopt},
      {"0x-1", std::nullopt},
      {"-$10", std::nullopt},
      {"-0x10", std::nullopt},
      // anything else
      {"", std::nullopt},
      {"12abc", std::nullopt},
      {"abc", std::nullopt},
      {"$", std::nullopt},
      {"0x", std::nullopt},
      {"$G", std::nullopt},
      {"0xFG", std::nullopt},
      {"x10", std::nullopt},
      {"0b1", std::nullopt},
      {"1.5", std::nullopt},
      {"1e3", std::nullopt},
      {" 5", std::nullopt},
      {"5 ", std::nullopt},
      {"1 2", std::nullopt},
      {"$ FF", std::nullopt},
      {"5\t", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.Text));
    EXPECT_EQ(ReadIntegerText(c.Text), c.Value);
  }
}

struct TBooleanCase {
  std::string Text;
  std::optional<bool> Value;
};

// Booleans use the integer rules and are true for any nonzero value. Words, and texts that fall
// outside the integer range, are refused rather than guessed.
TEST(SettingsValuesTest, ReadsBooleanTextsAsIntegers)
{
  const std::vector<TBooleanCase> cases{
      {"1", true},
      {"0", false},
      {"-1", true},
      {"2", true},
      {"$0", false},
      {"0x1", true},
      {"$FFFFFFFF", true},
      {"-0", false},
      {"true", std::nullopt},
      {"false", std::nullopt},
      {"yes", std::nullopt},
      {"", std::nullopt},
      {"abc", std::nullopt},
      {" 1", std::nullopt},
      {"2147483648", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.Text));
    EXPECT_EQ(ReadBooleanText(c.Text), c.Value);
  }
}

// Integers are written in decimal. Each row must give the same text and read back as the same
// value, both limits included, and Booleans are written as 1 and 0.
TEST(SettingsValuesTest, WritesWhatItReadsBack)
{
  const std::vector<TIntegerCase> cases{{"0", 0}, {"16", 16}, {"-1", -1}, {"2147483647", Max}, {"-2147483648", Min}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Text);
    EXPECT_EQ(WriteIntegerText(*c.Value), c.Text);
    EXPECT_EQ(ReadIntegerText(WriteIntegerText(*c.Value)), c.Value);
  }
  EXPECT_EQ(WriteBooleanText(true), "1");
  EXPECT_EQ(WriteBooleanText(false), "0");
  EXPECT_EQ(ReadBooleanText(WriteBooleanText(true)), true);
  EXPECT_EQ(ReadBooleanText(WriteBooleanText(false)), false);
}

}  // namespace
