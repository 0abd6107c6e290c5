#include "ConsoleLineFormat.h"

#include "CodePage.h"

namespace ServerDaemon {

namespace {
// Kind 3 is black on the desktop console; a terminal's own foreground keeps it readable on a dark
// background. Navy and blue are told apart as normal and bright blue.
constexpr std::string_view KindColours[] = {"\x1b[31m", "\x1b[94m", "\x1b[32m", "\x1b[39m", "\x1b[34m"};
constexpr std::string_view Reset = "\x1b[0m";
}  // namespace

std::string FormatConsoleLine(std::string_view text, std::uint8_t kind, bool coloured)
{
  std::string utf8 = Protocol::Cp1250ToUtf8(text);
  // A line from a client may carry control bytes; they must not steer the operator's terminal.
  if (coloured)
    for (char& c : utf8)
      if ((static_cast<unsigned char>(c) < 0x20 && c != '\t') || c == 0x7f)
        c = '?';
  if (!coloured)
    return utf8 + '\n';
  const std::string_view colour = KindColours[kind <= 4 ? kind : 0];
  std::string line;
  line.reserve(utf8.size() + colour.size() + Reset.size() + 1);
  line.append(colour).append(utf8).append(Reset).push_back('\n');
  return line;
}

}  // namespace ServerDaemon
