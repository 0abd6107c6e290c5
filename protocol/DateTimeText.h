#pragma once
// Date-time text: short date, a blank, long time. The wire form is fixed to the Czech regional
// form d.M.yyyy H:mm:ss (14.12.2004 13:05:09) whatever this machine's locale, so that peers in
// that regional setting read our times and we read theirs.
#include <iosfwd>
#include <string>
#include <string_view>

namespace Protocol {

struct TDateTime {
  int Year = 0;
  int Month = 0;  // 1..12
  int Day = 0;    // 1..31
  int Hour = 0;
  int Minute = 0;
  int Second = 0;
  bool operator==(const TDateTime&) const = default;
};

TDateTime DateTimeNow();  // local time
std::string WriteDateTime(const TDateTime& value);
// The wire form, or the current local time for anything else.
TDateTime ReadDateTime(std::string_view text);
bool TryReadDateTime(std::string_view text, TDateTime& value);

void PrintTo(const TDateTime& value, std::ostream* os);

}  // namespace Protocol
