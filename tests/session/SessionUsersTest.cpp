// The user list and its index conventions.
#include <ostream>
#include <stdexcept>

#include <gtest/gtest.h>

#include "LineReactions.h"
#include "Users.h"

namespace Testing {
namespace {

using KlientU::TUser;
using KlientU::TUsers;

// Builds a list by adding the entries in the given order, so an index used in a test equals the
// entry's position in the initializer list.
TUsers Make(std::initializer_list<TUser> users)
{
  TUsers list;
  for (const auto& user : users)
    list.Add(user);
  return list;
}

// One row of the IndexOf table: the nicks added in order, the nick searched for, and the index
// expected back.
struct TIndexRow {
  std::vector<std::string> Nicks;
  std::string Wanted;
  int Index;
};

// Lets gtest name a failing row by the searched nick and the list size instead of dumping the
// struct's bytes.
void PrintTo(const TIndexRow& row, std::ostream* os)
{
  *os << "IndexOf(" << ::testing::PrintToString(row.Wanted) << ") in " << row.Nicks.size() << " entries";
}

class SessionUsersIndexOf : public ::testing::TestWithParam<TIndexRow> {};

// Each nick is added with rights 1; only the nick takes part in IndexOf.
TEST_P(SessionUsersIndexOf, FindsTheFirstMatchIgnoringAsciiCase)
{
  TUsers users;
  for (const auto& nick : GetParam().Nicks)
    users.Add(TUser{nick, 1});
  EXPECT_EQ(users.IndexOf(GetParam().Wanted), GetParam().Index);
}

// The rows show -3 for "system" in any letter case on an empty list and -1 for other unknown
// nicks. A listed "System" gives its own index, 0, and with duplicate nicks the first one wins.
INSTANTIATE_TEST_SUITE_P(Rows, SessionUsersIndexOf,
                         ::testing::Values(TIndexRow{{}, "system", -3}, TIndexRow{{}, "SyStEm", -3},
                                           TIndexRow{{}, "Ann", -1}, TIndexRow{{"Ann", "Bob"}, "BOB", 1},
                                           TIndexRow{{"Ann", "Ann"}, "ann", 0}, TIndexRow{{"System"}, "SYSTEM", 0},
                                           TIndexRow{{"Ann"}, "Systemx", -1},
                                           // Only ASCII letters fold: "Šárka" and "šárka" (Windows-1250) differ.
                                           TIndexRow{{"\x8A\xE1rka"}, "\x9A\xE1rka", -1},
                                           TIndexRow{{"\x8A\xE1rka"}, "\x8A\xC1RKA", -1},
                                           TIndexRow{{"\x8A\xE1rka"}, "\x8A\xE1RKA", 0}));

// Add returns the new entry's index: with three entries already in the list, the repeated nick
// lands at index 3 and the count becomes 4.
TEST(SessionUsers, AddAppendsWithoutCheckingDoubles)
{
  TUsers users = Make({{"Ann", 1}, {"Bob", 0}, {"Cyril", 2}});
  EXPECT_EQ(users.Add(TUser{"Ann", 1}), 3);
  EXPECT_EQ(users.Count(), 4);
}

// Deleting index 1 of three moves the third entry down to index 1.
TEST(SessionUsers, DeleteKeepsTheOrderOfTheRest)
{
  TUsers users = Make({{"Ann", 1}, {"Bob", 0}, {"Cyril", 2}});
  users.Delete(1);
  EXPECT_EQ(users.Items, (KlientU::TArrayUsers{{"Ann", 1}, {"Cyril", 2}}));
}

// Each of 3 (one past the end), -1 and -3 must throw std::out_of_range. Delete and Item use
// different texts, and the count stays 3 after all six attempts.
TEST(SessionUsers, BadIndexesFailWithTheirTextsAndChangeNothing)
{
  TUsers users = Make({{"Ann", 1}, {"Bob", 0}, {"Cyril", 2}});
  for (const int index : {3, -1, -3}) {
    try {
      users.Delete(index);
      ADD_FAILURE() << "Delete(" << index << ") did not fail";
    } catch (const std::out_of_range& e) {
      EXPECT_EQ(std::string(e.what()), "List out of bounds (" + std::to_string(index) + ")");
    }
    try {
      users.Item(index);
      ADD_FAILURE() << "Item(" << index << ") did not fail";
    } catch (const std::out_of_range& e) {
      EXPECT_EQ(std::string(e.what()), "List index out of bounds (" + std::to_string(index) + ")");
    }
  }
  EXPECT_EQ(users.Count(), 3);
}

// Item returns a reference, so assigning through it changes the stored entry.
TEST(SessionUsers, ItemGivesTheEntryInPlace)
{
  TUsers users = Make({{"Ann", 1}});
  users.Item(0).Nick = "Anna";
  users.Item(0).Rights = 0;
  EXPECT_EQ(users.Items.front(), (TUser{"Anna", 0}));
}

// The rows show digits 0, 1 and 2 kept as they are, while other digits, such as 7 and 9, give 1.
TEST(SessionUsers, RightsFromDigit)
{
  const std::pair<int, int> rows[] = {{0, 0}, {1, 1}, {2, 2}, {7, 1}, {9, 1}};
  for (const auto& [digit, rights] : rows)
    EXPECT_EQ(KlientU::RightsFromDigit(digit), rights) << digit;
}

// The checksum is the entry count plus the nick bytes: two entries with three-byte nicks give 2 +
// 3 + 3 = 8, and the one five-byte nick gives 1 + 5 = 6.
TEST(SessionUsers, ChecksumCountsEntriesAndNickBytes)
{
  EXPECT_EQ(KlientU::UsersChecksum(TUsers()), 0);
  EXPECT_EQ(KlientU::UsersChecksum(Make({{"Ann", 1}, {"Bob", 0}})), 8);
  // Bytes, not letters: "Šárka" is five bytes in Windows-1250.
  EXPECT_EQ(KlientU::UsersChecksum(Make({{"\x8A\xE1rka", 1}})), 6);
}

}  // namespace
}  // namespace Testing
