#pragma once
// The host's console command line, split the way the console reads it. Pure text work.
#include <string>
#include <utility>

namespace ServerControl {

struct TConsoleCommand {
  std::string Line;      // as typed, with one blank appended when it had none
  std::string Word;      // before the first blank, ASCII upper case
  std::string Argument;  // after the first blank, unchanged (may be empty or hold blanks)
};

TConsoleCommand SplitConsoleCommand(std::string line);

// "RENAME"'s argument: old nick before the first blank, new nick after it. Without a blank the
// old nick is empty and the whole argument is the new nick.
std::pair<std::string, std::string> SplitRenameArgument(const std::string& argument);

// A port given on the console: a decimal number from `low` to 65535. Throws std::invalid_argument
// with a message for the operator otherwise.
int ReadConsolePort(const std::string& text, int low);

}  // namespace ServerControl
