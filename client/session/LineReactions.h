#pragma once
// The payloads of the server's lines as the session reads them: pure parsing, no I/O. Fields are
// taken at the first "$#@" each time; a payload that lacks a separator reads in the odd form
// Protocol::SplitField gives. Conversions that fail throw std::invalid_argument with the text
// "'x' is not a valid integer value".
#include <cstdint>
#include <string>
#include <string_view>

#include "ColorText.h"
#include "DateTimeText.h"
#include "Users.h"

namespace KlientU {

// "MSG": sender ":" text $#@ colour $#@ time. The sender ends at the first ":" of the payload.
struct TMessageLine {
  std::string Sender;
  std::string Text;
  Protocol::TColor Color = 0;  // black when the text does not read
  Protocol::TDateTime Time;    // now when the text does not read
};
TMessageLine ParseMessage(std::string_view payload);

// "SPT": from $#@ to $#@ text $#@ colour $#@ time.
struct TWhisperLine {
  std::string From;
  std::string To;
  std::string Text;
  Protocol::TColor Color = 0;
  Protocol::TDateTime Time;
};
TWhisperLine ParseWhisper(std::string_view payload);

// "ONL", "CHS" and each "USL" entry: a nick followed by one rights digit (the last byte).
struct TNickRights {
  std::string Nick;
  std::uint8_t Rights = 1;
  bool operator==(const TNickRights&) const = default;
};
TNickRights ParseNickRights(std::string_view payload);

// "USL": entries each ended by "$#@"; text after the last separator is ignored, and an entry whose
// nick equals `ownNick` exactly is left out.
TArrayUsers ParseUserList(std::string_view payload, std::string_view ownNick);

// "LCS": a decimal number, optionally signed.
int ParseChecksum(std::string_view payload);

// The count plus the sum of the nick lengths in bytes, as the server counts for "LCS".
int UsersChecksum(const TUsers& users);

// Whether the line, as unscrambled, carries a code the server sends on the chat connection. The
// server's unscrambled answers (the version) carry none.
bool IsServerLine(std::string_view line);

}  // namespace KlientU
