/*
 * Wraps an IPv4 UDP socket bound to a port on every interface, with broadcast sends allowed, so
 * tests can send datagrams to an address and wait for what comes back. Receive waits up to the
 * timeout, then reads one datagram and returns its bytes with the sender's dotted address. A
 * timeout or failed read gives no value. The destructor closes the descriptor.
 */
#include "Datagrams.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace Testing {

TDatagramSocket::TDatagramSocket(std::uint16_t port) : Fd(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0))
{
  // SO_REUSEADDR lets this port be bound again while another socket that also set it holds it.
  const int on = 1;
  ::setsockopt(Fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
  ::setsockopt(Fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_ANY);
  if (::bind(Fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
    throw std::runtime_error("cannot bind UDP port " + std::to_string(port));
}

TDatagramSocket::~TDatagramSocket()
{
  ::close(Fd);
}

void TDatagramSocket::SendTo(const std::string& text, const std::string& to, std::uint16_t port)
{
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  ::inet_pton(AF_INET, to.c_str(), &address.sin_addr);
  if (::sendto(Fd, text.data(), text.size(), 0, reinterpret_cast<sockaddr*>(&address), sizeof address) < 0)
    throw std::runtime_error("cannot send a datagram to " + to);
}

std::optional<TDatagram> TDatagramSocket::Receive(std::chrono::milliseconds timeout)
{
  pollfd wait{Fd, POLLIN, 0};
  // Zero means the timeout passed and a negative value means poll failed; both give no value.
  if (::poll(&wait, 1, static_cast<int>(timeout.count())) <= 0)
    return std::nullopt;
  // A longer datagram is cut to its first 512 bytes, and the rest is lost.
  char buffer[512];
  sockaddr_in from{};
  socklen_t size = sizeof from;
  const ssize_t got = ::recvfrom(Fd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &size);
  if (got < 0)
    return std::nullopt;
  char text[INET_ADDRSTRLEN] = {};
  ::inet_ntop(AF_INET, &from.sin_addr, text, sizeof text);
  return TDatagram{std::string(buffer, static_cast<std::size_t>(got)), text};
}

}  // namespace Testing
