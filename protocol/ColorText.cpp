/*
 * Converts colours to and from text using a fixed table of 52 names, searched front to back.
 * Writing takes the first name whose value matches, and otherwise writes '$' plus eight
 * hexadecimal digits. Reading tries the names, then '$' and hexadecimal digits, then a signed
 * decimal number, and turns anything else into 0.
 */
#include "ColorText.h"

#include <array>
#include <charconv>
#include <cstdio>

#include "TextCase.h"

namespace Protocol {
namespace {

// A high byte of 0xFF marks a system colour whose low byte is its index, so clBtnFace is
// 0xFF00000F.
constexpr TColor SystemColor = 0xFF000000;

// Plain entries hold blue, green and red bytes from the top down, so clRed is 0x000000FF and
// clBlue 0x00FF0000. System index 25 has no entry.
constexpr std::array<TColorName, 52> Names{{
    {"clBlack", 0x00000000},
    {"clMaroon", 0x00000080},
    {"clGreen", 0x00008000},
    {"clOlive", 0x00008080},
    {"clNavy", 0x00800000},
    {"clPurple", 0x00800080},
    {"clTeal", 0x00808000},
    {"clGray", 0x00808080},
    {"clSilver", 0x00C0C0C0},
    {"clRed", 0x000000FF},
    {"clLime", 0x0000FF00},
    {"clYellow", 0x0000FFFF},
    {"clBlue", 0x00FF0000},
    {"clFuchsia", 0x00FF00FF},
    {"clAqua", 0x00FFFF00},
    {"clWhite", 0x00FFFFFF},
    {"clMoneyGreen", 0x00C0DCC0},
    {"clSkyBlue", 0x00F0CAA6},
    {"clCream", 0x00F0FBFF},
    {"clMedGray", 0x00A4A0A0},
    {"clNone", 0x1FFFFFFF},
    {"clDefault", 0x20000000},
    {"clScrollBar", SystemColor | 0},
    {"clBackground", SystemColor | 1},
    {"clActiveCaption", SystemColor | 2},
    {"clInactiveCaption", SystemColor | 3},
    {"clMenu", SystemColor | 4},
    {"clWindow", SystemColor | 5},
    {"clWindowFrame", SystemColor | 6},
    {"clMenuText", SystemColor | 7},
    {"clWindowText", SystemColor | 8},
    {"clCaptionText", SystemColor | 9},
    {"clActiveBorder", SystemColor | 10},
    {"clInactiveBorder", SystemColor | 11},
    {"clAppWorkSpace", SystemColor | 12},
    {"clHighlight", SystemColor | 13},
    {"clHighlightText", SystemColor | 14},
    {"clBtnFace", SystemColor | 15},
    {"clBtnShadow", SystemColor | 16},
    {"clGrayText", SystemColor | 17},
    {"clBtnText", SystemColor | 18},
    {"clInactiveCaptionText", SystemColor | 19},
    {"clBtnHighlight", SystemColor | 20},
    {"cl3DDkShadow", SystemColor | 21},
    {"cl3DLight", SystemColor | 22},
    {"clInfoText", SystemColor | 23},
    {"clInfoBk", SystemColor | 24},
    {"clHotLight", SystemColor | 26},
    {"clGradientActiveCaption", SystemColor | 27},
    {"clGradientInactiveCaption", SystemColor | 28},
    {"clMenuHighlight", SystemColor | 29},
    {"clMenuBar", SystemColor | 30},
}};

// Whole text as a number of the given base, within 32 bits; false when it is not one.
template <typename T>
bool ReadNumber(std::string_view text, int base, T& value)
{
  // The type T sets the range, uint32_t for hexadecimal and int32_t for decimal, so text beyond 32
  // bits gives result_out_of_range and fails.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  return !text.empty() && error == std::errc() && end == text.data() + text.size();
}

}  // namespace

std::span<const TColorName> ColorNames()
{
  return Names;
}

std::string WriteColor(TColor value)
{
  // A value not in the table, such as 0x00123456, writes as "$00123456".
  for (const auto& entry : Names)
    if (entry.Value == value)
      return std::string(entry.Name);
  char text[10];
  std::snprintf(text, sizeof text, "$%08X", static_cast<unsigned>(value));
  return text;
}

TColor ReadColor(std::string_view text)
{
  // Names are matched before numbers and without regard to ASCII case, so "CLRED" reads as
  // 0x000000FF.
  for (const auto& entry : Names)
    if (SameTextAscii(entry.Name, text))
      return entry.Value;
  if (text.starts_with('$')) {
    std::uint32_t value = 0;
    const std::string_view digits = text.substr(1);
    // from_chars would take a sign; hexadecimal text never has one.
    if (!digits.starts_with('-') && !digits.starts_with('+') && ReadNumber(digits, 16, value))
      return value;
    // '$' followed by anything but hexadecimal digits, such as "$" or "$-1", reads as black rather
    // than being tried as decimal.
    return 0;
  }
  std::int32_t value = 0;
  // Decimal text is read as a signed 32-bit number and reinterpreted, so "-1" gives 0xFFFFFFFF;
  // "+5" and numbers beyond the int32 range read as 0.
  return ReadNumber(text, 10, value) ? static_cast<TColor>(value) : 0;
}

}  // namespace Protocol
