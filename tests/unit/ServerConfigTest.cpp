/*
 * Tests that TServerConfig::FromEnvironment reads five CHAT_ variables, keeps defaults for the
 * unset ones and throws std::invalid_argument for values out of range or not numeric. The
 * fixture's TearDown unsets all five after every test, so one test's setenv cannot reach the next.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>

#include "ServerConfig.h"

namespace ServerU {
namespace {

class ServerConfigEnvironment : public ::testing::Test {
protected:
  void TearDown() override
  {
    for (const char* name : {"CHAT_TCP_PORT", "CHAT_SERVER_UDP_PORT", "CHAT_CLIENT_UDP_PORT", "CHAT_BROADCAST_ADDRESS",
                             "CHAT_PING_INTERVAL_MS"})
      ::unsetenv(name);
  }
};

// Holds only if none of the five variables is already set in the environment the tests run in.
TEST_F(ServerConfigEnvironment, UnsetVariablesKeepTheDefaults)
{
  const TServerConfig config = TServerConfig::FromEnvironment();
  EXPECT_EQ(config.TcpPort, 2000);
  EXPECT_EQ(config.ServerUdpPort, 2001);
  EXPECT_EQ(config.ClientUdpPort, 2002);
  EXPECT_EQ(config.BroadcastAddress, "255.255.255.255");
  EXPECT_EQ(config.PingInterval, std::chrono::seconds(30));
}

// Port 0 and 65535 are the accepted bounds; the interval is read as milliseconds, so "200" gives
// 200 ms.
TEST_F(ServerConfigEnvironment, VariablesOverrideTheDefaults)
{
  ::setenv("CHAT_TCP_PORT", "2500", 1);
  ::setenv("CHAT_SERVER_UDP_PORT", "0", 1);
  ::setenv("CHAT_CLIENT_UDP_PORT", "65535", 1);
  ::setenv("CHAT_BROADCAST_ADDRESS", "127.255.255.255", 1);
  ::setenv("CHAT_PING_INTERVAL_MS", "200", 1);
  const TServerConfig config = TServerConfig::FromEnvironment();
  EXPECT_EQ(config.TcpPort, 2500);
  EXPECT_EQ(config.ServerUdpPort, 0);
  EXPECT_EQ(config.ClientUdpPort, 65535);
  EXPECT_EQ(config.BroadcastAddress, "127.255.255.255");
  EXPECT_EQ(config.PingInterval, std::chrono::milliseconds(200));
}

TEST_F(ServerConfigEnvironment, BadValuesAreRefused)
{
  const std::pair<const char*, const char*> bad[] = {
      {"CHAT_TCP_PORT", "65536"},        {"CHAT_TCP_PORT", "-1"},        {"CHAT_SERVER_UDP_PORT", "x"},
      {"CHAT_CLIENT_UDP_PORT", "20 02"}, {"CHAT_PING_INTERVAL_MS", "0"}, {"CHAT_PING_INTERVAL_MS", "fast"},
  };
  // Each bad value is set alone and unset right after, so only it can cause the throw; "20 02"
  // shows trailing text is refused, and an interval of 0 is refused although port 0 is not.
  for (const auto& [name, value] : bad) {
    ::setenv(name, value, 1);
    EXPECT_THROW(TServerConfig::FromEnvironment(), std::invalid_argument) << name << "=" << value;
    ::unsetenv(name);
  }
}

}  // namespace
}  // namespace ServerU
