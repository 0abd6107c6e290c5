#pragma once
// Line framing of the chat connection: lines end at LF, one CR before the LF is dropped.
#include <cstddef>
#include <string>
#include <string_view>

namespace Protocol {

// Most bytes a line may hold before its LF (a CR directly before the LF counts too).
inline constexpr std::size_t MaxLineLength = 16384;

// Splits a byte stream that arrives in arbitrary pieces into lines. Bytes after the last line
// taken stay buffered untouched, so a caller can switch to raw bytes (a file following its
// announcing line) with TakeRest().
class TLineReader {
public:
  enum class TStatus { Line, NeedMore, TooLong };

  void Feed(std::string_view bytes);

  // Line: `line` holds the next line without its terminator. NeedMore: no complete line is
  // buffered. TooLong: the buffered line passed MaxLineLength; the stream is unusable from here.
  TStatus Next(std::string& line);

  // Hands over every buffered byte not yet returned as a line and empties the buffer.
  std::string TakeRest();

  std::size_t Buffered() const { return Buffer.size() - Start; }

private:
  std::string Buffer;
  std::size_t Start = 0;    // first byte not yet returned
  std::size_t Scanned = 0;  // bytes from Start already known to hold no LF
};

// The bytes a writer puts on the wire for one line: the line and CR LF.
std::string FrameLine(std::string_view line);

}  // namespace Protocol
