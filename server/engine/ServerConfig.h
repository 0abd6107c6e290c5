#pragma once
// Where and how an engine listens: ports, broadcast address and the timing constants.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace ServerU {

// One keep-alive cycle: "PIG" to every client with a nick.
inline constexpr std::chrono::milliseconds PingInterval{30000};
// Lines held back after a relayed file's last byte: the receiver has no other way to tell where the
// file ends and the next line begins.
inline constexpr std::chrono::milliseconds FileQuietGap{1000};
// Unsent output a client may have before it is treated as a failed write.
inline constexpr std::size_t OutboundLimit = 1024 * 1024;
// How long destroying the engine waits for the "SDW" lines to reach the wire.
inline constexpr std::chrono::milliseconds ShutdownFlushLimit{2000};

struct TServerConfig {
  std::uint16_t TcpPort = 2000;        // 0: any free port (tests)
  std::uint16_t ServerUdpPort = 2001;  // 0: any free port (tests)
  std::uint16_t ClientUdpPort = 2002;
  std::string BroadcastAddress = "255.255.255.255";
  std::chrono::milliseconds PingInterval = ServerU::PingInterval;
  std::chrono::milliseconds FileQuietGap = ServerU::FileQuietGap;
  std::size_t OutboundLimit = ServerU::OutboundLimit;
  std::string RelayFolder = ".";  // where the temporary relay files go
  // The number of each server-made nick ("Unknow" + number), asked on the io thread once per
  // accepted connection; empty: 0-49 at random. Tests choose the numbers to give two connections
  // one name.
  std::function<int()> NickNumber;

  // Defaults overridden by CHAT_TCP_PORT, CHAT_SERVER_UDP_PORT, CHAT_CLIENT_UDP_PORT,
  // CHAT_BROADCAST_ADDRESS and CHAT_PING_INTERVAL_MS (for tests that cannot wait for 30 s rounds).
  // A variable that is not a valid port or a positive number is an error.
  static TServerConfig FromEnvironment();
};

}  // namespace ServerU
