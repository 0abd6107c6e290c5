/*
 * Turns stored value texts into integers and Booleans and back. ReadIntegerText picks the base
 * from the prefix. Hexadecimal goes to ReadHexadecimal, which allows at most 8 digits and keeps
 * the 32 bits. Decimal goes to ReadDecimal, which strips one sign and checks the range.
 * ReadBooleanText builds on ReadIntegerText, and the two writers give texts these readers accept.
 */
#include "SettingsValues.h"

#include <charconv>

namespace Settings {
namespace {

// The whole text as an unsigned number of the base; nullopt for empty text, any other character
// (from_chars takes no sign for an unsigned type) and a value too large for T.
template <typename T>
std::optional<T> ReadDigits(std::string_view text, int base)
{
  T value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  if (text.empty() || error != std::errc() || end != text.data() + text.size())
    return std::nullopt;
  return value;
}

std::optional<std::int32_t> ReadHexadecimal(std::string_view digits)
{
  // This also refuses leading zeros beyond eight digits ("$000000001" is nullopt), which
  // from_chars alone would take.
  if (digits.size() > 8)
    return std::nullopt;
  const auto value = ReadDigits<std::uint32_t>(digits, 16);
  if (!value)
    return std::nullopt;
  // The conversion keeps the bits: "$FFFFFFFF" reads as 4294967295 and becomes -1.
  return static_cast<std::int32_t>(*value);
}

std::optional<std::int32_t> ReadDecimal(std::string_view text)
{
  // Only one sign is removed, so a second one makes ReadDigits fail: "--5" and "+-5" are nullopt.
  const bool negative = text.starts_with('-');
  if (negative || text.starts_with('+'))
    text.remove_prefix(1);
  // 64 bits can hold the magnitude 2147483648 of the lowest int32 before the limit is checked; a
  // text too long even for 64 bits fails inside from_chars.
  const auto magnitude = ReadDigits<std::uint64_t>(text, 10);
  const std::uint64_t limit = negative ? 2147483648u : 2147483647u;
  if (!magnitude || *magnitude > limit)
    return std::nullopt;
  const auto value = static_cast<std::int64_t>(*magnitude);
  // Negating in 64 bits keeps "-2147483648" from overflowing: 2147483648 becomes -2147483648,
  // which fits int32.
  return static_cast<std::int32_t>(negative ? -value : value);
}

}  // namespace

std::optional<std::int32_t> ReadIntegerText(std::string_view text)
{
  if (text.starts_with('$'))
    return ReadHexadecimal(text.substr(1));
  if (text.starts_with("0x") || text.starts_with("0X"))
    return ReadHexadecimal(text.substr(2));
  return ReadDecimal(text);
}

std::optional<bool> ReadBooleanText(std::string_view text)
{
  const auto value = ReadIntegerText(text);
  if (!value)
    return std::nullopt;
  return *value != 0;
}

std::string WriteIntegerText(std::int32_t value)
{
  return std::to_string(value);
}

std::string WriteBooleanText(bool value)
{
  return value ? "1" : "0";
}

}  // namespace Settings
