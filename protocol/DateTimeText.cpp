/*
 * Reads and writes date-times as "D.M.YYYY H:MM:SS" text in local time. Reading checks the shape
 * field by field with a moving position, then rejects impossible dates and times. ReadDateTime
 * falls back to the current local time when either check fails.
 */
#include "DateTimeText.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <ostream>

namespace Protocol {
namespace {

// Reads 1 to maxDigits decimal digits at `at`, advancing it.
bool ReadDigits(std::string_view text, std::size_t& at, int maxDigits, int& value)
{
  const std::size_t from = at;
  value = 0;
  // Stops at maxDigits even when more digits follow, so the next Expect fails on the extra digit:
  // "123.1.2000 0:00:00" is refused.
  while (at < text.size() && at - from < static_cast<std::size_t>(maxDigits) && text[at] >= '0' && text[at] <= '9')
    value = value * 10 + (text[at++] - '0');
  return at > from;
}

bool Expect(std::string_view text, std::size_t& at, char c)
{
  if (at >= text.size() || text[at] != c)
    return false;
  ++at;
  return true;
}

bool IsValid(const TDateTime& v)
{
  using namespace std::chrono;
  // year_month_day::ok rejects a day beyond the month's end, such as 29 in February of a non-leap
  // year, and months outside 1 to 12, including 0.
  const year_month_day date{year{v.Year}, month{static_cast<unsigned>(v.Month)}, day{static_cast<unsigned>(v.Day)}};
  return date.ok() && v.Hour <= 23 && v.Minute <= 59 && v.Second <= 59;
}

}  // namespace

TDateTime DateTimeNow()
{
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // tm_year counts from 1900 and tm_mon from 0.
  return TDateTime{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec};
}

std::string WriteDateTime(const TDateTime& v)
{
  char text[64];
  // Day, month and hour are unpadded while minutes and seconds keep two digits, so day 5, month 3
  // and hour 9 write as "5.3." and "9:".
  std::snprintf(text, sizeof text, "%d.%d.%04d %d:%02d:%02d", v.Day, v.Month, v.Year, v.Hour, v.Minute, v.Second);
  return text;
}

bool TryReadDateTime(std::string_view text, TDateTime& value)
{
  TDateTime v;
  std::size_t at = 0;
  const bool shaped = ReadDigits(text, at, 2, v.Day) && Expect(text, at, '.') && ReadDigits(text, at, 2, v.Month) &&
                      Expect(text, at, '.') && ReadDigits(text, at, 4, v.Year) && Expect(text, at, ' ') &&
                      ReadDigits(text, at, 2, v.Hour) && Expect(text, at, ':') && ReadDigits(text, at, 2, v.Minute) &&
                      Expect(text, at, ':') && ReadDigits(text, at, 2, v.Second) && at == text.size();
  if (!shaped || !IsValid(v))
    return false;
  // On failure value is left as it was.
  value = v;
  return true;
}

TDateTime ReadDateTime(std::string_view text)
{
  TDateTime value;
  return TryReadDateTime(text, value) ? value : DateTimeNow();
}

void PrintTo(const TDateTime& value, std::ostream* os)
{
  *os << WriteDateTime(value);
}

}  // namespace Protocol
