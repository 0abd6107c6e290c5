/*
 * Drives a TCP connection as a chat peer does: outgoing lines are scrambled with Key and framed,
 * and incoming bytes go to a TLineReader that splits them into lines. Fill is the one place that
 * waits on the socket, with a deadline and EINTR retries; ReadWire, ReadBytes, ReadBytesStreamed
 * and WaitClosed build on it. Read first drains Early, the queue Sync fills with lines that arrive
 * ahead of the version answer. Acknowledge pairs "RPL" with Sync and drops queued copies of the
 * acknowledged line. Raw-byte reads take the reader's buffered rest and feed back what they do not
 * use.
 */
#include "LineClient.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <ostream>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

#include "Scramble.h"

namespace Testing {

namespace {

// A constructor that throws runs no destructor: the socket is closed here, so that a caller that
// tries again until a server listens holds no descriptors for the failed tries.
[[noreturn]] void Fail(int& socket, const char* what)
{
  // errno is saved before close, which may overwrite it.
  const int error = errno;
  ::close(socket);
  socket = -1;
  throw std::runtime_error(std::string(what) + ": " + std::strerror(error));
}

}  // namespace

TLineClient::TLineClient(std::uint16_t port, const std::string& source, const std::string& server)
{
  Socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (Socket < 0)
    throw std::runtime_error(std::string("socket: ") + std::strerror(errno));
  // Port 0 in the local address lets the kernel pick the source port while the source address is
  // fixed, so one test can appear as several 127.x.y.z hosts.
  sockaddr_in local{};
  local.sin_family = AF_INET;
  ::inet_pton(AF_INET, source.c_str(), &local.sin_addr);
  if (::bind(Socket, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0)
    Fail(Socket, "bind");
  sockaddr_in remote{};
  remote.sin_family = AF_INET;
  remote.sin_port = htons(port);
  ::inet_pton(AF_INET, server.c_str(), &remote.sin_addr);
  if (::connect(Socket, reinterpret_cast<sockaddr*>(&remote), sizeof remote) != 0)
    Fail(Socket, "connect");
  // TCP_NODELAY sends each short line at once instead of holding it back to merge with later
  // writes.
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
    // MSG_NOSIGNAL makes a send to a closed peer fail with an error instead of raising SIGPIPE;
    // the loop repeats until partial sends have written every byte.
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
  // A signal (the fuzzer's watchdog alarm, for one) interrupts the wait; that is no time-out.
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // The rest is truncated to whole milliseconds, so less than 1 ms left already counts as a
    // time-out.
    if (left.count() <= 0)
      return false;
    pollfd entry{Socket, POLLIN, 0};
    const int ready = ::poll(&entry, 1, static_cast<int>(left.count()));
    if (ready > 0)
      break;
    // ready == 0 is the poll time-out; any error other than EINTR also ends the wait.
    if (ready == 0 || errno != EINTR)
      return false;
  }
  char buffer[64 * 1024];
  ssize_t n = 0;
  do
    n = ::recv(Socket, buffer, sizeof buffer, 0);
  while (n < 0 && errno == EINTR);
  // Both an orderly close (0) and a receive error set PeerClosed, after which every Fill returns
  // false at once.
  if (n <= 0) {
    PeerClosed = true;
    return false;
  }
  Reader.Feed(std::string_view(buffer, static_cast<std::size_t>(n)));
  return true;
}

std::optional<std::string> TLineClient::ReadWire(std::chrono::steady_clock::time_point deadline)
{
  std::string line;
  for (;;) {
    // The reader may already hold a complete line from an earlier Fill, so it is asked before any
    // wait.
    if (Reader.Next(line) == Protocol::TLineReader::TStatus::Line)
      return line;
    if (!Fill(deadline))
      return std::nullopt;
  }
}

std::optional<std::string> TLineClient::Read(std::chrono::milliseconds timeout)
{
  std::optional<std::string> line;
  // Early holds lines as they came off the wire, so both sources are unscrambled in one place
  // below.
  if (!Early.empty()) {
    line = std::move(Early.front());
    Early.pop_front();
  } else {
    line = ReadWire(std::chrono::steady_clock::now() + timeout);
  }
  if (!line)
    return std::nullopt;
  return Protocol::Scramble(*line, Key, Protocol::TDirection::Back);
}

std::optional<std::string> TLineClient::ReadUntil(std::string_view prefix, std::chrono::milliseconds timeout)
{
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0)
      return std::nullopt;
    // Each Read gets only the time still left, so the whole search stays within one timeout; lines
    // that do not match are dropped.
    auto line = Read(left);
    if (!line || line->starts_with(prefix))
      return line;
  }
}

