#pragma once
// Where the chat meets on the network, as both the server and the client read it from the
// environment, so that several instances can run side by side (tests, namespaces).
#include <cstdint>
#include <string>

namespace Protocol {

// Overwrites each value whose variable (CHAT_TCP_PORT, CHAT_SERVER_UDP_PORT, CHAT_CLIENT_UDP_PORT,
// CHAT_BROADCAST_ADDRESS) is set and not empty. Throws std::invalid_argument for a variable that is
// not a port number.
void ReadNetworkPlaces(std::uint16_t& tcpPort, std::uint16_t& serverUdpPort, std::uint16_t& clientUdpPort,
                       std::string& broadcastAddress);

}  // namespace Protocol
