#pragma once
// Colour text: a colour as it travels in lines and is stored in settings.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace Protocol {

// 32-bit colour value; plain colours are blue * 65536 + green * 256 + red.
using TColor = std::uint32_t;

struct TColorName {
  std::string_view Name;
  TColor Value;
};

// The 52 named colours, in table order.
std::span<const TColorName> ColorNames();

// The name that has the value, else "$" and 8 upper-case hexadecimal digits.
std::string WriteColor(TColor value);

// A name in any letter case, a decimal number, or "$" and hexadecimal digits; anything else reads
// as black (0). Never throws.
TColor ReadColor(std::string_view text);

}  // namespace Protocol
