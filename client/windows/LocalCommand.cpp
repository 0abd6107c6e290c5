/*
 * Splits a typed command into its upper-cased first word and the rest, and cuts pasted text at
 * every CR or LF into its non-empty lines.
 */
#include "LocalCommand.h"

#include "TextCase.h"

namespace Windows {

TLocalCommand SplitLocalCommand(std::string_view line)
{
  const std::size_t blank = line.find(' ');
  if (blank == std::string_view::npos)
    return {Protocol::AsciiUpper(line), {}};
  return {Protocol::AsciiUpper(line.substr(0, blank)), std::string(line.substr(blank + 1))};
}

std::vector<std::string> PastedLines(std::string_view text)
{
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t end = std::min(text.find_first_of("\r\n", start), text.size());
    // CR LF leaves an empty piece between them, dropped here.
    if (end > start)
      lines.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

}  // namespace Windows
