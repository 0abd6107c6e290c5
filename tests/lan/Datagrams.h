#pragma once
// Discovery datagrams as a searching client sends and receives them, for tests on LAN hosts.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace Testing {

struct TDatagram {
  std::string Text;
  std::string From;  // sender's address
};

class TDatagramSocket {
public:
  // Bound to `port` on every address of the current namespace, broadcast allowed.
  explicit TDatagramSocket(std::uint16_t port);
  ~TDatagramSocket();
  TDatagramSocket(const TDatagramSocket&) = delete;
  TDatagramSocket& operator=(const TDatagramSocket&) = delete;

  void SendTo(const std::string& text, const std::string& address, std::uint16_t port);
  std::optional<TDatagram> Receive(std::chrono::milliseconds timeout);

private:
  int Fd = -1;
};

}  // namespace Testing
