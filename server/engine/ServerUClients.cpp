// The registry-wide operations of the engine: nicks, lists, relays and removals.
#include "ServerU.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <unistd.h>

#include "ColorText.h"
#include "DateTimeText.h"
#include "Fields.h"
#include "LineCodes.h"
#include "NickRules.h"
#include "TextCase.h"

namespace ServerU {
namespace {

std::string Now()
{
  // Timestamp carried as the last field of every relayed message and whisper line.
  return Protocol::WriteDateTime(Protocol::DateTimeNow());
}

// Caps relayed text at MaxRelayedText bytes: a 300-byte text keeps its first 250 bytes, and
// shorter text passes through unchanged.
std::string Cut(std::string text)
{
  if (text.size() > MaxRelayedText)
    text.resize(MaxRelayedText);
  return text;
}

}  // namespace

// ---- removal

void TServer::DropClient(const TClient& record)
{
  // A record already marked Removed has been dropped once; returning here keeps a second call from
  // broadcasting another Offline line or removing it again.
  if (record->Removed)
    return;
  if (record->Connection)
    Log("Disconnect:" + record->PeerIP(), 1);
  // Only named records were ever shown to the others, so only they produce an Offline line; the
  // departing record itself is left out of it.
  if (record->Named)
    BroadcastExcept(Protocol::Code::Offline + record->Nick, record.get());
  State.Clients.Remove(record);
  // Runs after the removal, so the choice is made from the registry without this record.
  ChooseSuccessor();
}

// Unlike DropClient it closes the connection itself, and it neither logs, checks Removed nor calls
// ChooseSuccessor.
void TServer::CloseClient(const TClient& record)
{
  if (record->Named)
    BroadcastExcept(Protocol::Code::Offline + record->Nick, record.get());
  if (record->Connection)
    record->Connection->Close();
  State.Clients.Remove(record);
}

// For a connection that may lack a record: with one, the Offline line and removal come along;
// without one, only the socket closes.
void TServer::CloseConnection(const TConnectionPtr& connection)
{
  if (const TClient record = State.Clients.FindConnection(connection.get()))
    CloseClient(record);
  else
    connection->Close();
}

// ---- nicks

void TServer::ChangeNick(const TClient& record, const std::string& nick)
{
  const TClient holder = State.Clients.FindNick(nick);
  // A nick held by the record itself is no clash, so a record asking for its own nick reaches the
  // equality check below and nothing happens.
  if ((holder && holder != record) || !Protocol::IsValidNick(nick)) {
    Unicast(std::string(Protocol::Code::NickTaken), record);
    return;
  }
  // A banned nick ends the record at once: its connection is closed and it is removed, with no
  // NickTaken reply and no Offline line.
  if (IsBanned(nick)) {
    if (record->Connection)
      record->Connection->Close();
    State.Clients.Remove(record);
    return;
  }
  if (nick == record->Nick)
    return;
  const std::string old = record->Nick;
  Log("Change Nick : " + old + "->" + nick, 3);
  // An announced record is already in the others' lists, so they get old and new nick; an
  // unannounced one appears to them now as Online with its rights digit, and it gets its welcome
  // and checksum.
  if (record->Announced) {
    BroadcastExcept(Protocol::Code::NickChanged + old + std::string(Protocol::Separator) + nick, record.get());
  } else {
    BroadcastExcept(Protocol::Code::Online + nick + Protocol::RightsDigit(record->Rights), record.get());
    // The welcome still carries the server-made nick: the new one is stored only afterwards.
    Notice(WelcomeText(HostAddress, State.Topic), record);
    SendChecksum(record);
  }
  record->SetNick(nick);
}

void TServer::SendUserList(const TClient& asking, bool withCode)
{
  // Each named record but the asker, as nick, rights digit and separator, so the list ends with a
  // separator; withCode puts the UserList code in front.
  std::string list = withCode ? std::string(Protocol::Code::UserList) : std::string();
  for (const TClient& record : State.Clients.Records())
    if (record != asking && record->Named)
      list += record->Nick + Protocol::RightsDigit(record->Rights) + std::string(Protocol::Separator);
  Unicast(list, asking);
}

void TServer::SendChecksum(const TClient& receiver)
{
  const auto& records = State.Clients.Records();
  // The count of the other records plus the nick lengths of the other named ones: with the
  // receiver and two named others "ann" and "bob", 2 + 3 + 3 = 8. Unnamed records count in the
  // first term only.
  std::size_t value = records.size() - 1;
  for (const TClient& record : records)
    if (record != receiver && record->Named)
      value += record->Nick.size();
  Unicast(Protocol::Code::Checksum + std::to_string(value), receiver);
}

std::string TServer::LocalAddress()
{
  char host[256] = {};
  // One byte short of the buffer, so the final zero stays and the name is terminated even when
  // cut.
  if (gethostname(host, sizeof host - 1) != 0)
    return {};
  addrinfo hints{};
  hints.ai_family = AF_INET;
  addrinfo* found = nullptr;
  // IPv4 only, and only the first result is used; any failed step gives an empty string.
  if (getaddrinfo(host, nullptr, &hints, &found) != 0 || found == nullptr)
    return {};
  char text[INET_ADDRSTRLEN] = {};
  const auto* address = reinterpret_cast<const sockaddr_in*>(found->ai_addr);
  const bool ok = inet_ntop(AF_INET, &address->sin_addr, text, sizeof text) != nullptr;
  // Freed only after inet_ntop has copied the address into the local buffer.
  freeaddrinfo(found);
  return ok ? text : std::string();
}

// ---- relays

void TServer::RelayMessage(const TClient& sender, const std::string& payload)
{
  const auto fields = Protocol::SplitAtSeparator(payload);
  // The payload is text, separator, colour; without a separator the whole payload is the text and
  // the colour is 0.
  const std::string text = Cut(fields ? fields->First : payload);
  const Protocol::TColor colour = fields ? Protocol::ReadColor(fields->Rest) : 0;
  const std::string sep(Protocol::Separator);
  Broadcast(Protocol::Code::Message + sender->Nick + ":" + text + sep + Protocol::WriteColor(colour) + sep + Now());
}

void TServer::RelayWhisper(const std::string& payload, const TClient& sender, const TClient& addressee)
{
  const Protocol::TFields fields = Protocol::SplitField(payload);
  // The payload is the addressee's nick, then text and colour as in RelayMessage; when the lookup
  // found nobody, the sender gets UnknownNick with the nick as it typed it.
  if (!addressee) {
    Announce(TNotice::UnknownNick, fields.First, sender);
    return;
  }
  const auto second = Protocol::SplitAtSeparator(fields.Rest);
  const std::string text = Cut(second ? second->First : fields.Rest);
  const std::string colour = Protocol::WriteColor(second ? Protocol::ReadColor(second->Rest) : 0);
  const std::string sep(Protocol::Separator);
  const std::string line =
      Protocol::Code::Whisper + sender->Nick + sep + addressee->Nick + sep + text + sep + colour + sep + Now();
  // The same line goes to both, so the sender sees its own whisper echoed back.
  Unicast(line, addressee);
  Unicast(line, sender);
}

void TServer::RelayPluginData(const std::string& payload, const TClient& sender)
{
  // The first field names the addressee; the rest is passed on untouched after the sender's nick.
  const Protocol::TFields fields = Protocol::SplitField(payload);
  // Data for a plug-in nobody runs under that nick goes nowhere; the sender is not disturbed.
  if (const TClient addressee = State.Clients.FindNick(fields.First))
    Unicast(Protocol::Code::PluginData + sender->Nick + std::string(Protocol::Separator) + fields.Rest, addressee);
}

}  // namespace ServerU
