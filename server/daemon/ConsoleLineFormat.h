#pragma once
// How chat-server prints a console line: UTF-8, and on a terminal in the colour of its kind
// (0 red, 1 blue, 2 green, 3 the terminal's own colour, 4 navy). Pure text work.
#include <cstdint>
#include <string>
#include <string_view>

namespace ServerDaemon {

// `text` is the console line in Windows-1250; the result ends with a newline.
std::string FormatConsoleLine(std::string_view text, std::uint8_t kind, bool coloured);

}  // namespace ServerDaemon
