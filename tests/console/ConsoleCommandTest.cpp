/*
 * Checks the console's text helpers without a server. A typed line is cut at its first blank into
 * an upper-cased word and the untouched rest, with a report form of the line kept for failure
 * messages; a rename argument is cut the same way into old and new name. Port text is read
 * strictly, with a lowest value given by the caller, and queued lines are turned into terminal
 * output, plain or coloured.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "ConsoleCommand.h"
#include "ConsoleLineFormat.h"
#include "CodePage.h"

namespace ServerControl {
namespace {

struct TSplitCase {
  std::string Line;
  std::string Word;
  std::string Argument;
  // Word as typed, one blank, then the argument: "ping" gives "ping " and the empty line gives "
  // ".
  std::string Reported;  // the line as a failure report shows it
};

class ConsoleCommandSplit : public ::testing::TestWithParam<TSplitCase> {};

TEST_P(ConsoleCommandSplit, WordArgumentAndLine)
{
  const TConsoleCommand command = SplitConsoleCommand(GetParam().Line);
  EXPECT_EQ(command.Word, GetParam().Word);
  EXPECT_EQ(command.Argument, GetParam().Argument);
  EXPECT_EQ(command.Line, GetParam().Reported);
}

// Only the first blank separates: a leading blank leaves the word empty, and further blanks stay
// in the argument, as " Bob" and "hello  world " show.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConsoleCommandSplit,
    ::testing::Values(TSplitCase{"ping", "PING", "", "ping "}, TSplitCase{"FOO", "FOO", "", "FOO "},
                      TSplitCase{" ping", "", "ping", " ping"}, TSplitCase{"OP  Bob", "OP", " Bob", "OP  Bob"},
                      TSplitCase{"sysmsg hello  world ", "SYSMSG", "hello  world ", "sysmsg hello  world "},
                      TSplitCase{"Ban ", "BAN", "", "Ban "}, TSplitCase{"", "", "", " "},
                      // Only ASCII letters fold: an accented word stays as typed.
                      TSplitCase{"\xe8"
                                 "ti x",
                                 "\xe8"
                                 "TI",
                                 "x",
                                 "\xe8"
                                 "ti x"}));

TEST(ConsoleRename, SplitsAtTheFirstBlankWithoutAddingOne)
{
  EXPECT_EQ(SplitRenameArgument("Bob Robert"), std::make_pair(std::string("Bob"), std::string("Robert")));
  EXPECT_EQ(SplitRenameArgument("Bob Robert Junior"), std::make_pair(std::string("Bob"), std::string("Robert Junior")));
  // With no blank the whole text is the second part; a leading blank gives an empty first part.
  EXPECT_EQ(SplitRenameArgument("Bob"), std::make_pair(std::string(), std::string("Bob")));
  EXPECT_EQ(SplitRenameArgument(" Bob"), std::make_pair(std::string(), std::string("Bob")));
  EXPECT_EQ(SplitRenameArgument(""), std::make_pair(std::string(), std::string()));
}

TEST(ConsolePort, ReadsDecimalPortsAndRefusesTheRest)
{
  // The second argument is the lowest port accepted: "0" passes with 0 and is refused with 1.
  EXPECT_EQ(ReadConsolePort("2000", 0), 2000);
  EXPECT_EQ(ReadConsolePort("+2002", 1), 2002);
  EXPECT_EQ(ReadConsolePort("0", 0), 0);
  EXPECT_EQ(ReadConsolePort("65535", 1), 65535);
  // Only an optional plus and decimal digits are read; blanks, hex, an exponent, a lone sign and a
  // number too long for any integer all throw.
  for (const char* bad : {"", "abc", "20 00", " 2000", "2000 ", "0x10", "-", "1e3", "99999999999999999999"})
    EXPECT_THROW(ReadConsolePort(bad, 0), std::invalid_argument) << "'" << bad << "'";
  for (const char* outside : {"65536", "-1", "70000"})
    EXPECT_THROW(ReadConsolePort(outside, 0), std::invalid_argument) << outside;
  EXPECT_THROW(ReadConsolePort("0", 1), std::invalid_argument);
  try {
    ReadConsolePort("abc", 0);
  } catch (const std::invalid_argument& error) {
    // The message quotes the text as typed; the console shows the same message after its error
    // prefix.
    EXPECT_STREQ(error.what(), "'abc' is not a valid integer value");
  }
}

TEST(ConsoleLineFormat, PlainOutputIsUtf8AndColouredOutputIsSafe)
{
  using ServerDaemon::FormatConsoleLine;
  const std::string count = Protocol::Utf8ToCp1250("Počet klientů : 2");
  // Plain output turns the code-page text back into UTF-8 and adds no colour, whatever the kind.
  EXPECT_EQ(FormatConsoleLine(count, 4, false), "Počet klientů : 2\n");
  // Coloured output wraps the line in an ANSI colour chosen by kind (0 red, 1 bright blue, 2
  // green, 3 default, 4 blue) and a reset before the newline.
  EXPECT_EQ(FormatConsoleLine("Fail command (x )", 0, true), "\x1b[31mFail command (x )\x1b[0m\n");
  EXPECT_EQ(FormatConsoleLine("a", 1, true), "\x1b[94ma\x1b[0m\n");
  EXPECT_EQ(FormatConsoleLine("a", 2, true), "\x1b[32ma\x1b[0m\n");
  EXPECT_EQ(FormatConsoleLine("a", 3, true), "\x1b[39ma\x1b[0m\n");
  EXPECT_EQ(FormatConsoleLine("a", 4, true), "\x1b[34ma\x1b[0m\n");
  // A client's line must not send escape sequences to the operator's terminal.
  EXPECT_EQ(FormatConsoleLine("127.0.0.2 : MSG\x1b[2Jx\ty", 0, true), "\x1b[31m127.0.0.2 : MSG?[2Jx\ty\x1b[0m\n");
}

}  // namespace
}  // namespace ServerControl
