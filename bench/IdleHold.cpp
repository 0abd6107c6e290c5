#include "IdleHold.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace Bench {

TIdleHold::TIdleHold(std::uint16_t port, int count) : Port(port), Count(count)
{
  Epoll = ::epoll_create1(EPOLL_CLOEXEC);
}

TIdleHold::~TIdleHold()
{
  Release();
  if (Epoll >= 0)
    ::close(Epoll);
}

TIdleResult TIdleHold::Hold(std::chrono::milliseconds hold)
{
  sockaddr_in server{};
  server.sin_family = AF_INET;
  server.sin_port = htons(Port);
  server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  for (int i = 0; i < Count; ++i) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
      break;
    // Non-blocking: a full accept backlog must not stall the loop; the kernel finishes the handshake.
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&server), sizeof server) != 0 && errno != EINPROGRESS) {
      ::close(fd);
      break;
    }
    epoll_event event{};
    event.events = EPOLLIN | EPOLLRDHUP;
    event.data.u32 = static_cast<std::uint32_t>(Fds.size());
    ::epoll_ctl(Epoll, EPOLL_CTL_ADD, fd, &event);
    Fds.push_back(fd);
    ++Opened;
  }
  // Whatever a server says to a silent connection (notices, a ping) is read and dropped; only an
  // end of stream or an error counts as a closed connection.
  const auto end = std::chrono::steady_clock::now() + hold;
  char buffer[4096];
  epoll_event events[256];
  while (std::chrono::steady_clock::now() < end) {
    const int n = ::epoll_wait(Epoll, events, 256, 50);
    for (int i = 0; i < n; ++i) {
      int& fd = Fds[events[i].data.u32];
      if (fd < 0)
        continue;
      const ssize_t got = ::read(fd, buffer, sizeof buffer);
      if (got == 0 || (got < 0 && errno != EAGAIN && errno != EINTR)) {
        ::epoll_ctl(Epoll, EPOLL_CTL_DEL, fd, nullptr);
        ::close(fd);
        fd = -1;
        ++Closed;
      }
    }
  }
  return {Opened, Opened - Closed};
}

void TIdleHold::Release()
{
  for (int& fd : Fds)
    if (fd >= 0) {
      ::close(fd);
      fd = -1;
    }
  Fds.clear();
}

}  // namespace Bench
