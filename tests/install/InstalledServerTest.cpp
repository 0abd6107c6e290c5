// The installed programs, started from the install's own folder as a user or the service unit
// would start them: chat-server must find its libraries by its run-time path alone and take a
// user; chat must keep its settings in the user's folder even where it could write beside itself.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include "ChildProcess.h"
#include "LineClient.h"
#include "Ports.h"

namespace Testing {
namespace {

const std::string Program = std::string(INSTALL_PREFIX) + "/bin/chat-server";

TEST(InstalledServer, StartsFromTheInstallAndTakesAUser)
{
  // Nothing of the build tree may help the program find its libraries.
  ::unsetenv("LD_LIBRARY_PATH");
  const std::uint16_t tcp = FreePort(SOCK_STREAM);
  const std::map<std::string, std::string> settings = {
      {"CHAT_TCP_PORT", std::to_string(tcp)},
      {"CHAT_SERVER_UDP_PORT", std::to_string(FreeUdpPort())},
      {"CHAT_CLIENT_UDP_PORT", std::to_string(FreeUdpPort())},
      {"CHAT_BROADCAST_ADDRESS", "127.255.255.255"},
  };
  TChildProcess server(Program, {}, settings);
  // The first console line names the port from the environment.
  ASSERT_EQ(server.ReadLine(std::chrono::seconds(10)), "DefaultPort set to " + std::to_string(tcp))
      << "the installed chat-server did not start; its run-time path may not reach the installed libraries";

  TLineClient ann(tcp, "127.0.0.2");
  ann.Send("STNAnn");
  ASSERT_TRUE(ann.ReadUntil("LCS").has_value());
  ann.Send("RPL");
  ASSERT_TRUE(ann.Sync());
  server.Write("KLIENTS\n");
  EXPECT_TRUE(server.WaitForLine("Ann"));
  EXPECT_TRUE(server.Running());
}

TEST(InstalledChat, KeepsItsSettingsInTheUsersFolderNotBesideItself)
{
  ::unsetenv("LD_LIBRARY_PATH");
  const QTemporaryDir home;
  ASSERT_TRUE(home.isValid());
  const std::string root = home.path().toStdString();
  const std::map<std::string, std::string> environment = {
      {"HOME", root},
      {"XDG_CONFIG_HOME", root + "/config"},
      {"XDG_DATA_HOME", root + "/data"},
      {"QT_QPA_PLATFORM", "offscreen"},
      {"CHAT_TCP_PORT", std::to_string(FreePort(SOCK_STREAM))},
      {"CHAT_SERVER_UDP_PORT", std::to_string(FreeUdpPort())},
      {"CHAT_CLIENT_UDP_PORT", std::to_string(FreeUdpPort())},
      {"CHAT_BROADCAST_ADDRESS", "127.255.255.255"},
  };
  const QString settings = QString::fromStdString(root + "/config/chat/Nastaveni.ini");
  TChildProcess chat(std::string(INSTALL_PREFIX) + "/bin/chat", {}, environment);
  // The program writes its settings file as it starts; the file appearing is the event waited for.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!QFileInfo::exists(settings) && chat.Running() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_TRUE(QFileInfo::exists(settings)) << "no settings file in $XDG_CONFIG_HOME/chat";
  // The test's install is writable (a test runs as its owner, or as root): an installed program
  // still writes nothing beside itself.
  EXPECT_FALSE(QFileInfo::exists(QStringLiteral(INSTALL_PREFIX "/bin/Nastaveni.ini")));
  EXPECT_FALSE(QFileInfo::exists(QStringLiteral(INSTALL_PREFIX "/bin/Plug-Ins")));
}

}  // namespace
}  // namespace Testing
