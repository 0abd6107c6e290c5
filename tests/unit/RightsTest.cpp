// The rights digit as both sides write and read it.
#include <gtest/gtest.h>

#include <string>

#include "Rights.h"

namespace {

using Protocol::TRights;

// RightsDigit returns a character but RightsFromDigit takes its integer value, so '1' - '0' = 1
// must read back as User.
TEST(Rights, EachLevelWritesItsDigitReadsBackAndHasItsName)
{
  struct TCase {
    TRights Rights;
    char Digit;
    std::string Name;
  };
  const TCase cases[] = {
      {TRights::Admin, '0', "Admin"}, {TRights::User, '1', "U\x9Eivatel"}, {TRights::Server, '2', "Server"}};
  for (const TCase& c : cases) {
    EXPECT_EQ(Protocol::RightsDigit(c.Rights), c.Digit);
    EXPECT_EQ(Protocol::RightsFromDigit(c.Digit - '0'), c.Rights);
    EXPECT_EQ(Protocol::RightsName(c.Rights), c.Name);
  }
}

// Values outside 0 to 2, negative or two-digit, fall back to User instead of failing.
TEST(Rights, AnyOtherDigitReadsAsAPlainUser)
{
  for (const int digit : {3, 4, 9, -1, 10})
    EXPECT_EQ(Protocol::RightsFromDigit(digit), TRights::User) << digit;
}

}  // namespace
