/*
 * Gets free ports from the kernel by binding to port 0 on every address and reading the assigned
 * port back with getsockname.
 */
#include "Ports.h"

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

namespace Testing {

int BoundSocket(int type, std::uint16_t& port)
{
  const int fd = ::socket(AF_INET, type | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_ANY);
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t size = sizeof address;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
  port = ntohs(address.sin_port);
  if (type == SOCK_STREAM)
    ::listen(fd, 1);
  return fd;
}

std::uint16_t FreePort(int type)
{
  std::uint16_t port = 0;
  ::close(BoundSocket(type, port));
  return port;
}

}  // namespace Testing
