/*
 * Converts between Windows-1250 and UTF-8 through iconv, opening a fresh converter for each call.
 * Where iconv stops on a character it cannot convert, Run writes '?', skips the bad bytes (one
 * Windows-1250 byte, or one UTF-8 sequence) and resets the converter before going on. When
 * iconv_open fails, ASCII bytes pass through and each other character becomes one '?'.
 */
#include "CodePage.h"

#include <cerrno>
#include <iconv.h>

namespace Protocol {
namespace {

// Length of the UTF-8 sequence at the start of text when it is well formed, else 1.
std::size_t Utf8SequenceLength(std::string_view text)
{
  // text must not be empty; both callers call this only while bytes remain.
  const auto lead = static_cast<unsigned char>(text[0]);
  // The lead byte picks the length: below 0x80 one, 110xxxxx two, 1110xxxx three, 11110xxx four. A
  // stray continuation byte or 0xF8 to 0xFF counts as one bad byte; for example 0xC4 0x8D gives 2.
  const std::size_t length = lead < 0x80             ? 1
                             : (lead & 0xE0) == 0xC0 ? 2
                             : (lead & 0xF0) == 0xE0 ? 3
                             : (lead & 0xF8) == 0xF0 ? 4
                                                     : 1;
  // A sequence cut off by the end of the text, or one whose follow-up byte is not 10xxxxxx, counts
  // as one bad byte, so the next byte is examined on its own.
  if (length > text.size())
    return 1;
  for (std::size_t i = 1; i < length; ++i)
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80)
      return 1;
  return length;
}

std::size_t OneByte(std::string_view)
{
  return 1;
}

class TConverter {
public:
  TConverter(const char* to, const char* from) : Handle(iconv_open(to, from)) {}
  ~TConverter()
  {
    if (Ok())
      iconv_close(Handle);
  }
  TConverter(const TConverter&) = delete;
  TConverter& operator=(const TConverter&) = delete;

  bool Ok() const { return Handle != reinterpret_cast<iconv_t>(-1); }

  // Converts text; where a character cannot be converted, puts "?" and skips skip(rest) bytes.
  std::string Run(std::string_view text, std::size_t (*skip)(std::string_view))
  {
    std::string result;
    char* in = const_cast<char*>(text.data());
    std::size_t inLeft = text.size();
    char chunk[1024];
    while (inLeft > 0) {
      char* out = chunk;
      std::size_t outLeft = sizeof chunk;
      // iconv advances in and out and lowers both counts. On E2BIG the chunk is full, its bytes
      // are kept and the loop goes round for more.
      const std::size_t done = iconv(Handle, &in, &inLeft, &out, &outLeft);
      const int error = done == static_cast<std::size_t>(-1) ? errno : 0;
      result.append(chunk, out);
      if (error == E2BIG || error == 0)
        continue;
      // EILSEQ, and EINVAL for input ending inside a sequence, both land here.
      result.push_back('?');
      const std::size_t bad = skip(std::string_view(in, inLeft));
      in += bad;
      inLeft -= bad;
      // Resets the conversion state so that nothing half-read carries over past the skipped bytes.
      iconv(Handle, nullptr, nullptr, nullptr, nullptr);
    }
    return result;
  }

private:
  iconv_t Handle;
};

// Without a working iconv, keep ASCII and mark the rest unknown rather than fail.
std::string AsciiOnly(std::string_view text, std::size_t (*skip)(std::string_view))
{
  std::string result;
  while (!text.empty()) {
    const std::size_t length = skip(text);
    result.push_back(static_cast<unsigned char>(text[0]) < 0x80 ? text[0] : '?');
    text.remove_prefix(length);
  }
  return result;
}

std::string Convert(const char* to, const char* from, std::string_view text, std::size_t (*skip)(std::string_view))
{
  TConverter converter(to, from);
  return converter.Ok() ? converter.Run(text, skip) : AsciiOnly(text, skip);
}

}  // namespace

std::string Cp1250ToUtf8(std::string_view text)
{
  return Convert("UTF-8", "WINDOWS-1250", text, OneByte);
}

std::string Utf8ToCp1250(std::string_view text)
{
  return Convert("WINDOWS-1250", "UTF-8", text, Utf8SequenceLength);
}

}  // namespace Protocol
