#pragma once
// The line cipher shared by client and server: each byte shifted by the matching key byte.
#include <string>
#include <string_view>

namespace Protocol {

enum class TDirection { Forward, Back };

// Forward before writing, Back after reading. The key restarts at its first byte for every line,
// so each line can be unscrambled on its own. An empty key leaves the text as it is.
std::string Scramble(std::string_view text, std::string_view key, TDirection direction);

}  // namespace Protocol
