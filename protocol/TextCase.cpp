#include "TextCase.h"

#include <algorithm>
#include <array>

namespace Protocol {
namespace {

char AsciiUpperByte(char c)
{
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// Lower -> upper pairs of Windows-1250 outside ASCII.
constexpr std::array<std::pair<unsigned char, unsigned char>, 10> AnsiPairs{{
    {0x9A, 0x8A},  // š Š
    {0x9C, 0x8C},  // ś Ś
    {0x9D, 0x8D},  // ť Ť
    {0x9E, 0x8E},  // ž Ž
    {0x9F, 0x8F},  // ź Ź
    {0xB3, 0xA3},  // ł Ł
    {0xB9, 0xA5},  // ą Ą
    {0xBA, 0xAA},  // ş Ş
    {0xBE, 0xBC},  // ľ Ľ
    {0xBF, 0xAF},  // ż Ż
}};

char AnsiUpperByte(char c)
{
  const auto b = static_cast<unsigned char>(c);
  if (b < 0x80)
    return AsciiUpperByte(c);
  // 0xE0..0xFE mirror 0xC0..0xDE, except the division sign (0xF7) and 0xDF (ß has no capital).
  if (b >= 0xE0 && b <= 0xFE && b != 0xF7)
    return static_cast<char>(b - 0x20);
  for (const auto& [lower, upper] : AnsiPairs)
    if (b == lower)
      return static_cast<char>(upper);
  return c;
}

template <char (*Fold)(char)>
bool SameFolded(std::string_view a, std::string_view b)
{
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return Fold(x) == Fold(y); });
}

}  // namespace

std::string AsciiUpper(std::string_view text)
{
  std::string result(text);
  std::transform(result.begin(), result.end(), result.begin(), AsciiUpperByte);
  return result;
}

bool SameTextAscii(std::string_view a, std::string_view b)
{
  return SameFolded<AsciiUpperByte>(a, b);
}

std::string AnsiUpper(std::string_view text)
{
  std::string result(text);
  std::transform(result.begin(), result.end(), result.begin(), AnsiUpperByte);
  return result;
}

bool SameTextAnsi(std::string_view a, std::string_view b)
{
  return SameFolded<AnsiUpperByte>(a, b);
}

}  // namespace Protocol
