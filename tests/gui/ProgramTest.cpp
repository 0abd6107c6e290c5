// The program `chat` as a process: its command line, a machine without a desktop, and a whole run
// that hosts a server and ends cleanly on SIGTERM.
#include <gtest/gtest.h>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

#include <QProcess>
#include <QProcessEnvironment>

#include "GuiFixture.h"
#include "LineClient.h"
#include "Ports.h"

namespace Testing {
namespace {

// What one run of chat left behind: its exit code and both output streams, decoded as UTF-8.
struct TRun {
  int Code = -1;
  QString Out;
  QString Err;
};

TRun RunChat(const QStringList& arguments, const QProcessEnvironment& environment)
{
  QProcess chat;
  chat.setProcessEnvironment(environment);
  chat.start(QStringLiteral(CHAT_PROGRAM), arguments);
  // The run is bounded at 20 s. A timeout fails the test, but the streams are still returned.
  EXPECT_TRUE(chat.waitForFinished(20000)) << "chat did not end";
  return {chat.exitCode(), QString::fromUtf8(chat.readAllStandardOutput()),
          QString::fromUtf8(chat.readAllStandardError())};
}

// Removes each variable Qt could use to pick a display or platform, so chat starts as it would on
// a machine without a desktop.
QProcessEnvironment WithoutDesktop()
{
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
    environment.remove(QLatin1String(name));
  return environment;
}

TEST(Program, HelpAndVersionNeedNoDesktop)
{
  const TRun help = RunChat({QStringLiteral("--help")}, WithoutDesktop());
  EXPECT_EQ(help.Code, 0);
  for (const char* mentioned : {"--settings FILE", "--version", "CHAT_TCP_PORT", "CHAT_SERVER_UDP_PORT",
                                "CHAT_CLIENT_UDP_PORT", "CHAT_BROADCAST_ADDRESS"})
    EXPECT_TRUE(help.Out.contains(QLatin1String(mentioned))) << mentioned;
  const TRun version = RunChat({QStringLiteral("--version")}, WithoutDesktop());
  EXPECT_EQ(version.Code, 0);
  // CHAT_VERSION is joined to the literal at compile time, so the whole output must be exactly
  // that one line.
  EXPECT_EQ(version.Out, QStringLiteral("chat " CHAT_VERSION "\n"));
}

TEST(Program, WithoutADesktopItSaysSoInOneLineAndFails)
{
  const TRun run = RunChat({}, WithoutDesktop());
  EXPECT_NE(run.Code, 0);
  // The complaint is one line: stderr holds exactly one newline.
  EXPECT_EQ(run.Err.count(QLatin1Char('\n')), 1) << run.Err.toStdString();
  EXPECT_TRUE(run.Err.contains(QStringLiteral("chat-server"))) << run.Err.toStdString();
  EXPECT_TRUE(run.Out.isEmpty());
}

TEST(Program, AWrongArgumentIsNamed)
{
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  // The offscreen platform lets chat get past the desktop check, so the failure comes from the
  // argument.
  environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  const TRun run = RunChat({QStringLiteral("--colour"), QStringLiteral("red")}, environment);
  EXPECT_EQ(run.Code, 2);
  EXPECT_TRUE(run.Err.contains(QStringLiteral("--colour"))) << run.Err.toStdString();
}

class ProgramRun : public TGuiFixture {};

TEST_F(ProgramRun, AloneOnTheNetworkItHostsAndATermSignalShutsTheServerDownForItsUsers)
{
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  QProcess chat;
  chat.setProcessEnvironment(environment);  // the ports the fixture chose, loopback broadcast
  chat.start(QStringLiteral(CHAT_PROGRAM),
             {QStringLiteral("--settings"), QString::fromStdString(SettingsPath.string())});
  ASSERT_TRUE(chat.waitForStarted());

  // The search lasts five seconds; then the program's own server takes users.
  std::unique_ptr<TLineClient> jana;
  // TLineClient throws runtime_error while nothing accepts, so the attempt repeats until it
  // connects or 30 s pass, which is longer than the five-second search.
  const bool listening = WaitUntil(
      [&] {
        try {
          jana = std::make_unique<TLineClient>(HostTcpPort, "127.0.0.2");
        } catch (const std::runtime_error&) {
        }
        return jana != nullptr;
      },
      30s);
  ASSERT_TRUE(listening) << "nothing listens on the hosted port";
  jana->Send("STNJana");
  // The client must get an LCS line within 5 s before the signal is sent.
  ASSERT_TRUE(jana->ReadUntil("LCS", 5s).has_value());

  ::kill(static_cast<pid_t>(chat.processId()), SIGTERM);
  EXPECT_TRUE(jana->ReadUntil("SDW", 10s).has_value()) << "the users are told the server goes";
  // Once its users are told, chat must end on its own: a normal exit with code 0, not death by the
  // signal.
  ASSERT_TRUE(chat.waitForFinished(10000));
  EXPECT_EQ(chat.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(chat.exitCode(), 0);
}

}  // namespace
}  // namespace Testing
