/*
 * Turns the payloads of server lines into plain values and checks; nothing here touches sockets or
 * the session. Message and whisper payloads are cut field by field with Protocol::SplitField, and
 * each nick-and-rights entry ends in a single rights digit. The user list and the checksum are
 * built from those pieces. Rights digits and checksums that fail to read throw the same
 * std::invalid_argument, made by NotAnInteger.
 */
#include "LineReactions.h"

#include <array>
#include <charconv>
#include <stdexcept>

#include "Fields.h"
#include "LineCodes.h"

namespace KlientU {
namespace {

std::invalid_argument NotAnInteger(std::string_view text)
{
  return std::invalid_argument("'" + std::string(text) + "' is not a valid integer value");
}

int ParseDigit(std::string_view text)
{
  // Exactly one byte '0' to '9' is accepted; "12" or "x" throws.
  if (text.size() != 1 || text[0] < '0' || text[0] > '9')
    throw NotAnInteger(text);
  return text[0] - '0';
}

}  // namespace

TMessageLine ParseMessage(std::string_view payload)
{
  TMessageLine message;
  const std::size_t colon = payload.find(':');
  std::string_view afterSender = payload;
  // With no colon, Sender stays empty and the whole payload is read as text, colour and time.
  if (colon != std::string_view::npos) {
    message.Sender = std::string(payload.substr(0, colon));
    afterSender = payload.substr(colon + 1);
  }
  const Protocol::TFields text = Protocol::SplitField(afterSender);
  message.Text = text.First;
  const Protocol::TFields color = Protocol::SplitField(text.Rest);
  message.Color = Protocol::ReadColor(color.First);
  message.Time = Protocol::ReadDateTime(color.Rest);
  return message;
}

TWhisperLine ParseWhisper(std::string_view payload)
{
  TWhisperLine whisper;
  const Protocol::TFields from = Protocol::SplitField(payload);
  const Protocol::TFields to = Protocol::SplitField(from.Rest);
  const Protocol::TFields text = Protocol::SplitField(to.Rest);
  const Protocol::TFields color = Protocol::SplitField(text.Rest);
  whisper.From = from.First;
  whisper.To = to.First;
  whisper.Text = text.First;
  whisper.Color = Protocol::ReadColor(color.First);
  whisper.Time = Protocol::ReadDateTime(color.Rest);
  return whisper;
}

TNickRights ParseNickRights(std::string_view payload)
{
  if (payload.empty())
    throw NotAnInteger(payload);
  // The last byte is the rights digit: "Pepa2" gives nick "Pepa" with rights 2, and "Pepa" throws
  // because 'a' is no digit.
  const int digit = ParseDigit(payload.substr(payload.size() - 1));
  return TNickRights{std::string(payload.substr(0, payload.size() - 1)), RightsFromDigit(digit)};
}

TArrayUsers ParseUserList(std::string_view payload, std::string_view ownNick)
{
  TArrayUsers users;
  for (std::size_t at = payload.find(Protocol::Separator); at != std::string_view::npos;
       at = payload.find(Protocol::Separator)) {
    const TNickRights entry = ParseNickRights(payload.substr(0, at));
    payload.remove_prefix(at + Protocol::Separator.size());
    // The entry is parsed before the own-nick check, so a malformed own entry still throws;
    // "Ann1$#@Bo0$#@" with own nick "Bo" gives just Ann with rights 1.
    if (entry.Nick != ownNick)
      users.push_back(TUser{entry.Nick, entry.Rights});
  }
  return users;
}

int ParseChecksum(std::string_view payload)
{
  std::string_view digits = payload;
  if (!digits.empty() && digits[0] == '+')
    digits.remove_prefix(1);
  int value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // std::from_chars accepts a '-' but not a '+', hence the strip; "+12" gives 12, while "", "12a"
  // and numbers beyond int throw.
  if (digits.empty() || error != std::errc() || end != digits.data() + digits.size())
    throw NotAnInteger(payload);
  return value;
}

int UsersChecksum(const TUsers& users)
{
  // Users "Ann" and "Bo" give 2 + 3 + 2 = 7.
  int sum = users.Count();
  for (const TUser& user : users.Items)
    sum += static_cast<int>(user.Nick.size());
  return sum;
}

bool IsServerLine(std::string_view line)
{
  namespace C = Protocol::Code;
  static constexpr std::array<std::string_view, 15> Codes = {
      C::Message,     C::Whisper,       C::UserList,     C::Online,     C::Offline,
      C::NickChanged, C::RightsChanged, C::NickTaken,    C::Ping,       C::Pong,
      C::Checksum,    C::Successor,     C::IncomingFile, C::PluginData, C::Shutdown};
  const std::string code = Protocol::ParseLine(line).Code;
  for (const std::string_view known : Codes)
    if (code == known)
      return true;
  return false;
}

}  // namespace KlientU
