/*
 * Boolean wire text both ways; reading tries the two names first, then a whole decimal number.
 */
#include "BooleanText.h"

#include <charconv>

#include "TextCase.h"

namespace Protocol {

std::string WriteBoolean(bool value)
{
  return value ? "-1" : "0";
}

std::optional<bool> ReadBoolean(std::string_view text)
{
  if (SameTextAscii(text, "true"))
    return true;
  if (SameTextAscii(text, "false"))
    return false;
  long long number = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  // '1x', ' 1' and '' all give nullopt, since from_chars must consume every byte.
  if (text.empty() || error != std::errc() || end != text.data() + text.size())
    return std::nullopt;
  return number != 0;
}

}  // namespace Protocol
