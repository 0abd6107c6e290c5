#pragma once
// Which nicks the server lets a client take.
#include <cstddef>
#include <string_view>

namespace Protocol {

inline constexpr std::size_t MaxNickLength = 20;

// Not empty, not one character, at most MaxNickLength bytes; no blank, colon or separator; not
// "System" or "All" in any letter case (those name the server and everybody).
bool IsValidNick(std::string_view nick);

}  // namespace Protocol
