// The console interpreter. Commands act on the engine directly, check no rights and name the
// operator "System" in what the users see.
#include <algorithm>
#include <iterator>

#include "CodePage.h"
#include "TextCase.h"
#include "ToolsServer.h"

namespace ServerControl {

using ServerU::TNotice;

namespace {
const std::string System = "System";
const std::string Separator = "$#@";
}  // namespace

struct TToolsServer::TCommandRow {
  const char* Word;
  void (TToolsServer::*Run)(const TConsoleCommand&);
};

void TToolsServer::Execute(const std::string& commandLine)
{
  static constexpr TCommandRow Commands[] = {
      {"BROADCAST", &TToolsServer::CommandBroadcast}, {"SYSMSG", &TToolsServer::CommandSysmsg},
      {"RENAME", &TToolsServer::CommandRename},       {"SETPORT", &TToolsServer::CommandSetPort},
      {"GETPORT", &TToolsServer::CommandGetPort},     {"OP", &TToolsServer::CommandOp},
      {"DEOP", &TToolsServer::CommandDeop},           {"KLIENTS", &TToolsServer::CommandKlients},
      {"BANLIST", &TToolsServer::CommandBanList},     {"BAN", &TToolsServer::CommandBan},
      {"DEBAN", &TToolsServer::CommandDeban},         {"KICK", &TToolsServer::CommandKick},
      {"PING", &TToolsServer::CommandPing},           {"SETTOPIC", &TToolsServer::CommandSetTopic},
      {"DELETE", &TToolsServer::CommandDelete},       {"KEY", &TToolsServer::CommandKey},
      {"CRYPTPASS", &TToolsServer::CommandCryptPass},
  };
  const TConsoleCommand command = SplitConsoleCommand(commandLine);
  const auto row = std::find_if(std::begin(Commands), std::end(Commands),
                                [&](const TCommandRow& r) { return command.Word == r.Word; });
  if (row == std::end(Commands)) {
    Log("Fail command (" + command.Line + ")", 0);
    return;
  }
  (this->*row->Run)(command);
}

int TToolsServer::FindNick(const std::string& nick)
{
  const int index = Server->Clients.IndexOfNick(nick);
  if (index == -1)
    Report(2, nick);
  return index;
}

void TToolsServer::CommandBroadcast(const TConsoleCommand& command)
{
  const int port = ReadConsolePort(command.Argument, 1);
  Server->BroadcastDatagram(ServerU::TServer::LocalAddress(), static_cast<std::uint16_t>(port));
  Report(0, command.Argument);
}

void TToolsServer::CommandSysmsg(const TConsoleCommand& command)
{
  Server->SystemNotice(command.Argument, -1);
  Report(3, command.Argument);
}

void TToolsServer::CommandRename(const TConsoleCommand& command)
{
  const auto [oldNick, newNick] = SplitRenameArgument(command.Argument);
  std::lock_guard lock(Server->EngineLock());
  const int index = FindNick(oldNick);
  if (index == -1)
    return;
  Server->ChangeNick(index, newNick);
  Log("Klient " + oldNick + " rename to " + newNick, 3);
}

void TToolsServer::CommandSetPort(const TConsoleCommand& command)
{
  // The engine moves its listener on its own thread and must not find this one holding its lock.
  Server->SetPort(ReadConsolePort(command.Argument, 0));
  Report(1, command.Argument);
}

void TToolsServer::CommandGetPort(const TConsoleCommand&)
{
  Report(1, std::to_string(Server->GetPort()));
}

void TToolsServer::SetRights(const std::string& nick, std::uint8_t rights, const char* noticeTail)
{
  std::lock_guard lock(Server->EngineLock());
  const int index = FindNick(nick);
  if (index == -1)
    return;
  ServerU::TKlient& record = Server->Clients.Item(index);
  record.Rights = rights;
  Server->SystemNotice(Protocol::Utf8ToCp1250("Uživatel ") + record.Nick + Protocol::Utf8ToCp1250(noticeTail), -1);
}

void TToolsServer::CommandOp(const TConsoleCommand& command)
{
  SetRights(command.Argument, 0, " je nyní admin");
}

void TToolsServer::CommandDeop(const TConsoleCommand& command)
{
  SetRights(command.Argument, 1, " už není admin");
}

void TToolsServer::CommandKlients(const TConsoleCommand&)
{
  std::lock_guard lock(Server->EngineLock());
  Log(Protocol::Utf8ToCp1250("Počet klientů : ") + std::to_string(Server->Clients.Count()), 4);
  for (int i = 0; i < Server->Clients.Count(); ++i) {
    const ServerU::TKlient& record = Server->Clients.Item(i);
    Log(record.Nick, 4);
    Log(record.Connection ? record.Connection->PeerIP() : std::string("Fail Thread"), 4);
    Log("-------", 4);
  }
}

void TToolsServer::CommandBanList(const TConsoleCommand&)
{
  std::lock_guard lock(Server->EngineLock());
  Log("Ban seznam : " + std::to_string(Server->BanList.size()), 4);
  for (const std::string& entry : Server->BanList)
    Log(entry, 4);
}

void TToolsServer::CommandBan(const TConsoleCommand& command)
{
  std::lock_guard lock(Server->EngineLock());
  if (Server->IsBanned(command.Argument))
    return;
  Server->BanList.push_back(command.Argument);
  Server->Announce(TNotice::Banned, command.Argument + Separator + System, -1);
  if (const int index = Server->Clients.IndexOfNick(command.Argument); index != -1)
    if (const ServerU::TConnectionPtr connection = Server->Clients.Item(index).Connection)
      Server->CloseClient(connection);
}

void TToolsServer::CommandDeban(const TConsoleCommand& command)
{
  std::lock_guard lock(Server->EngineLock());
  auto& banList = Server->BanList;
  const auto entry = std::find_if(banList.begin(), banList.end(),
                                  [&](const std::string& e) { return Protocol::SameTextAnsi(e, command.Argument); });
  if (entry == banList.end()) {
    Report(2, command.Argument);
    return;
  }
  banList.erase(entry);
  Server->Announce(TNotice::Unbanned, command.Argument + Separator + System, -1);
}

void TToolsServer::CommandKick(const TConsoleCommand& command)
{
  std::lock_guard lock(Server->EngineLock());
  const int index = FindNick(command.Argument);
  if (index == -1)
    return;
  // The notice may cost a record its connection (a failed write), so the connection is taken first.
  const ServerU::TConnectionPtr connection = Server->Clients.Item(index).Connection;
  Server->Announce(TNotice::Kicked, command.Argument + Separator + System, -1);
  if (connection)
    Server->CloseClient(connection);
}

void TToolsServer::CommandPing(const TConsoleCommand&)
{
  Server->PingAll();
}

void TToolsServer::CommandSetTopic(const TConsoleCommand& command)
{
  std::lock_guard lock(Server->EngineLock());
  Server->Topic = "(" + command.Argument + ")";
  Server->Announce(TNotice::TopicSet, System + Separator + command.Argument, -1);
}

void TToolsServer::CommandDelete(const TConsoleCommand& command)
{
  std::lock_guard lock(Server->EngineLock());
  const int index = FindNick(command.Argument);
  if (index != -1)
    Server->Clients.Delete(index);
}

void TToolsServer::CommandKey(const TConsoleCommand&)
{
  std::lock_guard lock(Server->EngineLock());
  Server->Locked = !Server->Locked;
  Server->Announce(Server->Locked ? TNotice::Locked : TNotice::Unlocked, System, -1);
}

void TToolsServer::CommandCryptPass(const TConsoleCommand& command)
{
  Server->SetKey(command.Argument);
  Report(4, std::string());
}

}  // namespace ServerControl
