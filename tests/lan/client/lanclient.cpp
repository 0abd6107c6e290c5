// lan-client: one chat session without a window, for tests on simulated LAN hosts. It does at
// start what the chat program does (search, and host a server when none answers and it may host),
// then takes actions from standard input and prints every event it sees on standard output, one
// line each, so a test can read what each host saw.
//
//   lan-client --nick NICK [--host] [--connect ADDRESS]
//     --host     may host: says so to the server ("RCS" -1), hosts a server through the server
//                library when the search finds none and when the server names it successor and
//                shuts down
//     --connect  connects to ADDRESS instead of searching
// Actions: say TEXT | whisper NICK TEXT | file NICK PATH | servers | users | quit
// Events:  SEARCH ms ADDRESS|none, HOSTING, CONNECTED ADDRESS, STATUS text, MESSAGE from to text,
//          USERS nick,nick,..., JOINED/LEFT nick, SUCCESSOR, SERVER-LOST, FILE name path,
//          SENT-FILE name, SERVERS address..., ERROR text
#include <QCoreApplication>
#include <QTimer>

#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>

#include "CodePage.h"
#include "CommandReader.h"
#include "KlientU.h"
#include "ServerExports.h"
#include "SignalWatcher.h"

namespace {

using KlientU::TKlient;

void Say(const std::string& line)
{
  const std::string text = Protocol::Cp1250ToUtf8(line) + "\n";
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

std::string NickOf(const TKlient& session, int index)
{
  if (index == -1)
    return session.Nick;
  if (index == -2)
    return "*";
  if (index == -3)
    return "SYSTEM";
  return index >= 0 && index < session.Users.Count() ? session.Users.Item(index).Nick : "?";
}

class TLanClient {
public:
  TLanClient(std::string nick, bool mayHost) : MayHost(mayHost)
  {
    Session.Nick = std::move(nick);
    Session.OnStatus = [](TKlient&, const std::string& text) { Say("STATUS " + text); };
    Session.OnError = [](TKlient&, const std::string& text) { Say("ERROR " + text); };
    Session.OnMessage = [](TKlient& s, int sender, int recipient, const std::string& text, Protocol::TColor,
                           const Protocol::TDateTime&) {
      Say("MESSAGE " + NickOf(s, sender) + " " + NickOf(s, recipient) + " " + text);
    };
    Session.OnUsersChanged = [](TKlient& s) {
      std::string list;
      for (int i = 0; i < s.Users.Count(); ++i)
        list += (i ? "," : "") + s.Users.Item(i).Nick;
      Say("USERS " + list);
    };
    Session.OnUserEvent = [](TKlient& s, int index, KlientU::TUserEventKind kind) {
      if (kind == KlientU::TUserEventKind::Joined)
        Say("JOINED " + NickOf(s, index));
      else if (kind == KlientU::TUserEventKind::Left)
        Say("LEFT " + NickOf(s, index));
    };
    Session.OnFileReceived = [](TKlient& s, const std::string& name) {
      Say("FILE " + name + " " + Protocol::Utf8ToCp1250(s.ReceivedFilePath(name).toStdString()));
    };
    if (MayHost)
      // As the chat program does: the session connects to the hosted server by itself.
      Session.OnServerLost = [this](TKlient&) {
        Say("SERVER-LOST");
        Host();
      };
    // The session has no event for being named successor; the flag is watched instead.
    QObject::connect(&Watch, &QTimer::timeout, [this] {
      if (Session.Successor && !SaidSuccessor)
        Say("SUCCESSOR");
      SaidSuccessor = Session.Successor;
    });
    Watch.start(50);
  }

  ~TLanClient()
  {
    Session.Disconnect();
    DestroyServer();
  }

  void Start(const std::string& address)
  {
    if (!address.empty()) {
      Connect(address);
      return;
    }
    const auto started = std::chrono::steady_clock::now();
    const std::string found = Session.FindServer();
    const bool answered = Session.LastSearch() == KlientU::TSearchEnd::Answered;
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
    Say("SEARCH " + std::to_string(took.count()) + " " + (answered ? found : "none"));
    if (answered)
      Connect(found);
    else if (MayHost && Host())
      Connect("127.0.0.1");
  }

  void Act(const std::string& line)
  {
    std::istringstream words(line);
    std::string action;
    words >> action;
    std::string rest;
    std::getline(words >> std::ws, rest);
    try {
      if (action == "say") {
        Session.SendMessage(rest, -1);
      } else if (action == "whisper" || action == "file") {
        const std::size_t blank = rest.find(' ');
        const int index = Session.Users.IndexOf(rest.substr(0, blank));
        const std::string argument = blank == std::string::npos ? "" : rest.substr(blank + 1);
        if (action == "whisper") {
          Session.SendMessage(argument, index);
        } else {
          Session.SendFile(QString::fromStdString(argument), index);
          Say("SENT-FILE " + argument);
        }
      } else if (action == "servers") {
        std::vector<std::string> list;
        Session.FindServers(&list);
        std::string text = "SERVERS";
        for (const auto& address : list)
          text += " " + address;
        Say(text);
      } else if (action == "users") {
        Session.OnUsersChanged(Session);
      } else if (action == "quit") {
        QCoreApplication::quit();
      } else if (!action.empty()) {
        Say("ERROR unknown action " + action);
      }
    } catch (const std::exception& failure) {
      Say(std::string("ERROR ") + failure.what());
    }
  }

private:
  void Connect(const std::string& address)
  {
    if (Session.Connect(address, Session.Config.TcpPort))
      Say("CONNECTED " + address);
    else
      Say("ERROR cannot connect to " + address);
  }

  // As the chat program hosts: the server in this process, through the library's exports.
  bool Host()
  {
    TServerText error;
    if (!AssignedServer() && !CreateServer(&error)) {
      Say(std::string("ERROR cannot host: ") + error.c_str());
      DestroyServer();
      return false;
    }
    Say("HOSTING");
    return true;
  }

  TKlient Session;
  bool MayHost;
  bool SaidSuccessor = false;
  QTimer Watch;
};

}  // namespace

int main(int argc, char** argv)
{
  std::signal(SIGPIPE, SIG_IGN);
  QCoreApplication application(argc, argv);
  std::string nick;
  std::string address;
  bool mayHost = false;
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    if (option == "--nick" && i + 1 < argc)
      nick = argv[++i];
    else if (option == "--connect" && i + 1 < argc)
      address = argv[++i];
    else if (option == "--host")
      mayHost = true;
    else {
      std::fprintf(stderr, "usage: lan-client --nick NICK [--host] [--connect ADDRESS]\n");
      return 2;
    }
  }
  TLanClient client(Protocol::Utf8ToCp1250(nick), mayHost);
  ServerDaemon::TCommandReader reader(STDIN_FILENO,
                                      [&](const std::string& line) { client.Act(Protocol::Utf8ToCp1250(line)); });
  ServerDaemon::TSignalWatcher stop([](int) { QCoreApplication::quit(); });
  QTimer::singleShot(0, [&] { client.Start(address); });
  return application.exec();
}
