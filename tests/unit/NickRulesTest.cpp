// Which nicks the server lets a client take.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "NickRules.h"

namespace {

// Each row pairs a candidate nick with whether Protocol::IsValidNick must accept it.
struct TNickCase {
  std::string Nick;
  bool Valid;
};

// Lets gtest name a failing row readably, as "Ja:na" -> refused.
void PrintTo(const TNickCase& c, std::ostream* os)
{
  *os << '"' << c.Nick << "\" -> " << (c.Valid ? "valid" : "refused");
}

class NickRules : public ::testing::TestWithParam<TNickCase> {};

TEST_P(NickRules, IsValidNick)
{
  EXPECT_EQ(Protocol::IsValidNick(GetParam().Nick), GetParam().Valid);
}

// The rows pin the length bounds (one byte refused and two accepted, twenty accepted and 21
// refused), refuse "System" and "ALL" in any case mix while longer words such as "Allan" pass,
// refuse the whole three-byte "$#@" while "$#" or "#@" alone pass, and refuse a space or colon
// while a tab passes.
INSTANTIATE_TEST_SUITE_P(
    Table, NickRules,
    ::testing::Values(
        // Refused.
        TNickCase{"", false}, TNickCase{" ", false}, TNickCase{"x", false}, TNickCase{"\xE9", false},
        TNickCase{"System", false}, TNickCase{"SYSTEM", false}, TNickCase{"sYsTeM", false}, TNickCase{"ALL", false},
        TNickCase{"all", false}, TNickCase{"aLl", false}, TNickCase{"Ja na", false}, TNickCase{"Jana ", false},
        TNickCase{" Jana", false}, TNickCase{"Ja:na", false}, TNickCase{":", false}, TNickCase{"Ja$#@na", false},
        TNickCase{"$#@", false}, TNickCase{std::string(21, 'a'), false}, TNickCase{std::string(100, 'a'), false},
        // Accepted: the bounds, near misses of the reserved words, bytes that are only almost forbidden.
        TNickCase{"Jo", true}, TNickCase{std::string(20, 'a'), true}, TNickCase{"Jana", true},
        TNickCase{"Systemy", true}, TNickCase{"Allan", true}, TNickCase{"Al", true}, TNickCase{"Ja$#na", true},
        TNickCase{"Ja#@na", true}, TNickCase{"Ja\tna", true}, TNickCase{"Ji\xF8\xED", true}, TNickCase{"Unknow7", true},
        TNickCase{"$$", true}));

}  // namespace
