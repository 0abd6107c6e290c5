/*
 * Splits received protocol lines into an ASCII upper-cased three-byte code and the payload after
 * it, and splits payloads into the text before and after the first "$#@". SplitField falls back to
 * a fixed odd form when the payload has no separator.
 */
#include "Fields.h"

#include <ostream>

#include "TextCase.h"

namespace Protocol {

TLine ParseLine(std::string_view line)
{
  // A line shorter than three bytes becomes the whole code with an empty payload, so "ms" gives
  // code "MS" and payload "".
  const std::size_t codeLength = std::min<std::size_t>(3, line.size());
  return TLine{AsciiUpper(line.substr(0, codeLength)), std::string(line.substr(codeLength))};
}

std::optional<TFields> SplitAtSeparator(std::string_view payload)
{
  const std::size_t at = payload.find(Separator);
  if (at == std::string_view::npos)
    return std::nullopt;
  return TFields{std::string(payload.substr(0, at)), std::string(payload.substr(at + Separator.size()))};
}

TFields SplitField(std::string_view payload)
{
  if (auto fields = SplitAtSeparator(payload))
    return *fields;
  // With no separator, "abcd" gives First "" and Rest "cd".
  return TFields{{}, std::string(payload.substr(std::min<std::size_t>(2, payload.size())))};
}

void PrintTo(const TLine& line, std::ostream* os)
{
  *os << "{Code \"" << line.Code << "\", Payload \"" << line.Payload << "\"}";
}

void PrintTo(const TFields& fields, std::ostream* os)
{
  *os << "{First \"" << fields.First << "\", Rest \"" << fields.Rest << "\"}";
}

}  // namespace Protocol
