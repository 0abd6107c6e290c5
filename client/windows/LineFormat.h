#pragma once
// The format language of the message lines: a format such as "[%0:s] %1:s : %2:s" applied to the
// four texts of a message (0 the time, 1 the sender, 2 the text, 3 the recipient).
//
// A placeholder is "%", an optional index and ":", an optional "-" (left-justify), an optional
// width, an optional "." and precision, and the letter "s" (in either case). Width pads with
// blanks to at least that many characters, precision cuts to at most that many. A placeholder
// without an index takes the text after the one the previous placeholder took (the first takes 0).
// "%%" stands for "%". Texts are Windows-1250, one byte a character.
#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace Windows {

// Widths and precisions above this are refused: a format from a settings file must not make a
// line of gigabytes.
inline constexpr int FormatFieldLimit = 1000;

using TLineTexts = std::array<std::string, 4>;

// The line, or nothing when the format cannot be applied: an empty format, a "%" at its end, a
// conversion other than "s", an index above 3, a width or precision above FormatFieldLimit.
std::optional<std::string> ApplyLineFormat(std::string_view format, const TLineTexts& texts);

}  // namespace Windows
