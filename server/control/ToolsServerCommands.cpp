// The console interpreter. Commands run the engine's operations with the host as the one who acts:
// no rights are checked, and the users see "System" as the actor.
#include <algorithm>
#include <iterator>

#include "CodePage.h"
#include "TextCase.h"
#include "ToolsServer.h"

namespace ServerControl {

using ServerU::TOutcome;

// One row of the command table: the upper-case word and the member function it runs.
struct TToolsServer::TCommandRow {
  const char* Word;
  void (TToolsServer::*Run)(const TConsoleCommand&);
};

void TToolsServer::Execute(const std::string& commandLine)
{
  // Matched by exact equality against the upper-cased word, so "ban" runs BAN but "BANS" runs
  // nothing; the words are distinct, so row order does not matter.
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
    // Unknown words are logged as kind 0 with the line as split, so "foo" logs "Fail command (foo
    // )".
    Log("Fail command (" + command.Line + ")", 0);
    return;
  }
  (this->*row->Run)(command);
}

// Only UnknownNick produces output; other outcomes stay silent here, and callers log success
// themselves.
void TToolsServer::ReportOutcome(TOutcome outcome, const std::string& nick)
{
  if (outcome == TOutcome::UnknownNick)
    Report(2, nick);
}

void TToolsServer::CommandBroadcast(const TConsoleCommand& command)
{
  // Port 0 is refused as a datagram target, unlike SETPORT, which allows it.
  const int port = ReadConsolePort(command.Argument, 1);
  Server->BroadcastDatagram(ServerU::TServer::LocalAddress(), static_cast<std::uint16_t>(port));
  // The argument is echoed as typed, so "+80" stays "+80".
  Report(0, command.Argument);
}

void TToolsServer::CommandSysmsg(const TConsoleCommand& command)
{
  // The notice goes out first and is then echoed with its blanks intact.
  Server->SystemNotice(command.Argument);
  Report(3, command.Argument);
}

void TToolsServer::CommandRename(const TConsoleCommand& command)
{
  const auto [oldNick, newNick] = SplitRenameArgument(command.Argument);
  const TOutcome outcome = Server->Rename(oldNick, newNick);
  // An unknown old nick is reported under the old name, and only a Done outcome logs the rename
  // line.
  ReportOutcome(outcome, oldNick);
  if (outcome == TOutcome::Done)
    Log("Klient " + oldNick + " rename to " + newNick, 3);
}

void TToolsServer::CommandSetPort(const TConsoleCommand& command)
{
  // The lower bound here is 0, so "SETPORT 0" passes the range check; a throw from either call
  // skips the report.
  Server->SetPort(ReadConsolePort(command.Argument, 0));
  Report(1, command.Argument);
}

void TToolsServer::CommandGetPort(const TConsoleCommand&)
{
  Report(1, std::to_string(Server->GetPort()));
}

void TToolsServer::CommandOp(const TConsoleCommand& command)
{
  // The whole argument, blanks included, is taken as the nick.
  ReportOutcome(Server->SetRights(command.Argument, Protocol::TRights::Admin), command.Argument);
}

void TToolsServer::CommandDeop(const TConsoleCommand& command)
{
  ReportOutcome(Server->SetRights(command.Argument, Protocol::TRights::User), command.Argument);
}

void TToolsServer::CommandKlients(const TConsoleCommand&)
{
  // A count line comes first, then three kind-4 lines per client: nick, address ("Fail Thread"
  // when it is unknown) and a dash line.
  const std::vector<ServerU::TClientFacts> clients = Server->ClientList();
  Log(Protocol::Utf8ToCp1250("Počet klientů : ") + std::to_string(clients.size()), 4);
  for (const ServerU::TClientFacts& client : clients) {
    Log(client.Nick, 4);
    // The console has always spelt it with a capital T, unlike the engine's own text.
    Log(client.Ip == ServerU::TConnection::UnknownPeer ? std::string("Fail Thread") : client.Ip, 4);
    Log("-------", 4);
  }
}

void TToolsServer::CommandBanList(const TConsoleCommand&)
{
  const std::vector<std::string> entries = Server->BanList();
  // The count line comes first, then one kind-4 line for each ban entry.
  Log("Ban seznam : " + std::to_string(entries.size()), 4);
  for (const std::string& entry : entries)
    Log(entry, 4);
}

void TToolsServer::CommandBan(const TConsoleCommand& command)
{
  // BAN logs nothing on the console, whatever the engine does with the argument.
  Server->Ban(command.Argument);
}

void TToolsServer::CommandDeban(const TConsoleCommand& command)
{
  ReportOutcome(Server->Unban(command.Argument), command.Argument);
}

void TToolsServer::CommandKick(const TConsoleCommand& command)
{
  ReportOutcome(Server->Kick(command.Argument), command.Argument);
}

void TToolsServer::CommandPing(const TConsoleCommand&)
{
  Server->PingAll();
}

void TToolsServer::CommandSetTopic(const TConsoleCommand& command)
{
  Server->SetTopic(command.Argument);
}

void TToolsServer::CommandDelete(const TConsoleCommand& command)
{
  ReportOutcome(Server->Delete(command.Argument), command.Argument);
}

void TToolsServer::CommandKey(const TConsoleCommand&)
{
  // KEY ignores its argument and toggles the engine's lock on each call.
  Server->ToggleLock();
}

void TToolsServer::CommandCryptPass(const TConsoleCommand& command)
{
  Server->SetKey(command.Argument);
  Report(4, std::string());
}

}  // namespace ServerControl
