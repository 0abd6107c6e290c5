#pragma once
// Case folding for wire texts. Codes and nicks fold the ASCII letters only; the ban list also folds
// the accented letters of the Windows-1250 code page.
#include <string>
#include <string_view>

namespace Protocol {

std::string AsciiUpper(std::string_view text);
bool SameTextAscii(std::string_view a, std::string_view b);

// Upper case over Windows-1250 bytes: ASCII and the code page's accented letters (é -> É, š -> Š).
std::string AnsiUpper(std::string_view text);
bool SameTextAnsi(std::string_view a, std::string_view b);

}  // namespace Protocol
