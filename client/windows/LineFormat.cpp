/*
 * Fills a format with texts, like printf's %s. Each placeholder has the form
 * %[index:][-][width][.precision]s and takes texts[index] or the next text. The text is cut to
 * precision and padded with blanks to width, on the right when "-" is given; "%%" gives one
 * percent sign. ApplyLineFormat walks the format once and hands each placeholder to
 * ReadPlaceholder and Fill. An empty format, a malformed placeholder, a number past the limit or
 * an index past the texts yields nothing, never a partial line.
 */
#include "LineFormat.h"

#include <cctype>

namespace Windows {

namespace {

// With no Index, the placeholder takes the next text in order.
struct TPlaceholder {
  std::optional<int> Index;
  bool Left = false;
  int Width = 0;
  std::optional<int> Precision;
};

bool IsDigit(char c)
{
  return std::isdigit(static_cast<unsigned char>(c)) != 0;
}

// Reads decimal digits at `at`; nothing when there are none or the number passes the limit.
std::optional<int> ReadNumber(std::string_view format, std::size_t& at, int limit)
{
  if (at >= format.size() || !IsDigit(format[at]))
    return std::nullopt;
  // The loop stops as soon as the value passes the limit and returns nothing, which makes the
  // whole placeholder fail.
  long value = 0;
  while (at < format.size() && IsDigit(format[at])) {
    value = value * 10 + (format[at] - '0');
    if (value > limit)
      return std::nullopt;
    ++at;
  }
  return static_cast<int>(value);
}

// Reads a placeholder after its "%", up to and including its "s"; nothing when it is not one.
std::optional<TPlaceholder> ReadPlaceholder(std::string_view format, std::size_t& at)
{
  TPlaceholder placeholder;
  const std::size_t start = at;
  // "12:" is an index, but in "12s" or "12.3s" the digits are a width, so `at` goes back to them.
  // For example, "%2:-5s" means index 2, left-aligned, width 5.
  if (const auto index = ReadNumber(format, at, FormatFieldLimit); index && at < format.size() && format[at] == ':') {
    placeholder.Index = *index;
    ++at;
  } else {
    at = start;  // the digits, if any, are the width
  }
  if (at < format.size() && format[at] == '-') {
    placeholder.Left = true;
    ++at;
  }
  if (at < format.size() && IsDigit(format[at])) {
    const auto width = ReadNumber(format, at, FormatFieldLimit);
    if (!width)
      return std::nullopt;
    placeholder.Width = *width;
  }
  if (at < format.size() && format[at] == '.') {
    ++at;
    // A "." with no digits means precision 0, which gives an empty field.
    placeholder.Precision = 0;
    if (at < format.size() && IsDigit(format[at])) {
      placeholder.Precision = ReadNumber(format, at, FormatFieldLimit);
      if (!placeholder.Precision)
        return std::nullopt;
    }
  }
  if (at >= format.size() || (format[at] != 's' && format[at] != 'S'))
    return std::nullopt;
  ++at;
  return placeholder;
}

std::string Fill(const TPlaceholder& placeholder, const std::string& text)
{
  // For example, "abcdef" with "%-4.3s" is cut to "abc" and then padded to "abc ".
  std::string field = placeholder.Precision ? text.substr(0, static_cast<std::size_t>(*placeholder.Precision)) : text;
  if (field.size() < static_cast<std::size_t>(placeholder.Width)) {
    const std::string blanks(static_cast<std::size_t>(placeholder.Width) - field.size(), ' ');
    field = placeholder.Left ? field + blanks : blanks + field;
  }
  return field;
}

}  // namespace

std::optional<std::string> ApplyLineFormat(std::string_view format, const TLineTexts& texts)
{
  if (format.empty())
    return std::nullopt;
  std::string line;
  int next = 0;
  std::size_t at = 0;
  while (at < format.size()) {
    const char c = format[at++];
    if (c != '%') {
      line += c;
      continue;
    }
    if (at < format.size() && format[at] == '%') {
      line += '%';
      ++at;
      continue;
    }
    const auto placeholder = ReadPlaceholder(format, at);
    if (!placeholder)
      return std::nullopt;
    // After an explicit index, unindexed placeholders carry on from it: "%1:s %s" uses texts 1 and
    // 2.
    const int index = placeholder->Index.value_or(next);
    // The index cannot be negative, since ReadNumber reads only digits; it can only be too large.
    if (index >= static_cast<int>(texts.size()))
      return std::nullopt;
    next = index + 1;
    line += Fill(*placeholder, texts[static_cast<std::size_t>(index)]);
  }
  return line;
}

}  // namespace Windows
