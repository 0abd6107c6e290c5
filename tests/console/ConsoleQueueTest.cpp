/*
 * Checks the queue that holds console lines with their kind until they are taken. TakeAll drains a
 * queue through Take, which reports false once nothing is left, into (text, kind) pairs, so each
 * parameter case compares everything pushed with everything taken. The duplicate rules are the
 * core: a pushed text is dropped while an equal text, compared without letter case, or the digit
 * of a queued kind is still waiting, and it is accepted again once that line has been taken.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "CodePage.h"
#include "ConsoleQueue.h"

namespace ServerControl {
namespace {

using TLines = std::vector<std::pair<std::string, int>>;

TLines TakeAll(TConsoleQueue& queue)
{
  TLines lines;
  std::uint8_t kind = 0;
  std::string text;
  while (queue.Take(kind, text))
    lines.emplace_back(text, kind);
  return lines;
}

struct TQueueCase {
  const char* Name;
  TLines Pushed;
  TLines Taken;
};

class ConsoleQueueRules : public ::testing::TestWithParam<TQueueCase> {};

TEST_P(ConsoleQueueRules, KeepsOrderKindsAndDropsQueuedTexts)
{
  TConsoleQueue queue;
  for (const auto& [text, kind] : GetParam().Pushed)
    queue.Push(text, kind);
  EXPECT_EQ(TakeAll(queue), GetParam().Taken);
}

// Both are converted to the code page first, so case folding is checked on the code page's
// accented letters.
const std::string Accented = Protocol::Utf8ToCp1250("Počet klientů");
const std::string AccentedUpper = Protocol::Utf8ToCp1250("POČET KLIENTŮ");

INSTANTIATE_TEST_SUITE_P(
    Cases, ConsoleQueueRules,
    ::testing::Values(
        TQueueCase{"OldestFirst", {{"a", 1}, {"b", 2}, {"c", 3}}, {{"a", 1}, {"b", 2}, {"c", 3}}},
        TQueueCase{"KindsOutsideOneToFourBecomeZero",
                   {{"a", 5}, {"b", -1}, {"c", 0}, {"d", 4}},
                   {{"a", 0}, {"b", 0}, {"c", 0}, {"d", 4}}},
        TQueueCase{"SameTextTwiceIsKeptOnce", {{"-------", 4}, {"x", 4}, {"-------", 4}}, {{"-------", 4}, {"x", 4}}},
        TQueueCase{"LetterCaseDoesNotMakeADifferentText", {{"Ann", 3}, {"ANN", 3}, {"ann", 1}}, {{"Ann", 3}}},
        TQueueCase{"AccentedLettersFoldToo", {{Accented, 4}, {AccentedUpper, 4}}, {{Accented, 4}}},
        TQueueCase{"TextEqualToAQueuedKindDigitIsDropped", {{"line", 2}, {"2", 4}, {"3", 4}}, {{"line", 2}, {"3", 4}}},
        TQueueCase{"TheSameKindTwiceIsNoDuplicate", {{"a", 2}, {"b", 2}}, {{"a", 2}, {"b", 2}}},
        TQueueCase{"EmptyTextIsALine", {{"", 0}, {"", 0}}, {{"", 0}}}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(ConsoleQueue, TextCanReturnOnceItsEarlierCopyWasTaken)
{
  TConsoleQueue queue;
  EXPECT_TRUE(queue.Push("-------", 4));
  EXPECT_FALSE(queue.Push("-------", 4));
  // Any start value: a successful Take overwrites it.
  std::uint8_t kind = 9;
  std::string text;
  ASSERT_TRUE(queue.Take(kind, text));
  // Neither the taken text nor its kind digit blocks a text any more.
  EXPECT_TRUE(queue.Push("4", 1));
  EXPECT_TRUE(queue.Push("-------", 4));
  EXPECT_EQ(queue.Lines(), 2u);
}

TEST(ConsoleQueue, TakeFromEmptyQueueLeavesOutputsAlone)
{
  TConsoleQueue queue;
  // Values that a failed Take must leave exactly as they are.
  std::uint8_t kind = 7;
  std::string text = "untouched";
  EXPECT_FALSE(queue.Take(kind, text));
  EXPECT_EQ(kind, 7);
  EXPECT_EQ(text, "untouched");
}

}  // namespace
}  // namespace ServerControl
