#pragma once
// Servers that only answer the search: datagram sockets on loopback addresses that answer every
// probe from the servers' port, so that a search hears several servers on one machine.
#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "Ports.h"

namespace Testing {

// A datagram socket bound to ip:port, shared (SO_REUSEADDR) and allowed to broadcast; -1 when the
// bind fails.
int BoundUdp(const std::string& ip, std::uint16_t port);
// Sends `text` from `fd` to the loopback broadcast address on `port`.
void SendDatagram(int fd, std::uint16_t port, std::string_view text);

// Each address answers every probe on `serverPort` with "SERVER" to `clientPort`, from its own
// loopback address on the servers' port.
class TScriptedServers {
public:
  TScriptedServers(std::uint16_t serverPort, std::uint16_t clientPort, const std::vector<std::string>& addresses);
  ~TScriptedServers();
  TScriptedServers(const TScriptedServers&) = delete;
  TScriptedServers& operator=(const TScriptedServers&) = delete;

  bool Ready() const;
  std::atomic<int> Probes{0};

private:
  int Listener = -1;
  std::vector<int> Senders;
  std::atomic<bool> Stop{false};
  std::thread Thread;
};

}  // namespace Testing
