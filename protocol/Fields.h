#pragma once
// The shape of a protocol line: a three-byte code and a payload of fields separated by "$#@".
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

namespace Protocol {

inline constexpr std::string_view Separator = "$#@";

struct TLine {
  std::string Code;     // bytes 1 to 3, ASCII upper-cased
  std::string Payload;  // from byte 4 on
  bool operator==(const TLine&) const = default;
};

TLine ParseLine(std::string_view line);

struct TFields {
  std::string First;  // before the first separator
  std::string Rest;   // after it
  bool operator==(const TFields&) const = default;
};

// Splits at the first separator. A payload without one gives an empty first field and, as the
// rest, the payload from its third byte on: peers rely on this odd form, and the values it yields
// then fail the checks that follow.
TFields SplitField(std::string_view payload);

// The text before the first separator and the text after it, or nullopt when there is none.
std::optional<TFields> SplitAtSeparator(std::string_view payload);

void PrintTo(const TLine& line, std::ostream* os);
void PrintTo(const TFields& fields, std::ostream* os);

}  // namespace Protocol
