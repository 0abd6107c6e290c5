/*
 * Fakes several servers answering the search on one host: one listener on the servers' port takes
 * each probe, and one sender per loopback address, bound to the same port, answers it with a
 * broadcast. A background thread polls the listener until the destructor sets Stop and joins it;
 * Ready tells whether every bind succeeded.
 */
#include "ScriptedServers.h"

#include <algorithm>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace Testing {

int BoundUdp(const std::string& ip, std::uint16_t port)
{
  const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  const int one = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  ::setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &one, sizeof one);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  ::inet_pton(AF_INET, ip.c_str(), &address.sin_addr);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

void SendDatagram(int fd, std::uint16_t port, std::string_view text)
{
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(port);
  ::inet_pton(AF_INET, "127.255.255.255", &to.sin_addr);
  ::sendto(fd, text.data(), text.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
}

TScriptedServers::TScriptedServers(std::uint16_t serverPort, std::uint16_t clientPort,
                                   const std::vector<std::string>& addresses)
{
  Listener = BoundUdp("0.0.0.0", serverPort);
  for (const auto& address : addresses)
    Senders.push_back(BoundUdp(address, serverPort));
  Thread = std::thread([this, clientPort] {
    char buffer[64];
    while (!Stop) {
      pollfd entry{Listener, POLLIN, 0};
      // The 20 ms poll bound limits how long the thread takes to see Stop, and so how long the
      // destructor's join waits.
      if (::poll(&entry, 1, 20) <= 0)
        continue;
      if (::recv(Listener, buffer, sizeof buffer, 0) <= 0)
        continue;
      // Probes is atomic, so a test can read from its own thread how many probes arrived.
      ++Probes;
      for (const int sender : Senders)
        SendDatagram(sender, clientPort, "SERVER");
    }
  });
}

TScriptedServers::~TScriptedServers()
{
  // Stop must be set before join, or the thread would never leave its loop.
  Stop = true;
  Thread.join();
  ::close(Listener);
  for (const int sender : Senders)
    ::close(sender);
}

bool TScriptedServers::Ready() const
{
  return Listener >= 0 && std::all_of(Senders.begin(), Senders.end(), [](int fd) { return fd >= 0; });
}

}  // namespace Testing
