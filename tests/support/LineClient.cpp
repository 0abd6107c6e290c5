#include "LineClient.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

#include "Scramble.h"

namespace Testing {

TLineClient::TLineClient(std::uint16_t port, const std::string& source)
{
  Socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (Socket < 0)
    throw std::runtime_error(std::string("socket: ") + std::strerror(errno));
  sockaddr_in local{};
  local.sin_family = AF_INET;
  ::inet_pton(AF_INET, source.c_str(), &local.sin_addr);
  if (::bind(Socket, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0)
    throw std::runtime_error(std::string("bind: ") + std::strerror(errno));
  sockaddr_in server{};
  server.sin_family = AF_INET;
  server.sin_port = htons(port);
  ::inet_pton(AF_INET, "127.0.0.1", &server.sin_addr);
  if (::connect(Socket, reinterpret_cast<sockaddr*>(&server), sizeof server) != 0)
    throw std::runtime_error(std::string("connect: ") + std::strerror(errno));
  const int one = 1;
  ::setsockopt(Socket, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

TLineClient::~TLineClient()
{
  Close();
}

void TLineClient::Send(std::string_view line)
{
  SendRaw(Protocol::FrameLine(Protocol::Scramble(line, Key, Protocol::TDirection::Forward)));
}

void TLineClient::SendRaw(std::string_view bytes)
{
  while (!bytes.empty()) {
    const ssize_t n = ::send(Socket, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR)
        continue;
      throw std::runtime_error(std::string("send: ") + std::strerror(errno));
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

bool TLineClient::Fill(std::chrono::steady_clock::time_point deadline)
{
  if (PeerClosed)
    return false;
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  if (left.count() <= 0)
    return false;
  pollfd entry{Socket, POLLIN, 0};
  if (::poll(&entry, 1, static_cast<int>(left.count())) <= 0)
    return false;
  char buffer[64 * 1024];
  const ssize_t n = ::recv(Socket, buffer, sizeof buffer, 0);
  if (n <= 0) {
    PeerClosed = true;
    return false;
  }
  Reader.Feed(std::string_view(buffer, static_cast<std::size_t>(n)));
  return true;
}

std::optional<std::string> TLineClient::Read(std::chrono::milliseconds timeout)
{
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  std::string line;
  for (;;) {
    if (Reader.Next(line) == Protocol::TLineReader::TStatus::Line)
      return Protocol::Scramble(line, Key, Protocol::TDirection::Back);
    if (!Fill(deadline))
      return std::nullopt;
  }
}

std::optional<std::string> TLineClient::ReadUntil(std::string_view prefix, std::chrono::milliseconds timeout)
{
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0)
      return std::nullopt;
    auto line = Read(left);
    if (!line || line->starts_with(prefix))
      return line;
  }
}

bool TLineClient::Silent(std::chrono::milliseconds time)
{
  return !Read(time).has_value();
}

std::optional<std::string> TLineClient::ReadBytes(std::size_t count, std::chrono::milliseconds timeout)
{
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (Reader.Buffered() < count)
    if (!Fill(deadline))
      return std::nullopt;
  std::string rest = Reader.TakeRest();
  Reader.Feed(std::string_view(rest).substr(count));
  rest.resize(count);
  return rest;
}

bool TLineClient::ReadBytesStreamed(std::size_t count, const std::function<void(std::string_view)>& sink,
                                    std::chrono::milliseconds timeout)
{
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (count > 0) {
    if (Reader.Buffered() == 0 && !Fill(deadline))
      return false;
    std::string block = Reader.TakeRest();
    const std::size_t used = std::min(count, block.size());
    sink(std::string_view(block).substr(0, used));
    Reader.Feed(std::string_view(block).substr(used));
    count -= used;
  }
  return true;
}

bool TLineClient::WaitClosed(std::chrono::milliseconds timeout)
{
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!PeerClosed) {
    if (!Fill(deadline) && !PeerClosed)
      return false;
    Reader.TakeRest();
  }
  return true;
}

void TLineClient::ShutdownWrite()
{
  ::shutdown(Socket, SHUT_WR);
}

void TLineClient::Close()
{
  if (Socket >= 0)
    ::close(Socket);
  Socket = -1;
}

}  // namespace Testing
