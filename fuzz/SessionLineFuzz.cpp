// The client session's handling of the server's lines. A fresh session per input, with no
// connection: the input's first byte picks what it knows beforehand (a user list, its own nick,
// whether it can take over a server), the rest is split into lines, each handled as the session
// handles a line that arrived. Errors a line may raise are the session's answer and are caught;
// what must hold is that every event names users that exist, and that a received file's name never
// leads out of the received-files folder.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include <unistd.h>

#include <QCoreApplication>

#include "FuzzCheck.h"
#include "KlientU.h"

namespace {

using Fuzz::Require;
namespace fs = std::filesystem;

QCoreApplication& Application()
{
  static int argc = 1;
  static char name[] = "SessionLineFuzz";
  static char* argv[] = {name, nullptr};
  static auto* application = new QCoreApplication(argc, argv);
  return *application;
}

// Everything the session may write goes under here, in "received"; nothing else may appear.
const fs::path& Folder()
{
  static const fs::path folder = [] {
    const fs::path path = fs::temp_directory_path() / ("chat-fuzz-session-" + std::to_string(::getpid()));
    fs::create_directories(path / "received");
    std::atexit([] {
      std::error_code ignored;
      fs::remove_all(Folder(), ignored);
    });
    return path;
  }();
  return folder;
}

KlientU::TSessionConfig QuickConfig()
{
  using namespace std::chrono_literals;
  KlientU::TSessionConfig config;
  config.TcpPort = 1;  // nothing listens there: a connect is refused at once
  config.ServerUdpPort = 9;
  config.ClientUdpPort = 0;
  config.BroadcastAddress = "127.255.255.255";
  config.SearchTime = 1ms;
  config.ConnectTimeout = 50ms;
  config.AnswerTimeout = 1ms;
  config.RefreshRetry = 1ms;
  config.RefreshLimit = 2ms;
  config.FileQuietGap = 1ms;
  return config;
}

void CheckIndex(const KlientU::TKlient& session, int index, bool recipient)
{
  const bool special =
      index == KlientU::NotListed || index == KlientU::SystemSender || (recipient && index == KlientU::Everybody);
  Require(special || (index >= 0 && index < session.Users.Count()), "an event names a listed user");
}

void Install(KlientU::TKlient& session)
{
  session.OnMessage = [](KlientU::TKlient& k, int sender, int recipient, const std::string&, Protocol::TColor,
                         const Protocol::TDateTime&) {
    CheckIndex(k, sender, false);
    CheckIndex(k, recipient, true);
  };
  session.OnPluginData = [](KlientU::TKlient& k, int sender, const std::string&) { CheckIndex(k, sender, false); };
  session.OnNickRequired = [](KlientU::TKlient&, std::string& nick) { nick = "Fuzz1"; };
  session.OnUserEvent = [](KlientU::TKlient&, int, KlientU::TUserEventKind) {};
  session.OnUsersChanged = [](KlientU::TKlient&) {};
  session.OnStatus = [](KlientU::TKlient&, const std::string&) {};
  session.OnError = [](KlientU::TKlient&, const std::string&) {};
  session.OnFileReceived = [](KlientU::TKlient&, const std::string& name) {
    Require(name.find('/') == std::string::npos, "a received file's name has no folder");
  };
}

void CheckFolder()
{
  for (const auto& entry : fs::directory_iterator(Folder()))
    Require(entry.path().filename() == "received", "nothing is written beside the received-files folder");
  for (const auto& entry : fs::directory_iterator(Folder() / "received")) {
    Require(!entry.is_directory(), "no folder is made inside the received-files folder");
    fs::remove(entry.path());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  if (size == 0)
    return 0;
  Application();
  const std::uint8_t setup = data[0];
  {
    KlientU::TKlient session(QuickConfig());
    session.ReceivedFolder = QString::fromStdString((Folder() / "received").string());
    Install(session);
    if (setup & 1) {
      session.Nick = "Petr";
      session.LastText = "Ahoj";
    }
    if (setup & 2)
      session.OnServerLost = [](KlientU::TKlient&) {};
    if (setup & 4) {
      try {
        session.HandleLine("USLJana1$#@Karel0$#@System2$#@");
      } catch (const std::exception&) {
      }
    }
    const std::string lines(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::size_t start = 0;
    while (start <= lines.size()) {
      std::size_t end = lines.find('\n', start);
      if (end == std::string::npos)
        end = lines.size();
      try {
        session.HandleLine(lines.substr(start, end - start));
      } catch (const std::exception&) {
        // The session's own errors ("List index out of bounds (-1)" and the like) end a line's
        // handling; they are its answer to a bad line, not a fault.
      }
      start = end + 1;
    }
    QCoreApplication::processEvents();
  }
  QCoreApplication::processEvents();
  CheckFolder();
  return 0;
}
