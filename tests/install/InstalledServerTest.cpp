// The installed programs, started from the install's own folder as a user or the service unit
// would start them: chat-server must find its libraries by its run-time path alone and take a
// user; chat must keep its settings in the user's folder even where it could write beside itself,
// and find the installed plug-in as well as the user's own.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include <QDir>
#include <QFile>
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

// Starts the installed chat offscreen with `root` as its home and returns its settings file once
// the start-up probe has written the plug-in it takes ("Cesta"); empty when it did not within 30 s.
QString StartedSettings(const std::string& root)
{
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
  const QString path = QString::fromStdString(root + "/config/chat/Nastaveni.ini");
  TChildProcess chat(std::string(INSTALL_PREFIX) + "/bin/chat", {}, environment);
  const auto written = [&] {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.readAll().contains("Cesta=");
  };
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!written() && chat.Running() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  if (!written())
    return {};
  QFile file(path);
  file.open(QIODevice::ReadOnly);
  return QString::fromLatin1(file.readAll());
}

TEST(InstalledChat, KeepsItsSettingsInTheUsersFolderAndFindsTheInstalledAndTheUsersPlugIns)
{
  ::unsetenv("LD_LIBRARY_PATH");
  const QTemporaryDir home;
  ASSERT_TRUE(home.isValid());
  const QString settings = StartedSettings(home.path().toStdString());
  ASSERT_FALSE(settings.isEmpty()) << "no settings file with a plug-in in $XDG_CONFIG_HOME/chat";
  EXPECT_TRUE(settings.contains(QStringLiteral("Cesta=piskvorky.so"))) << "the installed example was not found";
  // The test's install is writable (a test runs as its owner, or as root): an installed program
  // still writes nothing beside itself.
  EXPECT_FALSE(QFileInfo::exists(QStringLiteral(INSTALL_PREFIX "/bin/Nastaveni.ini")));
  EXPECT_FALSE(QFileInfo::exists(QStringLiteral(INSTALL_PREFIX "/bin/Plug-Ins")));

  // A plug-in in the user's own folder joins the installed ones: the first of both by name is taken.
  struct TRow {
    const char* UsersFile;
    const char* Taken;
  };
  for (const TRow row : {TRow{"a-hra.so", "a-hra.so"}, TRow{"zz-hra.so", "piskvorky.so"}}) {
    SCOPED_TRACE(row.UsersFile);
    const QTemporaryDir other;
    ASSERT_TRUE(other.isValid());
    const QString userFolder = other.path() + QStringLiteral("/data/chat/Plug-Ins");
    ASSERT_TRUE(QDir().mkpath(userFolder));
    ASSERT_TRUE(QFile::copy(QStringLiteral(INSTALL_PREFIX "/" CHAT_PLUGIN_INSTALL_DIR "/piskvorky.so"),
                            userFolder + u'/' + QLatin1String(row.UsersFile)));
    EXPECT_TRUE(StartedSettings(other.path().toStdString()).contains(QStringLiteral("Cesta=") + row.Taken));
  }
}

}  // namespace
}  // namespace Testing
