// Boolean text, as in "RCS-1".
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "BooleanText.h"

namespace {

using Protocol::ReadBoolean;
using Protocol::WriteBoolean;

TEST(BooleanTextTest, WritesMinusOneAndZero)
{
  EXPECT_EQ(WriteBoolean(true), "-1");
  EXPECT_EQ(WriteBoolean(false), "0");
  // Each written value reads back as the value it came from.
  EXPECT_EQ(ReadBoolean(WriteBoolean(true)), true);
  EXPECT_EQ(ReadBoolean(WriteBoolean(false)), false);
}

struct TReadCase {
  std::string Text;
  std::optional<bool> Value;
};

// Anything else is no Boolean text; on the server that ends the connection.
TEST(BooleanTextTest, Reads)
{
  // Words match in any letter case, any whole integer reads as nonzero-is-true, so "2" is true and
  // "-0" false; spaces, lone signs, decimals, hex prefixes and trailing separators give no value.
  const std::vector<TReadCase> cases{
      {"-1", true},          {"0", false},
      {"1", true},           {"2", true},
      {"-0", false},         {"true", true},
      {"TRUE", true},        {"True", true},
      {"false", false},      {"FALSE", false},
      {"fAlSe", false},      {"", std::nullopt},
      {"abc", std::nullopt}, {"-", std::nullopt},
      {"+", std::nullopt},   {" -1", std::nullopt},
      {"-1 ", std::nullopt}, {"1.0", std::nullopt},
      {"yes", std::nullopt}, {"truex", std::nullopt},
      {"t", std::nullopt},   {"-1$#@", std::nullopt},
      {"0x1", std::nullopt},
  };
  for (const auto& c : cases) {
    // The quoted case text is printed with any failure, naming the failing entry.
    SCOPED_TRACE(testing::PrintToString(c.Text));
    EXPECT_EQ(ReadBoolean(c.Text), c.Value);
  }
}

}  // namespace
