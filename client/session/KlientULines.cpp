// The session's reaction to each line from the server, and the lines it sends for its user.
#include <QRandomGenerator>

#include "ColorText.h"
#include "Fields.h"
#include "LineCodes.h"
#include "KlientU.h"
#include "LineReactions.h"

namespace KlientU {

namespace Code = Protocol::Code;

// The code picked out by Protocol::ParseLine selects a handler from the table, which gets only the
// payload; a code not in the table is ignored.
void TKlient::HandleLine(const std::string& line)
{
  using THandler = void (TKlient::*)(const std::string&);
  struct TRow {
    std::string_view Code;
    THandler Handler;
  };
  static constexpr TRow Rows[] = {
      {Code::Message, &TKlient::OnMessageLine},
      {Code::Whisper, &TKlient::OnWhisperLine},
      {Code::NickChanged, &TKlient::OnNickChangeLine},
      {Code::Offline, &TKlient::OnLeftLine},
      {Code::Online, &TKlient::OnJoinedLine},
      {Code::NickTaken, &TKlient::OnNickRefusedLine},
      {Code::Ping, &TKlient::OnPingLine},
      {Code::Pong, &TKlient::OnPongLine},
      {Code::IncomingFile, &TKlient::OnFileLine},
      {Code::Shutdown, &TKlient::OnShutdownLine},
      {Code::Successor, &TKlient::OnSuccessorLine},
      {Code::RightsChanged, &TKlient::OnRightsLine},
      {Code::Checksum, &TKlient::OnChecksumLine},
      {Code::PluginData, &TKlient::OnPluginLine},
  };
  // Too short to hold a three-character code such as "MSG".
  if (line.size() < 3)
    return;
  const Protocol::TLine parsed = Protocol::ParseLine(line);
  for (const TRow& row : Rows)
    if (row.Code == parsed.Code) {
      (this->*row.Handler)(parsed.Payload);
      return;
    }
}

void TKlient::OnMessageLine(const std::string& payload)
{
  const TMessageLine message = ParseMessage(payload);
  int sender = Users.IndexOf(message.Sender);
  // The own message comes back from the own nick with the text sent last: no refresh for it.
  if (sender == NotListed && message.Text != LastText) {
    RefreshUsers();
    sender = Users.IndexOf(message.Sender);
  }
  // "SYSTEM" gives -3, not NotListed, so server messages never trigger a refresh; a sender still
  // unknown after one is raised as -1.
  Raise(OnMessage, sender, Everybody, message.Text, message.Color, message.Time);
}

void TKlient::OnWhisperLine(const std::string& payload)
{
  const TWhisperLine whisper = ParseWhisper(payload);
  Raise(OnMessage, Users.IndexOf(whisper.From), Users.IndexOf(whisper.To), whisper.Text, whisper.Color, whisper.Time);
}

void TKlient::OnNickChangeLine(const std::string& payload)
{
  const Protocol::TFields nicks = Protocol::SplitField(payload);
  const int index = Users.IndexOf(nicks.First);
  // An unknown old nick means the list is out of step, so the list is fetched anew and no event is
  // raised.
  if (index == NotListed) {
    RefreshUsers();
    return;
  }
  Users.Item(index).Nick = nicks.Rest;
  Raise(OnUserEvent, index, TUserEventKind::NickChanged);
}

void TKlient::OnLeftLine(const std::string& payload)
{
  const int index = Users.IndexOf(payload);
  if (index == NotListed)
    return;
  Users.Item(index);  // "SYSTEM" is no entry: fails before any event
  // Raised while the entry still exists, so handlers can read its nick; the delete then shifts
  // every later index down by one.
  Raise(OnUserEvent, index, TUserEventKind::Left);
  Users.Delete(index);
}

void TKlient::OnJoinedLine(const std::string& payload)
{
  const TNickRights user = ParseNickRights(payload);
  const int index = Users.Add(TUser{user.Nick, user.Rights});
  Raise(OnUserEvent, index, TUserEventKind::Joined);
}

void TKlient::OnNickRefusedLine(const std::string&)
{
  std::string nick;
  // Without a handler, one random decimal digit is appended to the current nick, so "Pepa" becomes
  // "Pepa0" to "Pepa9"; SetNick stores it, so a second refusal may give "Pepa37".
  if (OnNickRequired)
    OnNickRequired(*this, nick);
  else
    nick = Nick + static_cast<char>('0' + QRandomGenerator::global()->bounded(10));
  SetNick(nick);
}

void TKlient::OnPingLine(const std::string&)
{
  SendLine(Code::Pong);
}

void TKlient::OnPongLine(const std::string&)
{
  // Any answer before the next ping step counts: a busy server or a file ahead of it is no loss.
  if (PingOutstanding) {
    // A pong with no ping outstanding changes nothing; one that answers a ping resets the count of
    // missed pongs.
    PingOutstanding = false;
    MissedPongs = 0;
  }
}

void TKlient::OnFileLine(const std::string& payload)
{
  ReceiveFile(payload);
}

void TKlient::OnShutdownLine(const std::string&)
{
  // The old connection is closed first; a client marked by the successor line reconnects to its
  // own machine on the configured chat port, and any other client searches for a server.
  Disconnect();
  if (Successor) {
    Raise(OnServerLost);
    Connect("127.0.0.1", Config.TcpPort);
  } else {
    SearchAndConnect();
  }
}

void TKlient::OnSuccessorLine(const std::string&)
{
  Successor = true;
}

void TKlient::OnRightsLine(const std::string& payload)
{
  const TNickRights user = ParseNickRights(payload);
  const int index = Users.IndexOf(user.Nick);
  // A nick not in the list makes Item throw std::out_of_range, so no event is raised for it.
  Users.Item(index).Rights = user.Rights;
  Raise(OnUserEvent, index, TUserEventKind::RightsChanged);
}

void TKlient::OnChecksumLine(const std::string& payload)
{
  // Any mismatch with the locally computed sum fetches the whole list again.
  if (ParseChecksum(payload) != UsersChecksum())
    RefreshUsers();
}

void TKlient::OnPluginLine(const std::string& payload)
{
  const Protocol::TFields fields = Protocol::SplitField(payload);
  const int sender = Users.IndexOf(fields.First);
  if (OnPluginData)
    OnPluginData(*this, sender, fields.Rest);
  else if (fields.Rest != "OFF")  // two clients without plug-ins would answer each other for ever
    SendPluginData("OFF", sender);
}

void TKlient::SetNick(const std::string& nick)
{
  Nick = nick;
  SendLine(Code::SetNick + nick);
}

void TKlient::SendMessage(const std::string& text, int recipient)
{
  // Recorded even when empty, so OnMessageLine compares against the last call's text; empty text
  // is then not sent.
  LastText = text;
  if (text.empty())
    return;
  const std::string color = Protocol::WriteColor(Color);
  const std::string sep(Protocol::Separator);
  // -1 sends to everybody; a list index whispers to that entry's nick, and any other value makes
  // Item throw before anything is sent.
  if (recipient == NotListed)
    SendLine(Code::Message + text + sep + color);
  else
    SendLine(Code::Whisper + Users.Item(recipient).Nick + sep + text + sep + color);
}

void TKlient::SendCommand(const std::string& text)
{
  SendLine(Code::Command + text);
}

void TKlient::SendPluginData(const std::string& data, int recipient)
{
  SendLine(Code::PluginData + Users.Item(recipient).Nick + std::string(Protocol::Separator) + data);
}

}  // namespace KlientU
