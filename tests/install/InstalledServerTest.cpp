// The installed chat-server, started from the install's own folder as a user or the service unit
// would start it: it must find its libraries by its run-time path alone and take a user.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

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

}  // namespace
}  // namespace Testing
