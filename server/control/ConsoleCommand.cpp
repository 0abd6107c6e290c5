/*
 * Splits a console line into an upper-cased command word and the rest, splits the rename argument
 * into two nicks, and reads a port number within bounds.
 */
#include "ConsoleCommand.h"

#include <charconv>
#include <stdexcept>

#include "TextCase.h"

namespace ServerControl {

TConsoleCommand SplitConsoleCommand(std::string line)
{
  // Appending a blank lets one-word lines take the same path: "ping" becomes "ping ", with word
  // "PING" and an empty argument.
  if (line.find(' ') == std::string::npos)
    line += ' ';
  const std::size_t blank = line.find(' ');
  TConsoleCommand command;
  command.Word = Protocol::AsciiUpper(std::string_view(line).substr(0, blank));
  command.Argument = line.substr(blank + 1);
  command.Line = std::move(line);
  return command;
}

std::pair<std::string, std::string> SplitRenameArgument(const std::string& argument)
{
  const std::size_t blank = argument.find(' ');
  if (blank == std::string::npos)
    return {std::string(), argument};
  return {argument.substr(0, blank), argument.substr(blank + 1)};
}

int ReadConsolePort(const std::string& text, int low)
{
  long long value = 0;
  const char* first = text.data();
  const char* last = first + text.size();
  // from_chars rejects a leading '+', so it is skipped here and "+80" reads as 80, while "-5"
  // parses and then fails the lower bound.
  if (first != last && *first == '+')
    ++first;
  const auto [end, error] = std::from_chars(first, last, value);
  if (first == last || error != std::errc() || end != last)
    throw std::invalid_argument("'" + text + "' is not a valid integer value");
  if (value < low || value > 65535)
    throw std::invalid_argument("Port " + text + " is out of range (" + std::to_string(low) + " to 65535)");
  return static_cast<int>(value);
}

}  // namespace ServerControl
