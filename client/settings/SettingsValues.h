#pragma once
// Value texts of the settings file: integers and Booleans as they are stored, apart from the file.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Settings {

// A decimal number with an optional sign ("-5", "+7"), or hexadecimal after "$" or "0x"/"0X" with
// 1 to 8 digits, taken as the 32 bits of the value ("$FFFFFFFF" is -1). Anything else is nullopt:
// empty text, trailing or inner characters, blanks anywhere, a decimal outside 32 bits.
std::optional<std::int32_t> ReadIntegerText(std::string_view text);

// An integer text as above; any value other than 0 is true. Words ("true", "yes") are nullopt.
std::optional<bool> ReadBooleanText(std::string_view text);

// Decimal.
std::string WriteIntegerText(std::int32_t value);

// "1" or "0".
std::string WriteBooleanText(bool value);

}  // namespace Settings
