// The registry-wide operations of the engine: nicks, lists, relays and removals.
#include "ServerU.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <unistd.h>

#include "ColorText.h"
#include "DateTimeText.h"
#include "Fields.h"
#include "TextCase.h"

namespace ServerU {
namespace {

std::string Now()
{
  return Protocol::WriteDateTime(Protocol::DateTimeNow());
}

std::string Cut(std::string text)
{
  if (text.size() > MaxRelayedText)
    text.resize(MaxRelayedText);
  return text;
}

}  // namespace

// ---- removal

void TServer::DropClient(int index)
{
  std::lock_guard lock(Lock);
  const auto record = Clients.Record(index);
  if (record->Connection)
    Log("Disconnect:" + record->PeerIP(), 1);
  if (record->Named)
    BroadcastExcept("OFL" + record->Nick, index);
  // The broadcast may have removed others (failed writes) and moved this record.
  if (const int now = Clients.IndexOf(record.get()); now != -1)
    Clients.Delete(now);
  ChooseSuccessor();
}

void TServer::CloseClient(const TConnectionPtr& connection)
{
  std::lock_guard lock(Lock);
  const int index = Clients.IndexOfConnection(connection.get());
  if (index == -1) {
    connection->Close();
    return;
  }
  const auto record = Clients.Record(index);
  if (record->Named)
    BroadcastExcept("OFL" + record->Nick, index);
  connection->Close();
  if (const int now = Clients.IndexOf(record.get()); now != -1)
    Clients.Delete(now);
}

// ---- nicks

bool TServer::IsValidNick(std::string_view nick)
{
  return !nick.empty() && nick != " " && nick.find(Protocol::Separator) == std::string_view::npos &&
         Protocol::AsciiUpper(nick) != "SYSTEM" && nick.find(':') == std::string_view::npos && nick.size() != 1 &&
         nick.find(' ') == std::string_view::npos && Protocol::AsciiUpper(nick) != "ALL" && nick.size() <= 20;
}

void TServer::ChangeNick(int index, const std::string& nick)
{
  std::lock_guard lock(Lock);
  const auto record = Clients.Record(index);
  const int holder = Clients.IndexOfNick(nick);
  if ((holder != -1 && holder != index) || !IsValidNick(nick)) {
    Unicast("DPN", index);
    return;
  }
  if (IsBanned(nick)) {
    if (record->Connection)
      record->Connection->Close();
    Clients.Delete(index);
    return;
  }
  if (nick == record->Nick)
    return;
  const std::string old = record->Nick;
  Log("Change Nick : " + old + "->" + nick, 3);
  if (record->Announced) {
    BroadcastExcept("CHN" + old + "$#@" + nick, index);
  } else {
    BroadcastExcept("ONL" + nick + std::to_string(RightsDigit(record->Rights)), index);
    // The welcome still carries the server-made nick: the new one is stored only afterwards.
    if (const int now = Clients.IndexOf(record.get()); now != -1)
      SystemNotice(WelcomeText(HostAddress, Topic), now);
    if (const int now = Clients.IndexOf(record.get()); now != -1)
      SendChecksum(now);
  }
  record->SetNick(nick);
}

void TServer::SendUserList(int index, bool withCode)
{
  std::lock_guard lock(Lock);
  const TKlient& asking = Clients.Item(index);
  std::string list = withCode ? "USL" : "";
  for (const auto& record : Clients.Snapshot())
    if (record.get() != &asking && record->Named)
      list += record->Nick + std::to_string(RightsDigit(record->Rights)) + std::string(Protocol::Separator);
  Unicast(list, index);
}

void TServer::SendChecksum(int index)
{
  std::lock_guard lock(Lock);
  const TKlient& receiver = Clients.Item(index);
  std::size_t value = static_cast<std::size_t>(Clients.Count()) - 1;
  for (const auto& record : Clients.Snapshot())
    if (record.get() != &receiver && record->Named)
      value += record->Nick.size();
  Unicast("LCS" + std::to_string(value), index);
}

std::string TServer::LocalAddress()
{
  char host[256] = {};
  if (gethostname(host, sizeof host - 1) != 0)
    return {};
  addrinfo hints{};
  hints.ai_family = AF_INET;
  addrinfo* found = nullptr;
  if (getaddrinfo(host, nullptr, &hints, &found) != 0 || found == nullptr)
    return {};
  char text[INET_ADDRSTRLEN] = {};
  const auto* address = reinterpret_cast<const sockaddr_in*>(found->ai_addr);
  const bool ok = inet_ntop(AF_INET, &address->sin_addr, text, sizeof text) != nullptr;
  freeaddrinfo(found);
  return ok ? text : std::string();
}

// ---- relays

void TServer::RelayMessage(int sender, const std::string& payload)
{
  std::lock_guard lock(Lock);
  const auto fields = Protocol::SplitAtSeparator(payload);
  const std::string text = Cut(fields ? fields->First : payload);
  const Protocol::TColor colour = fields ? Protocol::ReadColor(fields->Rest) : 0;
  Broadcast("MSG" + Clients.Item(sender).Nick + ":" + text + "$#@" + Protocol::WriteColor(colour) + "$#@" + Now());
}

void TServer::RelayWhisper(const std::string& payload, int sender, int addressee)
{
  std::lock_guard lock(Lock);
  const Protocol::TFields fields = Protocol::SplitField(payload);
  if (addressee == -1) {
    Announce(TNotice::UnknownNick, fields.First, sender);
    return;
  }
  const auto second = Protocol::SplitAtSeparator(fields.Rest);
  const std::string text = Cut(second ? second->First : fields.Rest);
  const std::string colour = Protocol::WriteColor(second ? Protocol::ReadColor(second->Rest) : 0);
  const auto from = Clients.Record(sender);
  const auto to = Clients.Record(addressee);
  const auto line = [&] {
    return "SPT" + from->Nick + "$#@" + to->Nick + "$#@" + text + "$#@" + colour + "$#@" + Now();
  };
  Unicast(line(), addressee);
  // A failed write to the addressee may have moved the sender's record.
  if (const int now = Clients.IndexOf(from.get()); now != -1)
    Unicast(line(), now);
}

void TServer::RelayPluginData(const std::string& payload, int sender)
{
  std::lock_guard lock(Lock);
  const Protocol::TFields fields = Protocol::SplitField(payload);
  const int addressee = Clients.IndexOfNick(fields.First);
  // Data for a plug-in nobody runs under that nick goes nowhere; the sender is not disturbed.
  if (addressee == -1)
    return;
  Unicast("CBE" + Clients.Item(sender).Nick + "$#@" + fields.Rest, addressee);
}

}  // namespace ServerU
