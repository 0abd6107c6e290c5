// Colour and date-time text: reading never fails on any bytes, and what is written reads back to
// the same value.
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "ColorText.h"
#include "DateTimeText.h"
#include "FuzzCheck.h"

using Fuzz::Require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  const Protocol::TColor read = Protocol::ReadColor(text);
  const std::string written = Protocol::WriteColor(read);
  Require(Protocol::ReadColor(written) == read, "a colour read and written reads back");
  Require(Protocol::WriteColor(Protocol::ReadColor(written)) == written, "a written colour is written the same again");
  if (size >= 4) {
    Protocol::TColor value;
    std::memcpy(&value, data, sizeof value);
    Require(Protocol::ReadColor(Protocol::WriteColor(value)) == value, "any colour value reads back");
  }

  Protocol::TDateTime time;
  if (Protocol::TryReadDateTime(text, time)) {
    Protocol::TDateTime back;
    Require(Protocol::TryReadDateTime(Protocol::WriteDateTime(time), back), "a date-time read and written reads");
    Require(back == time, "a date-time read and written reads back the same");
  }
  // The fallback reading must not throw either.
  (void)Protocol::ReadDateTime(text);
  return 0;
}
