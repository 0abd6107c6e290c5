#include "SessionConfig.h"

#include <charconv>
#include <cstdlib>
#include <stdexcept>
#include <string_view>

namespace KlientU {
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

}  // namespace

TSessionConfig TSessionConfig::FromEnvironment()
{
  TSessionConfig config;
  ReadPort("CHAT_TCP_PORT", config.TcpPort);
  ReadPort("CHAT_SERVER_UDP_PORT", config.ServerUdpPort);
  ReadPort("CHAT_CLIENT_UDP_PORT", config.ClientUdpPort);
  if (const char* address = std::getenv("CHAT_BROADCAST_ADDRESS"); address != nullptr && *address != '\0')
    config.BroadcastAddress = address;
  return config;
}

}  // namespace KlientU
