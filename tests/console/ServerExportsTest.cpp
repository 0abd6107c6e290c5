// The library `server` through its eight exports only, as the chat program and chat-server use it.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "LineClient.h"
#include "Ports.h"
#include "QtTesting.h"
#include "ServerExports.h"

namespace Testing {
namespace {

// The window fetches through the export, as the hosts' windows do.
bool FetchThroughExport(std::uint8_t& kind, std::string& text)
{
  // ReadCommand reports false when there is no line to fetch; the text is copied out before the
  // TServerText goes away at the end of the function.
  TServerText line;
  if (!ReadCommand(&kind, &line))
    return false;
  text = line.c_str();
  return true;
}

class ServerExports : public ::testing::Test {
protected:
  void SetUp() override
  {
    // Set before every test; CreateServer reads them when it runs, which lets the discovery-port
    // test change one variable between two creates.
    EnsureApplication();
    ::setenv("CHAT_TCP_PORT", "0", 1);
    ::setenv("CHAT_SERVER_UDP_PORT", "0", 1);
    ::setenv("CHAT_CLIENT_UDP_PORT", "0", 1);
    ::setenv("CHAT_BROADCAST_ADDRESS", "127.255.255.255", 1);
  }
  void TearDown() override
  {
    // Both calls leave no server and no console target, so the next test starts with
    // AssignedServer false, as the first test expects.
    CloseCommandLine();
    DestroyServer();
  }

  // The listening port, as the console's "GETPORT" tells it.
  int Port()
  {
    // Registers the window as console target and clears older lines, so only the answer to GETPORT
    // is searched for the prefix.
    InitCommandLine(&Window);
    Window.Lines.clear();
    EXPECT_TRUE(Command("GETPORT", nullptr));
    WaitUntil([&] { return !Window.Lines.empty(); });
    const std::string prefix = "DefaultPort set to ";
    for (const auto& line : Window.Lines)
      if (line.Text.starts_with(prefix))
        return std::stoi(line.Text.substr(prefix.size()));
    ADD_FAILURE() << "no port line";
    return -1;
  }

  TConsoleWindow Window{FetchThroughExport};
};

TEST_F(ServerExports, CreatingTwiceKeepsTheOneServer)
{
  EXPECT_FALSE(AssignedServer());
  TServerText error;
  ASSERT_TRUE(CreateServer(&error)) << error.c_str();
  EXPECT_TRUE(AssignedServer());
  const int port = Port();
  // The second create returns true and changes nothing, so the port read before and after is the
  // same.
  EXPECT_TRUE(CreateServer(nullptr));
  EXPECT_EQ(Port(), port);
  TLineClient client(static_cast<std::uint16_t>(port));
  EXPECT_TRUE(client.Sync());
}

TEST_F(ServerExports, WithoutAServerEveryCallIsHarmless)
{
  DestroyServer();
  EXPECT_FALSE(AssignedServer());
  std::uint8_t kind = 7;
  // A pointer with no meaning of its own, compared afterwards to show ReadCommand left it alone.
  char* text = reinterpret_cast<char*>(&kind);  // any value: it must stay as it is
  EXPECT_FALSE(ReadCommand(&kind, &text));
  EXPECT_EQ(kind, 7);
  EXPECT_EQ(text, reinterpret_cast<char*>(&kind));
  char* error = nullptr;
  // With no server Command reports success and writes no error message.
  EXPECT_TRUE(Command("KLIENTS", &error));
  EXPECT_EQ(error, nullptr);
  InitCommandLine(&Window);
  CloseCommandLine();
  ShowSetting(nullptr);
  // With no server nothing runs on another thread: what these calls posted is delivered now.
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(Window.Events, 0);
}

TEST_F(ServerExports, CreateFailsCleanlyWhenTheDiscoveryPortIsTaken)
{
  std::uint16_t taken = 0;
  // Holding the UDP port makes the create fail with a message and leave no server; after the
  // socket is closed and the variable is 0 again, a new create succeeds.
  const int blocker = BoundSocket(SOCK_DGRAM, taken);
  ::setenv("CHAT_SERVER_UDP_PORT", std::to_string(taken).c_str(), 1);
  TServerText error;
  EXPECT_FALSE(CreateServer(&error));
  EXPECT_STRNE(error.c_str(), "");
  EXPECT_FALSE(AssignedServer());
  DestroyServer();
  ::close(blocker);
  ::setenv("CHAT_SERVER_UDP_PORT", "0", 1);
  EXPECT_TRUE(CreateServer(nullptr));
}

TEST_F(ServerExports, CommandErrorsComeBackAsMessages)
{
  ASSERT_TRUE(CreateServer(nullptr));
  const int port = Port();
  {
    TServerText error;
    EXPECT_FALSE(Command("SETPORT abc", &error));
    EXPECT_STREQ(error.c_str(), "'abc' is not a valid integer value");
  }
  {
    TServerText error;
    // With no argument the empty text is read as an integer and refused with the same message
    // form.
    EXPECT_FALSE(Command("BROADCAST", &error));
    EXPECT_STREQ(error.c_str(), "'' is not a valid integer value");
  }
  std::uint16_t taken = 0;
  const int blocker = BoundSocket(SOCK_STREAM, taken);
  {
    TServerText error;
    EXPECT_FALSE(Command(("SETPORT " + std::to_string(taken)).c_str(), &error));
    // Only the port number is required in the message, not its wording.
    EXPECT_NE(std::string(error.c_str()).find(std::to_string(taken)), std::string::npos) << error.c_str();
  }
  // Without a place for the message the failure is still reported.
  EXPECT_FALSE(Command("SETPORT abc", nullptr));
  ::close(blocker);
  EXPECT_TRUE(AssignedServer());
  (void)port;
}

TEST_F(ServerExports, ConsoleLinesComeOneEventAtATime)
{
  ASSERT_TRUE(CreateServer(nullptr));
  InitCommandLine(&Window);
  // Registering the window brings exactly one event before any command is given.
  WaitUntil([&] { return Window.Events >= 1; });
  EXPECT_EQ(Window.Events, 1);
  EXPECT_TRUE(Command("FOO", nullptr));
  EXPECT_TRUE(Command("BANLIST", nullptr));
  WaitUntil([&] { return Window.Lines.size() >= 2; });
  // Each command's line comes as its own event with its kind: the failure report as 0, the ban
  // list count as 4.
  EXPECT_EQ(Window.Lines, (std::vector<TConsoleLine>{{"Fail command (FOO )", 0}, {"Ban seznam : 0", 4}}));
  CloseCommandLine();
  // After CloseCommandLine the window is no longer fed, so the failure report for BAR never
  // reaches it.
  EXPECT_TRUE(Command("BAR", nullptr));
  // The command ran on this thread; whatever it posted is delivered now.
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(Window.Lines.size(), 2u);
}

TEST_F(ServerExports, DestroyTellsTheUsersAndLeavesNoServer)
{
  ASSERT_TRUE(CreateServer(nullptr));
  TLineClient client(static_cast<std::uint16_t>(Port()));
  client.Send("STNAnn");
  ASSERT_TRUE(client.ReadUntil("LCS").has_value());
  client.Send("RPL");
  ASSERT_TRUE(client.Sync());
  // Destroying the server sends SDW to the logged-in user and closes its connection.
  DestroyServer();
  EXPECT_FALSE(AssignedServer());
  EXPECT_EQ(client.ReadUntil("SDW"), "SDW");
  EXPECT_TRUE(client.WaitClosed());
}

}  // namespace
}  // namespace Testing
