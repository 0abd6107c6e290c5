/*
 * Reads the chat's TCP port, the two discovery UDP ports and the broadcast address from
 * environment variables, leaving the caller's value in place for each variable that is unset or
 * empty.
 */
#include "NetworkEnvironment.h"

#include <charconv>
#include <cstdlib>
#include <stdexcept>
#include <string_view>

namespace Protocol {
namespace {

void ReadPort(const char* variable, std::uint16_t& port)
{
  const char* value = std::getenv(variable);
  if (value == nullptr || *value == '\0')
    return;
  const std::string_view text(value);
  unsigned number = 0;
  // from_chars accepts no sign or blanks and must consume the whole text, so "80x", "+80" or " 80"
  // throw; the 65535 check keeps "70000" from wrapping when narrowed to 16 bits.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (error != std::errc() || end != text.data() + text.size() || number > 65535)
    throw std::invalid_argument(std::string(variable) + " is not a port number: " + value);
  port = static_cast<std::uint16_t>(number);
}

}  // namespace

void ReadNetworkPlaces(std::uint16_t& tcpPort, std::uint16_t& serverUdpPort, std::uint16_t& clientUdpPort,
                       std::string& broadcastAddress)
{
  ReadPort("CHAT_TCP_PORT", tcpPort);
  ReadPort("CHAT_SERVER_UDP_PORT", serverUdpPort);
  ReadPort("CHAT_CLIENT_UDP_PORT", clientUdpPort);
  if (const char* address = std::getenv("CHAT_BROADCAST_ADDRESS"); address != nullptr && *address != '\0')
    broadcastAddress = address;
}

}  // namespace Protocol
