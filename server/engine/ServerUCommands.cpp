// In-chat administration commands ("CMD") and the server's notices.
#include "ServerU.h"

#include <algorithm>

#include "TextCase.h"

namespace ServerU {

void TServer::ExecuteCommand(const std::string& payload, int sender)
{
  struct TCommand {
    std::string_view Word;
    bool AdminOnly;
    void (TServer::*Run)(int, const std::string&);
  };
  static constexpr TCommand Commands[] = {
      {"OP", true, &TServer::CommandOp},      {"DEOP", true, &TServer::CommandDeop},
      {"BAN", true, &TServer::CommandBan},    {"DEBAN", true, &TServer::CommandDeban},
      {"KICK", true, &TServer::CommandKick},  {"KEY", true, &TServer::CommandKey},
      {"INFO", false, &TServer::CommandInfo}, {"TOPIC", false, &TServer::CommandTopic},
  };
  std::lock_guard lock(Lock);
  const std::size_t blank = payload.find(' ');
  const std::string word = Protocol::AsciiUpper(payload.substr(0, blank));
  const std::string argument = blank == std::string::npos ? std::string() : payload.substr(blank + 1);
  const auto command =
      std::find_if(std::begin(Commands), std::end(Commands), [&](const TCommand& c) { return c.Word == word; });
  if (command == std::end(Commands)) {
    Announce(TNotice::UnknownCommand, word, sender);
    return;
  }
  if (command->AdminOnly && Clients.Item(sender).Rights == 1) {
    Announce(TNotice::NoRight, word, sender);
    return;
  }
  (this->*command->Run)(sender, argument);
}

void TServer::SetRights(int sender, const std::string& argument, std::uint8_t from, std::uint8_t to, TNotice notice)
{
  const int target = Clients.IndexOfNick(argument);
  if (target == -1) {
    Announce(TNotice::UnknownNick, argument, sender);
    return;
  }
  TKlient& record = Clients.Item(target);
  if (record.Rights != from)
    return;
  record.Rights = to;
  BroadcastExcept("CHS" + record.Nick + std::to_string(to), target);
  Announce(notice, argument, -1);
}

void TServer::CommandOp(int sender, const std::string& argument)
{
  SetRights(sender, argument, 1, 0, TNotice::NowAdmin);
}

void TServer::CommandDeop(int sender, const std::string& argument)
{
  SetRights(sender, argument, 0, 1, TNotice::NoLongerAdmin);
}

void TServer::CommandBan(int sender, const std::string& argument)
{
  if (IsBanned(argument))
    return;
  BanList.push_back(argument);
  Announce(TNotice::Banned, argument + "$#@" + Clients.Item(sender).Nick, -1);
  // An address is not closed here: its client goes at its next line.
  if (const int target = Clients.IndexOfNick(argument); target != -1)
    if (const TConnectionPtr connection = Clients.Item(target).Connection)
      CloseClient(connection);
}

void TServer::CommandDeban(int sender, const std::string& argument)
{
  const auto entry = std::find_if(BanList.begin(), BanList.end(),
                                  [&](const std::string& e) { return Protocol::SameTextAnsi(e, argument); });
  if (entry == BanList.end()) {
    Announce(TNotice::UnknownNick, argument, sender);
    return;
  }
  BanList.erase(entry);
  Announce(TNotice::Unbanned, argument + "$#@" + Clients.Item(sender).Nick, -1);
}

void TServer::CommandKick(int sender, const std::string& argument)
{
  const int target = Clients.IndexOfNick(argument);
  if (target == -1) {
    Announce(TNotice::UnknownNick, argument, sender);
    return;
  }
  const auto record = Clients.Record(target);
  // The kicked user reads the notice too, before the connection closes.
  Announce(TNotice::Kicked, argument + "$#@" + Clients.Item(sender).Nick, -1);
  if (!record->Removed && record->Connection)
    CloseClient(record->Connection);
}

void TServer::CommandKey(int sender, const std::string&)
{
  Locked = !Locked;
  Announce(Locked ? TNotice::Locked : TNotice::Unlocked, Clients.Item(sender).Nick, -1);
}

void TServer::CommandInfo(int sender, const std::string& argument)
{
  if (Clients.IndexOfNick(argument) == -1) {
    Announce(TNotice::UnknownNick, argument, sender);
    return;
  }
  Announce(TNotice::Info, argument, sender);
}

void TServer::CommandTopic(int sender, const std::string& argument)
{
  Topic = "(" + argument + ")";
  Announce(TNotice::TopicSet, Clients.Item(sender).Nick + "$#@" + argument, -1);
}

void TServer::Announce(TNotice kind, const std::string& name, int target)
{
  std::lock_guard lock(Lock);
  const std::int64_t intervalMs = Config.PingInterval.count();
  TInfoFacts info;
  if (kind == TNotice::Info) {
    const TKlient& record = Clients.Item(Clients.IndexOfNick(name));
    info = {record.Nick, RightsName(record.Rights), record.PeerIP(), record.MissedPings * intervalMs / 1000};
  }
  const std::string text = NoticeText(kind, name, intervalMs * (MaxMissedPings) / 1000, info);
  SystemNotice(text, kind == TNotice::KeyChanged ? -1 : target);
}

}  // namespace ServerU
