// The format language of the message lines, as a table: what each format makes of the four texts,
// and the formats that cannot be applied.
#include <gtest/gtest.h>

#include "LineFormat.h"

namespace Windows {
namespace {

const TLineTexts Texts{"14:05:09", "Petr", "Ahoj",
                       "V\x9A"
                       "em"};  // "Všem" in Windows-1250

TEST(LineFormat, FormatsMakeTheirLines)
{
  struct TRow {
    const char* Format;
    const char* Line;
  };
  const TRow rows[] = {
      {"[%0:s] %1:s : %2:s", "[14:05:09] Petr : Ahoj"},
      {"[%0:s] %1:s -> %3:s : %2:s",
       "[14:05:09] Petr -> V\x9A"
       "em : Ahoj"},
      {"%s %s", "14:05:09 Petr"},
      {"%2:s %s",
       "Ahoj V\x9A"
       "em"},  // the next text after the one taken last
      {"%1:s %0:s %s", "Petr 14:05:09 Petr"},
      {"[%10s]", "[  14:05:09]"},
      {"[%-10s]", "[14:05:09  ]"},
      {"[%1:-6s]", "[Petr  ]"},
      {"[%3s]", "[14:05:09]"},  // width never cuts
      {"%.3s", "14:"},
      {"%1:.2s", "Pe"},
      {"[%6.2s]", "[    14]"},
      {"[%.s]", "[]"},
      {"100%% %1:s", "100% Petr"},
      {"%%s", "%s"},
      {"%1:S", "Petr"},
      {"bez textu", "bez textu"},
      {"%1000s", nullptr},  // checked by length below
  };
  for (const TRow& row : rows) {
    const auto line = ApplyLineFormat(row.Format, Texts);
    ASSERT_TRUE(line.has_value()) << row.Format;
    if (row.Line != nullptr) {
      EXPECT_EQ(*line, row.Line) << row.Format;
    }
  }
  EXPECT_EQ(ApplyLineFormat("%1000s", Texts)->size(), 1000u);
  // A percent sign inside a text is only text.
  EXPECT_EQ(ApplyLineFormat("%2:s!", {"", "", "50%s %d", ""}), "50%s %d!");
}

TEST(LineFormat, FormatsThatCannotBeAppliedGiveNoLine)
{
  for (const char* format : {
           "",            // nothing to show
           "%",           // a placeholder cut off
           "abc %",       //
           "%d",          // another conversion
           "%0:d",        //
           "%x",          //
           "%*s",         // width from an argument
           "%4:s",        // index above 3
           "%s%s%s%s%s",  // the fifth takes index 4
           "%3:s %s",     //
           "%0:",         // index without a conversion
           "%-",          //
           "%5.",         //
           "%1001s",      // past the bounds
           "%.1001s",     //
           "%999999999s",
           "%99999999999999999999:s",
       })
    EXPECT_FALSE(ApplyLineFormat(format, Texts).has_value()) << format;
}

}  // namespace
}  // namespace Windows
