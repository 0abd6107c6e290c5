#include "ServerConfig.h"

#include <charconv>
#include <cstdlib>
#include <stdexcept>
#include <string_view>

namespace ServerU {
namespace {

void ReadPort(const char* variable, std::uint16_t& port)
{
  const char* value = std::getenv(variable);
  if (value == nullptr || *value == '\0')
    return;
  const std::string_view text(value);
  unsigned number = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (error != std::errc() || end != text.data() + text.size() || number > 65535)
    throw std::invalid_argument(std::string(variable) + " is not a port number: " + value);
  port = static_cast<std::uint16_t>(number);
}

void ReadMilliseconds(const char* variable, std::chrono::milliseconds& time)
{
  const char* value = std::getenv(variable);
  if (value == nullptr || *value == '\0')
    return;
  const std::string_view text(value);
  unsigned long number = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (error != std::errc() || end != text.data() + text.size() || number == 0 || number > 24UL * 3600 * 1000)
    throw std::invalid_argument(std::string(variable) + " is not a number of milliseconds: " + value);
  time = std::chrono::milliseconds(number);
}

}  // namespace

TServerConfig TServerConfig::FromEnvironment()
{
  TServerConfig config;
  ReadPort("CHAT_TCP_PORT", config.TcpPort);
  ReadPort("CHAT_SERVER_UDP_PORT", config.ServerUdpPort);
  ReadPort("CHAT_CLIENT_UDP_PORT", config.ClientUdpPort);
  if (const char* address = std::getenv("CHAT_BROADCAST_ADDRESS"); address != nullptr && *address != '\0')
    config.BroadcastAddress = address;
  ReadMilliseconds("CHAT_PING_INTERVAL_MS", config.PingInterval);
  return config;
}

}  // namespace ServerU
