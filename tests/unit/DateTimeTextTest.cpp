// Date-time text as it travels at the end of "MSG" and "SPT" lines.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "DateTimeText.h"

namespace {

using Protocol::DateTimeNow;
using Protocol::ReadDateTime;
using Protocol::TDateTime;
using Protocol::TryReadDateTime;
using Protocol::WriteDateTime;

// Orders the fields year first, down to the second, so that EXPECT_LE on two keys means "not later
// than". std::tie holds references into v, which is why each key is used at once within its
// expression.
auto Key(const TDateTime& v)
{
  return std::tie(v.Year, v.Month, v.Day, v.Hour, v.Minute, v.Second);
}

struct TTextCase {
  TDateTime Value;
  std::string Text;
};

// The wire form leaves day, month and hour unpadded but pads minutes and seconds to two digits, so
// {2024, 1, 5, 7, 3, 9} is "5.1.2024 7:03:09". The write and read tests share these cases, so each
// form is checked in both directions.
const std::vector<TTextCase> WireForms{
    {{2004, 12, 14, 13, 5, 9}, "14.12.2004 13:05:09"}, {{2024, 1, 5, 7, 3, 9}, "5.1.2024 7:03:09"},
    {{2000, 1, 1, 0, 0, 0}, "1.1.2000 0:00:00"},       {{1999, 12, 31, 23, 59, 59}, "31.12.1999 23:59:59"},
    {{2024, 2, 29, 12, 0, 0}, "29.2.2024 12:00:00"},   {{2000, 2, 29, 10, 10, 10}, "29.2.2000 10:10:10"},
    {{2023, 10, 9, 20, 40, 1}, "9.10.2023 20:40:01"},
};

TEST(DateTimeTextTest, WritesDayMonthYearAndTime)
{
  for (const auto& c : WireForms) {
    SCOPED_TRACE(c.Text);
    EXPECT_EQ(WriteDateTime(c.Value), c.Text);
  }
}

TEST(DateTimeTextTest, ReadsWhatItWrites)
{
  for (const auto& c : WireForms) {
    SCOPED_TRACE(c.Text);
    TDateTime read;
    ASSERT_TRUE(TryReadDateTime(c.Text, read));
    EXPECT_EQ(read, c.Value);
    EXPECT_EQ(ReadDateTime(c.Text), c.Value);
  }
}

TEST(DateTimeTextTest, NowRoundTrips)
{
  const TDateTime now = DateTimeNow();
  TDateTime read;
  ASSERT_TRUE(TryReadDateTime(WriteDateTime(now), read));
  EXPECT_EQ(read, now);
}

// A time we cannot read must not drop the message: it is shown with our own clock instead.
TEST(DateTimeTextTest, UnreadableTextFallsBackToNow)
{
  // Every case must be refused as a whole: impossible dates (including 1900, a century year that
  // is not a leap year), fields out of range, missing or extra parts, stray or doubled spaces,
  // other separators, a three-digit day, a five-digit year and a sign.
  const std::vector<std::string> cases{
      "",
      "abc",
      "31.2.2024 10:00:00",  // no such day
      "29.2.2023 10:00:00",  // not a leap year
      "29.2.1900 10:00:00",  // century, not a leap year
      "31.4.2024 10:00:00",
      "0.1.2024 10:00:00",
      "1.0.2024 10:00:00",
      "14.13.2004 13:05:09",
      "14.12.2004 24:00:00",
      "14.12.2004 13:60:00",
      "14.12.2004 13:05:60",
      "14.12.2004",
      "14.12.2004 13:05",
      "13:05:09",
      "14.12.2004 13:05:09 ",
      " 14.12.2004 13:05:09",
      "14.12.2004  13:05:09",
      "14.12.2004 13:05:09x",
      "14/12/2004 13:05:09",
      "2004-12-14 13:05:09",
      "14.12.2004T13:05:09",
      "114.12.2004 13:05:09",
      "14.12.20041 13:05:09",
      "-1.12.2004 13:05:09",
  };
  for (const auto& text : cases) {
    SCOPED_TRACE(testing::PrintToString(text));
    TDateTime ignored;
    EXPECT_FALSE(TryReadDateTime(text, ignored));
    // The fallback time cannot be known exactly, so it is bracketed by two clock readings taken
    // around the call. This still passes if a second boundary falls in between.
    const TDateTime before = DateTimeNow();
    const TDateTime read = ReadDateTime(text);
    const TDateTime after = DateTimeNow();
    EXPECT_LE(Key(before), Key(read)) << testing::PrintToString(read);
    EXPECT_LE(Key(read), Key(after)) << testing::PrintToString(read);
  }
}

}  // namespace