std::optional<std::string> TLineClient::ReadAck(std::chrono::milliseconds timeout)
{
  auto line = Read(timeout);
  // No acknowledgement is attempted once the server has closed.
  if (line && !PeerClosed) {
    try {
      Acknowledge(*line);
    } catch (const std::runtime_error&) {
      // The server closed meanwhile; there is nothing left to acknowledge.
    }
  }
  return line;
}

bool TLineClient::Sync(std::chrono::milliseconds timeout)
{
  // The version answer is never scrambled.
  constexpr std::string_view VersionAnswer = "2.30";
  Send("GVR");
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  // Lines are compared raw because the version answer comes unscrambled; everything ahead of it is
  // queued in wire form for Read. False when ReadWire times out or the peer closes.
  while (auto line = ReadWire(deadline)) {
    if (*line == VersionAnswer)
      return true;
    Early.push_back(std::move(*line));
  }
  return false;
}

bool TLineClient::Acknowledge(std::string_view line)
{
  bool synced = false;
  try {
    Send("RPL");
    synced = Sync();
  } catch (const std::runtime_error&) {
    // The server closed meanwhile; there is nothing left to acknowledge.
  }
  // Early holds the wire form, so the line is scrambled forward to compare with it; std::erase
  // removes every equal copy.
  const std::string wire = Protocol::Scramble(line, Key, Protocol::TDirection::Forward);
  std::erase(Early, wire);
  return synced;
}

std::optional<std::string> TLineClient::ReadUntilAcked(std::string_view prefix, std::chrono::milliseconds timeout)
{
  auto line = ReadUntil(prefix, timeout);
  if (line)
    Acknowledge(*line);
  return line;
}

std::optional<TSystemNotice> TLineClient::ReadNotice(std::chrono::milliseconds timeout)
{
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // A spent deadline gives nullopt without a read; lines that are not notices are dropped
    // unacknowledged.
    const auto line = left.count() > 0 ? Read(left) : std::nullopt;
    if (!line)
      return std::nullopt;
    if (auto notice = ParseSystemNotice(*line)) {
      Acknowledge(*line);
      return notice;
    }
  }
}

std::optional<std::vector<std::string>> TLineClient::ReadToSync(std::chrono::milliseconds timeout)
{
  try {
    if (!Sync(timeout))
      return std::nullopt;
  } catch (const std::runtime_error&) {
    return std::nullopt;  // the server closed the connection: no barrier
  }
  std::vector<std::string> lines;
  // Early is drained in arrival order and left empty, so a later Read waits on the wire again.
  for (; !Early.empty(); Early.pop_front())
    lines.push_back(Protocol::Scramble(Early.front(), Key, Protocol::TDirection::Back));
  return lines;
}

std::optional<TSystemNotice> ParseSystemNotice(std::string_view line)
{
  constexpr std::string_view toAll = "MSGSystem:";
  constexpr std::string_view toOne = "SPTSystem$#@";
  constexpr std::string_view tail = "$#@clRed$#@";
  // The last colour tail marks the end of the text: "MSGSystem:Hi$#@clRed$#@…" gives a notice to
  // all with Text "Hi".
  const std::size_t end = line.rfind(tail);
  if (end == std::string_view::npos)
    return std::nullopt;
  if (line.starts_with(toAll) && end >= toAll.size())
    return TSystemNotice{true, {}, std::string(line.substr(toAll.size(), end - toAll.size()))};
  if (!line.starts_with(toOne))
    return std::nullopt;
  const std::string_view rest = line.substr(toOne.size(), end - toOne.size());
  const std::size_t nickEnd = rest.find(Sep);
  if (nickEnd == std::string_view::npos)
    return std::nullopt;
  // The addressee ends at the first separator, so "SPTSystem$#@Jana$#@Hi$#@clRed$#@…" gives
  // Addressee "Jana" and Text "Hi"; later separators stay in the text.
  return TSystemNotice{false, std::string(rest.substr(0, nickEnd)), std::string(rest.substr(nickEnd + Sep.size()))};
}

// GoogleTest finds this by name to print notices in failure messages, for example {to Jana: "Hi"}.
void PrintTo(const TSystemNotice& notice, std::ostream* os)
{
  *os << (notice.ToAll ? "{to all" : "{to " + notice.Addressee) << ": \"" << notice.Text << "\"}";
}

std::optional<std::string> TLineClient::ReadBytes(std::size_t count, std::chrono::milliseconds timeout)
{
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (Reader.Buffered() < count)
    if (!Fill(deadline))
      return std::nullopt;
  // Everything buffered is taken and the part past `count` is fed back: with 10 bytes buffered and
  // count 4, four are returned and six stay for the next read.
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
    // Waits only when the reader is empty; a count of 0 returns true at once.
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
    // Buffered data is thrown away on each pass, so lines before the close do not pile up while
    // waiting.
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
  // Setting -1 makes a second Close, such as the destructor's, do nothing.
  Socket = -1;
}

}  // namespace Testing
