/*
 * Builds a TServerConfig from its defaults, then lets the environment change the four network
 * places and the ping interval; every other field keeps its default.
 */
#include "ServerConfig.h"

#include "NetworkEnvironment.h"

#include <charconv>
#include <cstdlib>
#include <stdexcept>
#include <string_view>

namespace ServerU {
namespace {

void ReadMilliseconds(const char* variable, std::chrono::milliseconds& time)
{
  const char* value = std::getenv(variable);
  if (value == nullptr || *value == '\0')
    return;
  const std::string_view text(value);
  unsigned long number = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  // Only a whole decimal number from 1 to 86,400,000 (one day) is taken: "1500" gives 1.5 s, while
  // "0", "15s" or "-5" throw.
  if (error != std::errc() || end != text.data() + text.size() || number == 0 || number > 24UL * 3600 * 1000)
    throw std::invalid_argument(std::string(variable) + " is not a number of milliseconds: " + value);
  time = std::chrono::milliseconds(number);
}

}  // namespace

TServerConfig TServerConfig::FromEnvironment()
{
  TServerConfig config;
  Protocol::ReadNetworkPlaces(config.TcpPort, config.ServerUdpPort, config.ClientUdpPort, config.BroadcastAddress);
  ReadMilliseconds("CHAT_PING_INTERVAL_MS", config.PingInterval);
  return config;
}

}  // namespace ServerU
