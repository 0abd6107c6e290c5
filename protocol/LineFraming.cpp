/*
 * Buffers incoming bytes and hands out LF-terminated lines, remembering how far it has already
 * searched so a long partial line is not rescanned on each Feed; FrameLine adds CR LF for sending.
 */
#include "LineFraming.h"

namespace Protocol {

void TLineReader::Feed(std::string_view bytes)
{
  // Drop what was consumed before it grows: keeps the buffer at most one line plus one read.
  if (Start > 0 && Start >= Buffer.size() / 2) {
    Buffer.erase(0, Start);
    Start = 0;
  }
  Buffer.append(bytes);
}

TLineReader::TStatus TLineReader::Next(std::string& line)
{
  const std::size_t from = Start + Scanned;
  const std::size_t lf = Buffer.find('\n', from);
  if (lf == std::string::npos) {
    // Remembers the searched span so the next call resumes at the new bytes; once more than
    // MaxLineLength bytes hold no LF, the line can only be too long.
    Scanned = Buffer.size() - Start;
    return Scanned > MaxLineLength ? TStatus::TooLong : TStatus::NeedMore;
  }
  std::size_t length = lf - Start;
  if (length > MaxLineLength)
    return TStatus::TooLong;
  // Only one CR is stripped, so "ab\r\r\n" yields "ab\r".
  if (length > 0 && Buffer[lf - 1] == '\r')
    --length;
  line.assign(Buffer, Start, length);
  Start = lf + 1;
  Scanned = 0;
  return TStatus::Line;
}

std::string TLineReader::TakeRest()
{
  std::string rest = Buffer.substr(Start);
  Buffer.clear();
  Start = 0;
  Scanned = 0;
  return rest;
}

std::string FrameLine(std::string_view line)
{
  std::string framed;
  framed.reserve(line.size() + 2);
  framed.append(line);
  framed.append("\r\n");
  return framed;
}

}  // namespace Protocol
