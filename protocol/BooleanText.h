#pragma once
// Boolean text on the wire: "-1" for true, "0" for false.
#include <optional>
#include <string>
#include <string_view>

namespace Protocol {

std::string WriteBoolean(bool value);

// Reads "-1"/"0" and, as peers' string-to-Boolean conversions also do, any other whole number
// (non-zero is true) and "true"/"false" in any case. Anything else: nullopt.
std::optional<bool> ReadBoolean(std::string_view text);

}  // namespace Protocol
