// Line shape: command code, payload and "$#@"-separated fields.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "Fields.h"

namespace {

using Protocol::ParseLine;
using Protocol::SplitAtSeparator;
using Protocol::SplitField;
using Protocol::TFields;
using Protocol::TLine;

struct TParseCase {
  std::string Line;
  TLine Expected;
};

TEST(ParseLineTest, UpperCasesCodeAndKeepsPayloadFromByteFour)
{
  const std::vector<TParseCase> cases{
      {"MSGAhoj$#@clBlue", {"MSG", "Ahoj$#@clBlue"}},
      {"msgAhoj", {"MSG", "Ahoj"}},  // peers may send the code in lower case
      {"Gtt", {"GTT", ""}},
      {"sptjana$#@ahoj", {"SPT", "jana$#@ahoj"}},  // payload case is never touched
      {"GL2", {"GL2", ""}},
      {"ONLPetr1", {"ONL", "Petr1"}},
      {"USL", {"USL", ""}},
      // Only ASCII letters fold: a Windows-1250 "č" in the code stays as it is.
      {"\xE8sg\xE8", {"\xE8SG", "\xE8"}},
      {"ms", {"MS", ""}},
      {"p", {"P", ""}},
      {"", {"", ""}},
      {"MSG$#@", {"MSG", "$#@"}},
      {"2.30", {"2.3", "0"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.Line));
    EXPECT_EQ(ParseLine(c.Line), c.Expected);
  }
}

struct TSplitCase {
  std::string Payload;
  std::optional<TFields> AtSeparator;  // nullopt: the payload has no separator
  TFields Split;
};

TEST(SplitFieldTest, SplitsAtFirstSeparator)
{
  const std::vector<TSplitCase> cases{
      {"Ahoj$#@clBlue", TFields{"Ahoj", "clBlue"}, {"Ahoj", "clBlue"}},
      {"$#@clBlue", TFields{"", "clBlue"}, {"", "clBlue"}},
      {"Ahoj$#@", TFields{"Ahoj", ""}, {"Ahoj", ""}},
      {"$#@", TFields{"", ""}, {"", ""}},
      {"a$#@b$#@c", TFields{"a", "b$#@c"}, {"a", "b$#@c"}},
      {"Jana1$#@Karel0$#@", TFields{"Jana1", "Karel0$#@"}, {"Jana1", "Karel0$#@"}},
      // A "$" or "$#" just before the separator belongs to the field.
      {"$$#@x", TFields{"$", "x"}, {"$", "x"}},
      {"$#$#@x", TFields{"$#", "x"}, {"$#", "x"}},
      {"text$#@$00804000", TFields{"text", "$00804000"}, {"text", "$00804000"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.Payload));
    EXPECT_EQ(SplitAtSeparator(c.Payload), c.AtSeparator);
    EXPECT_EQ(SplitField(c.Payload), c.Split);
  }
}

// Without a separator the first field is empty and the rest starts at the third byte, so that a
// bare "MSG" text ends up with a colour that does not read.
TEST(SplitFieldTest, WithoutSeparatorGivesEmptyFieldAndRestFromThirdByte)
{
  const std::vector<TSplitCase> cases{
      {"Ahoj", std::nullopt, {"", "oj"}}, {"Petr", std::nullopt, {"", "tr"}},
      {"abc", std::nullopt, {"", "c"}},   {"ab", std::nullopt, {"", ""}},
      {"a", std::nullopt, {"", ""}},      {"", std::nullopt, {"", ""}},
      {"$#", std::nullopt, {"", ""}},     {"a$#b", std::nullopt, {"", "#b"}},
      {"$@#x", std::nullopt, {"", "#x"}}, {"\xE8\x9A\xF8\x9E", std::nullopt, {"", "\xF8\x9E"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.Payload));
    EXPECT_EQ(SplitAtSeparator(c.Payload), c.AtSeparator);
    EXPECT_EQ(SplitField(c.Payload), c.Split);
  }
}

// Layouts with more fields split the rest again.
TEST(SplitFieldTest, RepeatedSplitsWalkAWhisper)
{
  const TLine line = ParseLine("sptPetr$#@Jana$#@M\xE1\x9A chvilku?$#@$00804000$#@14.12.2004 13:05:31");
  ASSERT_EQ(line.Code, "SPT");
  auto fields = SplitField(line.Payload);
  EXPECT_EQ(fields.First, "Petr");
  fields = SplitField(fields.Rest);
  EXPECT_EQ(fields.First, "Jana");
  fields = SplitField(fields.Rest);
  EXPECT_EQ(fields.First, "M\xE1\x9A chvilku?");
  fields = SplitField(fields.Rest);
  EXPECT_EQ(fields.First, "$00804000");
  EXPECT_EQ(fields.Rest, "14.12.2004 13:05:31");
}

}  // namespace
