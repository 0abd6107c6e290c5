// Completing the word before the caret to a nick.
#include <optional>

#include <gtest/gtest.h>

#include "NickCompletion.h"

namespace {

using Controls::CompleteNick;

struct TCompleteCase {
  const char* Name;
  const char* Text;
  int Caret;
  std::vector<const char*> Nicks;
  std::optional<const char*> Result;  // the text after completion; nothing when Tab moves on
  int ResultCaret = 0;
};

void PrintTo(const TCompleteCase& c, std::ostream* os)
{
  *os << c.Name;
}

class CompleteNickTest : public testing::TestWithParam<TCompleteCase> {};

TEST_P(CompleteNickTest, Completes)
{
  const auto& c = GetParam();
  QStringList nicks;
  for (const char* nick : c.Nicks) {
    nicks << QString::fromUtf8(nick);
  }
  const auto result = CompleteNick(QString::fromUtf8(c.Text), c.Caret, nicks);
  if (!c.Result) {
    EXPECT_FALSE(result.has_value()) << result->Text.toStdString();
    return;
  }
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(result->Text.toStdString(), *c.Result);
  EXPECT_EQ(result->Caret, c.ResultCaret);
  // The replacement describes the same change as the whole text.
  EXPECT_EQ(QString::fromUtf8(c.Text).replace(result->Start, result->Length, result->Insert), result->Text);
}

const std::vector<const char*> Present = {"Petr", "Marie", "ŠÁRKA", "čert", "X{y}"};

INSTANTIATE_TEST_SUITE_P(
    Cases, CompleteNickTest,
    testing::Values(TCompleteCase{"EmptyText", "", 0, Present, std::nullopt},
                    TCompleteCase{"CaretAtStart", "pe", 0, Present, std::nullopt},
                    TCompleteCase{"CaretAfterSpace", "ahoj ", 5, Present, std::nullopt},
                    TCompleteCase{"NoEntryMatches", "ahoj zd", 7, Present, std::nullopt},
                    TCompleteCase{"EmptyList", "pe", 2, {}, std::nullopt},
                    TCompleteCase{"PrefixLongerThanEntry", "Petrik", 6, Present, std::nullopt},
                    // The first word gets ": " after it, and the caret stands after that.
                    TCompleteCase{"FirstWord", "pe", 2, Present, "Petr: ", 6},
                    TCompleteCase{"LaterWord", "ahoj ma", 7, Present, "ahoj Marie", 10},
                    // ASCII letters fold; the text then holds the entry's own letters.
                    TCompleteCase{"LowerToUpperAscii", "ahoj MAR", 8, Present, "ahoj Marie", 10},
                    TCompleteCase{"AccentedExact", "Š", 1, Present, "ŠÁRKA: ", 7},
                    // A Czech letter must match exactly: "š" is not "Š", "Č" is not "č".
                    TCompleteCase{"CzechCaseDiffers", "šá", 2, Present, std::nullopt},
                    TCompleteCase{"CzechUpperDiffers", "Če", 2, Present, std::nullopt},
                    TCompleteCase{"CzechExact", "jdi če", 6, Present, "jdi čert", 8},
                    // Characters that are not letters never fold, even where their codes differ by 32.
                    TCompleteCase{"BracketIsNotBrace", "x[", 2, Present, std::nullopt},
                    TCompleteCase{"BraceMatchesExactly", "x{", 2, Present, "X{y}: ", 6},
                    // Only what stands before the caret is the prefix; the rest of the word follows the nick.
                    TCompleteCase{"CaretInsideWord", "ahoj maxx", 7, Present, "ahoj Mariexx", 10},
                    TCompleteCase{"CaretInsideFirstWord", "pe ahoj", 2, Present, "Petr:  ahoj", 6},
                    // The first matching entry wins, even over an exact match further down...
                    TCompleteCase{"LongerFirst", "ahoj Pet", 8, {"Petronela", "Petr"}, "ahoj Petronela", 14},
                    TCompleteCase{"ExactMatchLater", "ahoj Petr", 9, {"Petronela", "Petr"}, "ahoj Petronela", 14},
                    // ...and a second Tab finds the same entry again.
                    TCompleteCase{"SecondTab", "ahoj Petronela", 14, {"Petronela", "Petr"}, "ahoj Petronela", 14},
                    TCompleteCase{"SecondTabAfterColon", "Petronela: ", 11, {"Petronela", "Petr"}, std::nullopt},
                    TCompleteCase{"CaretPastTheEnd", "ahoj ma", 99, Present, "ahoj Marie", 10}),
    [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
