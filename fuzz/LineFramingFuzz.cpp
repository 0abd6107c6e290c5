// Line framing and field splitting: whatever bytes arrive, in whatever pieces, the reader yields the
// lines a plain split at LF yields, and the fields put back together give the payload.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Fields.h"
#include "FuzzCheck.h"
#include "LineFraming.h"
#include "Scramble.h"
#include "TextCase.h"

namespace {

using Fuzz::Require;

struct TSplit {
  std::vector<std::string> Lines;
  bool TooLong = false;
};

// The framing rule stated directly: lines end at LF, one CR before it goes, at most MaxLineLength
// bytes before the LF; an unfinished tail longer than that is an error too.
TSplit ReferenceSplit(std::string_view bytes)
{
  TSplit split;
  std::size_t start = 0;
  for (;;) {
    const std::size_t lf = bytes.find('\n', start);
    if (lf == std::string_view::npos) {
      split.TooLong = bytes.size() - start > Protocol::MaxLineLength;
      return split;
    }
    std::string_view line = bytes.substr(start, lf - start);
    if (line.size() > Protocol::MaxLineLength) {
      split.TooLong = true;
      return split;
    }
    if (!line.empty() && line.back() == '\r')
      line.remove_suffix(1);
    split.Lines.emplace_back(line);
    start = lf + 1;
  }
}

// Feeds the bytes in pieces whose sizes come from `seed`, taking lines after every piece.
TSplit ReaderSplit(std::string_view bytes, std::uint8_t seed)
{
  TSplit split;
  Protocol::TLineReader reader;
  std::size_t at = 0;
  std::size_t piece = 1 + seed % 7;
  while (at < bytes.size() && !split.TooLong) {
    const std::size_t size = std::min(piece, bytes.size() - at);
    reader.Feed(bytes.substr(at, size));
    at += size;
    piece = piece * 5 % 4099 + 1;
    std::string line;
    for (;;) {
      const auto status = reader.Next(line);
      if (status == Protocol::TLineReader::TStatus::Line)
        split.Lines.push_back(line);
      else {
        split.TooLong = status == Protocol::TLineReader::TStatus::TooLong;
        break;
      }
    }
  }
  return split;
}

void CheckFields(std::string_view line)
{
  const Protocol::TLine parsed = Protocol::ParseLine(line);
  Require(parsed.Code == Protocol::AsciiUpper(line.substr(0, std::min<std::size_t>(3, line.size()))), "code");
  Require(parsed.Code.size() + parsed.Payload.size() == line.size(), "code and payload make the line");
  Require(parsed.Payload == line.substr(parsed.Code.size()), "payload");

  const auto split = Protocol::SplitAtSeparator(parsed.Payload);
  const Protocol::TFields fields = Protocol::SplitField(parsed.Payload);
  if (split) {
    Require(*split == fields, "both splits agree where there is a separator");
    Require(fields.First + std::string(Protocol::Separator) + fields.Rest == parsed.Payload, "fields make the payload");
    Require(fields.First.find(Protocol::Separator) == std::string::npos, "first field holds no separator");
  } else {
    Require(parsed.Payload.find(Protocol::Separator) == std::string::npos, "no separator found when there is one");
    Require(fields.First.empty(), "no first field without a separator");
    Require(fields.Rest == std::string_view(parsed.Payload).substr(std::min<std::size_t>(2, parsed.Payload.size())),
            "the rest without a separator starts at the third byte");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  if (size == 0)
    return 0;
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  const TSplit expected = ReferenceSplit(bytes);
  const TSplit got = ReaderSplit(bytes, data[0]);
  Require(got.TooLong == expected.TooLong, "too long");
  Require(got.Lines == expected.Lines, "lines");

  for (const auto& line : got.Lines) {
    CheckFields(line);
    // A framed line reads back as itself unless it holds an LF of its own.
    if (line.find('\n') == std::string::npos && line.size() <= Protocol::MaxLineLength - 1) {
      Protocol::TLineReader reader;
      reader.Feed(Protocol::FrameLine(line));
      std::string back;
      Require(reader.Next(back) == Protocol::TLineReader::TStatus::Line && back == line, "framed line reads back");
    }
  }
  // The cipher undoes itself with any key, line by line.
  if (!got.Lines.empty()) {
    const std::string& key = got.Lines.front();
    for (const auto& line : got.Lines) {
      const std::string scrambled = Protocol::Scramble(line, key, Protocol::TDirection::Forward);
      Require(scrambled.size() == line.size(), "scrambling keeps the length");
      Require(Protocol::Scramble(scrambled, key, Protocol::TDirection::Back) == line, "scrambling undoes itself");
    }
  }
  return 0;
}
