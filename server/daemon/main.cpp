// chat-server: the chat server without a desktop. It hosts the server through the library's
// exports, as the chat program does, takes console commands on standard input and prints the
// console on standard output.
#include <QCoreApplication>

#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

#include "CodePage.h"
#include "CommandReader.h"
#include "ConsolePrinter.h"
#include "ServerExports.h"
#include "SignalWatcher.h"

namespace {

// Printed on standard output by --help or -h.
constexpr const char* Usage = R"(Usage: chat-server [--quiet] [--help]

Runs the LAN chat server in the foreground, without a desktop. Clients find it by
broadcast and connect to it as to a server hosted by the chat program.

Console commands are read from standard input, one per line (the word in any case):
  SYSMSG text          message from System to everybody
  KLIENTS              list the connections: nick, address, "-------"
  OP nick, DEOP nick   give or take administrator rights (no notice to the lists)
  KICK nick            tell everybody and close that user's connection
  BAN text, DEBAN text add a nick or an address to the ban list, or take it off
  BANLIST              show the ban list
  KEY                  lock the server (it stops answering searches) or unlock it
  SETTOPIC text        set the server's topic
  CRYPTPASS key        scramble lines with a new key (empty: none); users set it too
  RENAME old new       change a user's nick
  DELETE nick          forget a user's record without notice
  PING                 run the keep-alive round now
  GETPORT, SETPORT n   show the TCP port, or move the server to port n
  BROADCAST n          send this machine's address as a datagram to UDP port n
Every console line goes to standard output, coloured by kind on a terminal:
red lines read, blue connects, green lines sent, default nick changes, navy status.
End of input leaves the server running; SIGINT or SIGTERM shuts it down (users get "SDW").

Options:
  --quiet   print only the errors of commands, not the console
  --help    this text

Environment:
  CHAT_TCP_PORT            TCP port of the chat (default 2000)
  CHAT_SERVER_UDP_PORT     UDP port the server answers searches on (default 2001)
  CHAT_CLIENT_UDP_PORT     UDP port searching clients listen on (default 2002)
  CHAT_BROADCAST_ADDRESS   where datagrams are broadcast (default 255.255.255.255)
)";

// F_GETFD fails when descriptor 0 is not open, for example when the program was started with
// standard input closed.
bool StandardInputOpen()
{
  return ::fcntl(STDIN_FILENO, F_GETFD) != -1;
}

}  // namespace

// Exits 0 after help, 2 on an unknown option and 1 when the server cannot start. Otherwise it
// returns the event loop's status after shutdown.
int main(int argc, char** argv)
{
  bool quiet = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::fputs(Usage, stdout);
      return 0;
    }
    if (std::strcmp(argv[i], "--quiet") == 0 || std::strcmp(argv[i], "-q") == 0) {
      quiet = true;
      continue;
    }
    std::fprintf(stderr, "chat-server: unknown option %s (see --help)\n", argv[i]);
    return 2;
  }
  // A reader of our output that goes away must not take the server with it.
  std::signal(SIGPIPE, SIG_IGN);
  // Built only after the options are checked, so help and option errors need no application
  // object.
  QCoreApplication application(argc, argv);

  // TServerText frees the message the library allocates.
  TServerText error;
  if (!CreateServer(&error)) {
    std::fprintf(stderr, "chat-server: cannot start the server: %s\n", Protocol::Cp1250ToUtf8(error.c_str()).c_str());
    return 1;
  }
  // Colour codes are written only when standard output is a terminal, so a pipe or file gets plain
  // lines.
  ServerDaemon::TConsolePrinter printer(stdout, ::isatty(STDOUT_FILENO) == 1);
  if (!quiet) {
    // Without InitCommandLine the printer receives no console events, which is what --quiet relies
    // on.
    InitCommandLine(&printer);
    // Tells the operator (and a script) which port the server listens on.
    Command("GETPORT", nullptr);
  }
  // Input lines arrive as UTF-8 and go to the engine in Windows-1250. On failure, Drain first
  // prints the console lines waiting in the queue so the error comes after them; the error is
  // printed as kind 0, red.
  const auto execute = [&printer](const std::string& line) {
    TServerText failure;
    if (Command(Protocol::Utf8ToCp1250(line).c_str(), &failure))
      return;
    printer.Drain();
    printer.Print(Protocol::Utf8ToCp1250("Chyba: ") + failure.c_str(), 0);
  };
  // Without an open standard input there is no reader, and only a signal stops the server.
  std::unique_ptr<ServerDaemon::TCommandReader> reader;
  if (StandardInputOpen())
    reader = std::make_unique<ServerDaemon::TCommandReader>(STDIN_FILENO, execute);
  // A signal only ends the event loop; the shutdown steps below run afterwards.
  ServerDaemon::TSignalWatcher stopSignals([](int) { QCoreApplication::quit(); });

  const int status = application.exec();
  // The console is detached before the server is destroyed, so the printer, a local that goes away
  // on return, is told nothing more.
  CloseCommandLine();
  DestroyServer();
  return status;
}
