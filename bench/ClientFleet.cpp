/*
 * Measures how a chat server fans out messages, using many nonblocking loopback clients driven by
 * one epoll loop. Join connects the clients in batches and waits until each one reports joining.
 * It then waits for the server to go quiet and sends one calibration message, which shows how many
 * bytes the server adds around a text, so later messages can be padded to Load.LineSize. Measure
 * lets the senders write sequenced, timestamped messages under a window and an optional pace,
 * while Poll passes every readable socket through Read, HandleLine and HandleMessage, which count
 * first copies, duplicates and latencies. Sequence numbers and drop counts persist across runs, so
 * Result subtracts what earlier runs left.
 */
#include "ClientFleet.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <charconv>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <stdexcept>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace Bench {
namespace {

// Every time here is nanoseconds since Epoch, as NowNs returns it; the limits below are written as
// milliseconds times NsPerMs.
constexpr std::uint64_t NsPerMs = 1'000'000;
// ngircd takes new connections at about a dozen a second.
constexpr std::uint64_t JoinBatchLimitNs = 40'000 * NsPerMs;
// The join floods every client with "ONL" lines; the run starts once they have stopped this long.
constexpr std::uint64_t QuietNs = 300 * NsPerMs;
// Bounds Settle when the server never falls quiet for QuietNs.
constexpr std::uint64_t SettleLimitNs = 20'000 * NsPerMs;
// After the last message is written, how long its copies may take to arrive before they count as missing.
constexpr std::uint64_t DrainLimitNs = 3000 * NsPerMs;
// How long Calibrate waits for the last client's copy of the calibration line.
constexpr std::uint64_t CalibrationLimitNs = 10'000 * NsPerMs;
// One read takes at most this many bytes; the line reader keeps any partial line until the next
// read.
constexpr std::size_t ReadSize = 64 * 1024;
constexpr int MaxEvents = 256;
// The text of the one message that measures how much a server adds around a text.
constexpr std::string_view CalibrationText = "calibrate";

// Reads errno, so it has to be built right after the failing call, before another call can change
// errno.
std::runtime_error SystemError(const char* what)
{
  return std::runtime_error(std::string(what) + ": " + std::strerror(errno));
}

// Reads a decimal number up to `stop`; advances `text` past the stop character.
template <typename T>
bool TakeNumber(std::string_view& text, char stop, T& value)
{
  // Example: text "12:345:..." with stop ':' gives 12 and leaves "345:...". It fails on no digits,
  // on a value too large for T, at the end of the text, or when the next character is not `stop`.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end == text.data() + text.size() || *end != stop)
    return false;
  text.remove_prefix(static_cast<std::size_t>(end - text.data()) + 1);
  return true;
}

}  // namespace

// Every client slot exists from here on but has no socket until Connect; sender i always writes
// through client i, so the first Load.Senders clients are the senders.
TClientFleet::TClientFleet(std::uint16_t port, const TLoad& load, const TDialect& dialect)
    : Port(port),
      Load(load),
      Dialect(dialect),
      ReadBuffer(ReadSize)
{
  Epoll = ::epoll_create1(EPOLL_CLOEXEC);
  if (Epoll < 0)
    throw SystemError("epoll_create1");
  Clients.resize(static_cast<std::size_t>(Load.Clients));
  for (int i = 0; i < Load.Senders; ++i)
    Senders.push_back({.Client = i});
}

// Only sockets still open are closed, since Drop sets Fd to -1 on the others.
TClientFleet::~TClientFleet()
{
  for (auto& client : Clients)
    if (client.Fd >= 0)
      ::close(client.Fd);
  ::close(Epoll);
}

// Measured from Epoch, the construction time, so the send times written into messages and the read
// times compare on one clock.
std::uint64_t TClientFleet::NowNs() const
{
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - Epoch).count());
}

// ---- joining

void TClientFleet::Connect(int index)
{
  // Index lets code that only has a TClient& find the epoll slot; LastSeq starts at 0 for each
  // sender, so that sender's first sequence number, 1, counts as new.
  TClient& client = Clients[static_cast<std::size_t>(index)];
  client.Index = index;
  client.LastSeq.assign(Senders.size(), 0);
  client.Fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (client.Fd < 0)
    throw SystemError("socket");
  sockaddr_in server{};
  server.sin_family = AF_INET;
  server.sin_port = htons(Port);
  server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Loopback connects complete in the kernel's backlog, without waiting for the engine to accept.
  if (::connect(client.Fd, reinterpret_cast<const sockaddr*>(&server), sizeof server) != 0)
    throw SystemError("connect");
  // The clients must not add delays of their own to what is measured.
  const int one = 1;
  ::setsockopt(client.Fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  ::fcntl(client.Fd, F_SETFL, ::fcntl(client.Fd, F_GETFL) | O_NONBLOCK);
  // The client index travels as the epoll data, and Poll uses it to find the slot.
  epoll_event event{};
  event.events = EPOLLIN;
  event.data.u32 = static_cast<std::uint32_t>(index);
  if (::epoll_ctl(Epoll, EPOLL_CTL_ADD, client.Fd, &event) != 0)
    throw SystemError("epoll_ctl");
  // Nicks of one width, so every sender's lines have the same size.
  char nick[16];
  // For example, index 42 gives "c00042".
  std::snprintf(nick, sizeof nick, "c%05d", index);
  // Out is assigned rather than appended because a new client has nothing queued; Flush writes
  // what the socket takes and arms EPOLLOUT for the rest.
  client.Out = Dialect.Hello(nick);
  Flush(client);
}

// JoinedCount counts every client joined so far, so reaching `to` needs the earlier batches to
// have joined as well. Returns false when the limit runs out first.
bool TClientFleet::JoinBatch(int from, int to)
{
  for (int i = from; i < to; ++i)
    Connect(i);
  const std::uint64_t deadline = NowNs() + JoinBatchLimitNs;
  while (JoinedCount < to && NowNs() < deadline)
    Poll(5);
  return JoinedCount >= to;
}

// LastLineNs is set by Read, so this polls until no line has arrived for QuietNs, or until
// SettleLimitNs has passed.
void TClientFleet::Settle()
{
  const std::uint64_t deadline = NowNs() + SettleLimitNs;
  while (NowNs() < deadline && NowNs() - LastLineNs < QuietNs)
    Poll(20);
}

bool TClientFleet::Join()
{
  const std::uint64_t start = NowNs();
  // A batch of at least 1 keeps the loop moving when Load.JoinBatch is 0 or negative.
  const int batch = std::max(1, Load.JoinBatch);
  for (int from = 0; from < Load.Clients; from += batch)
    if (!JoinBatch(from, std::min(Load.Clients, from + batch)))
      return false;
  // JoinSeconds covers the connects and the joins only, not the settling or the calibration that
  // follow.
  JoinSeconds = static_cast<double>(NowNs() - start) / 1e9;
  Settle();
  return Calibrate();
}

bool TClientFleet::Calibrate()
{
  // The first client says the calibration text, but HandleMessage records its size only when the
  // last client reads it, so CalibrationSize is the size of a delivered copy.
  TClient& sender = Clients.front();
  sender.Out += Dialect.Say(CalibrationText);
  Flush(sender);
  const std::uint64_t deadline = NowNs() + CalibrationLimitNs;
  while (CalibrationSize == 0 && NowNs() < deadline)
    Poll(5);
  // For example, a delivered line of 40 bytes for the 9-byte text gives an Overhead of 31.
  Overhead = CalibrationSize - CalibrationText.size();
  Settle();
  return CalibrationSize != 0;
}

std::string TClientFleet::Padded(std::string text) const
{
  // Pads with 'x' until text plus Overhead equals LineSize. With LineSize 100, Overhead 31 and a
  // 20-byte text, the result is 69 bytes. A text that is already long enough, or LineSize 0, is
  // left unchanged.
  if (Load.LineSize > Overhead + text.size())
    text.resize(Load.LineSize - Overhead, 'x');
  return text;
}

// The client whose copy of a sender's message tells the sender it went round: itself where the
// server echoes, else the last client, which never sends.
int TClientFleet::Observer(const TSender& sender) const
{
  return Dialect.EchoesToSender() ? sender.Client : Load.Clients - 1;
}

std::uint64_t TClientFleet::Recipients() const
{
  const auto clients = static_cast<std::uint64_t>(Load.Clients);
  // Copies each message makes: one per client when the server echoes, else one per client except
  // the sender.
  return Dialect.EchoesToSender() ? clients : clients - 1;
}

// ---- the event loop

void TClientFleet::Poll(int timeoutMs)
{
  epoll_event events[MaxEvents];
  // When epoll_wait fails, count is -1 and the loop does nothing.
  const int count = ::epoll_wait(Epoll, events, MaxEvents, timeoutMs);
  for (int i = 0; i < count; ++i) {
    TClient& client = Clients[events[i].data.u32];
    if (client.Fd >= 0 && (events[i].events & (EPOLLIN | EPOLLHUP | EPOLLERR)))
      Read(client);
    // Fd is checked again because Read may have dropped the client.
    if (client.Fd >= 0 && (events[i].events & EPOLLOUT))
      Flush(client);
  }
}

void TClientFleet::Read(TClient& client)
{
  // Makes one read per event; the registration has no EPOLLET, so data left in the socket raises
  // the event again on the next Poll.
  const ssize_t n = ::read(client.Fd, ReadBuffer.data(), ReadBuffer.size());
  if (n < 0 && (errno == EAGAIN || errno == EINTR))
    return;
  // A return of 0 means the server closed the connection; it and every other error drop the
  // client.
  if (n <= 0) {
    Drop(client);
    return;
  }
  // One clock reading for the whole read: its lines all became readable together.
  const std::uint64_t readNs = NowNs();
  LastLineNs = readNs;
  client.Reader.Feed(std::string_view(ReadBuffer.data(), static_cast<std::size_t>(n)));
  // Line is a member, reused as the buffer for each complete line.
  while (client.Reader.Next(Line) == Protocol::TLineReader::TStatus::Line)
    HandleLine(client, Line, readNs);
  // Sends whatever the dialect queued in Out while the lines were read.
  Flush(client);
}

void TClientFleet::HandleLine(TClient& client, std::string_view line, std::uint64_t readNs)
{
  // Read may append a reply to client.Out; Read sends it with its own Flush afterwards.
  const TReadLine read = Dialect.Read(line, client.Out);
  if (read.Kind == TReadLine::Message)
    HandleMessage(client, read.Text, line.size(), readNs);
  else if (read.Kind == TReadLine::Joined && !client.Joined) {
    client.Joined = true;
    ++JoinedCount;
  }
}

// text: "t" sender ":" sequence ":" nanoseconds ":" padding
void TClientFleet::HandleMessage(TClient& client, std::string_view text, std::size_t lineSize, std::uint64_t readNs)
{
  if (text == CalibrationText) {
    // Copies of the calibration line read by the other clients are ignored.
    if (client.Index == Load.Clients - 1)
      CalibrationSize = lineSize;
    return;
  }
  if (!text.starts_with('t'))
    return;
  text.remove_prefix(1);
  std::size_t sender = 0;
  std::uint32_t sequence = 0;
  std::uint64_t sentNs = 0;
  // A line that does not match the format, or names a sender out of range, is skipped without
  // being counted.
  if (!TakeNumber(text, ':', sender) || !TakeNumber(text, ':', sequence) || !TakeNumber(text, ':', sentNs) ||
      sender >= Senders.size())
    return;
  std::uint32_t& last = client.LastSeq[sender];
  // LastSeq holds the highest number read, so a re-sent copy or an older copy counts as a
  // duplicate. With last at 5, sequence 5 or 3 is a duplicate, while 7 counts as delivered even if
  // 6 never came.
  if (sequence <= last) {
    ++Duplicates;
    return;
  }
  last = sequence;
  ++Delivered;
  LastDeliveryNs = readNs;
  // Latency is the read time minus the send time the sender wrote into the text; both come from
  // NowNs.
  Latencies.Add(readNs - sentNs);
  // Only the observer's copy advances Echoed, and Echoed opens the sender's window in MaySend.
  if (Observer(Senders[sender]) == client.Index)
    Senders[sender].Echoed = sequence;
}

void TClientFleet::Flush(TClient& client)
{
  // Output queued for a dropped client is discarded.
  if (client.Fd < 0) {
    client.Out.clear();
    return;
  }
  std::size_t done = 0;
  while (done < client.Out.size()) {
    // MSG_NOSIGNAL makes a write to a closed connection fail with EPIPE instead of raising
    // SIGPIPE.
    const ssize_t n = ::send(client.Fd, client.Out.data() + done, client.Out.size() - done, MSG_NOSIGNAL);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR)
      continue;
    if (n < 0 && errno == EAGAIN)
      break;
    // A return of 0, or any error other than EINTR and EAGAIN, drops the client.
    Drop(client);
    return;
  }
  // The unsent tail stays in Out, and EPOLLOUT stays armed only while something is left.
  client.Out.erase(0, done);
  WatchWrites(client, !client.Out.empty());
}

void TClientFleet::WatchWrites(TClient& client, bool on)
{
  // epoll_ctl is called only when the state changes; Watching mirrors what is registered.
  if (client.Watching == on)
    return;
  client.Watching = on;
  epoll_event event{};
  event.events = on ? EPOLLIN | EPOLLOUT : EPOLLIN;
  event.data.u32 = static_cast<std::uint32_t>(client.Index);
  ::epoll_ctl(Epoll, EPOLL_CTL_MOD, client.Fd, &event);
}

void TClientFleet::Drop(TClient& client)
{
  ::epoll_ctl(Epoll, EPOLL_CTL_DEL, client.Fd, nullptr);
  ::close(client.Fd);
  // Fd -1 marks the slot as dead for Poll, Flush and Finished.
  client.Fd = -1;
  client.Out.clear();
  ++DroppedCount;
}

// ---- sending

void TClientFleet::StartSenders(std::uint64_t startNs)
{
  // Paced senders are spread over one period, so their messages do not arrive at the engine together.
  const double period = Load.Rate > 0 ? 1e9 / Load.Rate : 0;
  // SentBefore holds the count at the start of this run, so pacing and the message count cover
  // this run only.
  for (auto& sender : Senders)
    sender.SentBefore = sender.Sent;
  // With Rate 100 and 4 senders, the period is 10 ms and the first messages fall due at start + 0,
  // 2.5, 5 and 7.5 ms; with Rate 0, all fall due at the start.
  for (std::size_t i = 0; i < Senders.size(); ++i)
    Senders[i].FirstDueNs =
        startNs + static_cast<std::uint64_t>(period * static_cast<double>(i) / static_cast<double>(Senders.size()));
}

bool TClientFleet::MaySend(const TSender& sender, std::uint64_t nowNs) const
{
  // Messages written but not yet echoed. With Window 8, Sent 20 and Echoed 12, the sender waits.
  if (sender.Sent - sender.Echoed >= static_cast<std::uint32_t>(Load.Window))
    return false;
  if (Load.Rate <= 0)
    return true;
  // Message n of this run falls due at FirstDueNs plus n/Rate seconds; with Rate 1000, message 2
  // is due 2 ms after FirstDueNs. The schedule never moves, so a sender that falls behind writes a
  // burst to catch up.
  return nowNs >= sender.FirstDueNs + static_cast<std::uint64_t>(static_cast<double>(sender.Sent - sender.SentBefore) *
                                                                 1e9 / Load.Rate);
}

bool TClientFleet::Finished(const TSender& sender, std::uint64_t nowNs, std::uint64_t endNs) const
{
  // A sender is finished at the end time, after Load.Messages messages in this run, or once its
  // client has been dropped.
  return nowNs >= endNs || (Load.Messages != 0 && sender.Sent - sender.SentBefore >= Load.Messages) ||
         Clients[static_cast<std::size_t>(sender.Client)].Fd < 0;
}

// True while some sender still has messages to send.
bool TClientFleet::PumpSenders(std::uint64_t nowNs, std::uint64_t endNs)
{
  bool busy = false;
  for (std::size_t i = 0; i < Senders.size(); ++i) {
    // Bounded by the window and the message count.
    while (!Finished(Senders[i], nowNs, endNs) && MaySend(Senders[i], nowNs))
      Send(static_cast<int>(i));
    // A sender held back only by the window or the pace still counts as busy.
    busy = busy || !Finished(Senders[i], nowNs, endNs);
  }
  return busy;
}

void TClientFleet::Send(int senderIndex)
{
  TSender& sender = Senders[static_cast<std::size_t>(senderIndex)];
  TClient& client = Clients[static_cast<std::size_t>(sender.Client)];
  // Sent is raised first, so sequence numbers start at 1, which matches LastSeq starting at 0.
  ++sender.Sent;
  // The text is "t<sender>:<sequence>:<send time>:" plus padding, and the send time is read as the
  // message is written.
  client.Out += Dialect.Say(Padded("t" + std::to_string(senderIndex) + ":" + std::to_string(sender.Sent) + ":" +
                                   std::to_string(NowNs()) + ":"));
  Flush(client);
}

bool TClientFleet::AllDelivered() const
{
  std::uint64_t sent = 0;
  for (const auto& sender : Senders)
    sent += sender.Sent;
  // For example, 50 messages in this run and 100 clients without echo give 99 recipients, so 4950
  // copies are expected.
  return Delivered >= (sent - SentBefore) * Recipients();
}

TFanoutResult TClientFleet::Measure(double rate, std::chrono::milliseconds duration, int window)
{
  // The new values stay in Load, so a later Measure() without arguments reuses them.
  Load.Rate = rate;
  Load.Duration = duration;
  Load.Window = window;
  return Measure();
}

TFanoutResult TClientFleet::Measure()
{
  // The counters are reset, but Sent and LastSeq are kept, so sequence numbers go on from the
  // previous run.
  SentBefore = 0;
  for (const auto& sender : Senders)
    SentBefore += sender.Sent;
  Delivered = 0;
  Duplicates = 0;
  DroppedBefore = DroppedCount;
  LastDeliveryNs = 0;
  Latencies.Clear();
  StartNs = NowNs();
  StartSenders(StartNs);
  const std::uint64_t sendEnd = StartNs + static_cast<std::uint64_t>(Load.Duration.count()) * NsPerMs;
  // The drain deadline starts out relative to sendEnd, but it is reset to now + DrainLimitNs once
  // sending actually stops.
  std::uint64_t drainEnd = sendEnd + DrainLimitNs;
  for (bool sending = true;;) {
    const std::uint64_t now = NowNs();
    // This assignment inside the condition ends sending at most once, and only then restarts the
    // drain deadline.
    if (sending && !(sending = PumpSenders(now, sendEnd)))
      drainEnd = now + DrainLimitNs;
    // The run ends early once every expected copy has arrived; otherwise it ends at drainEnd, and
    // Result reports the copies still missing as Missing.
    if ((!sending && AllDelivered()) || now >= drainEnd)
      break;
    // Short waits while sending keep a paced sender close to its schedule.
    Poll(sending ? 1 : 10);
  }
  return Result();
}

TFanoutResult TClientFleet::Result()
{
  TFanoutResult result;
  result.JoinSeconds = JoinSeconds;
  for (const auto& sender : Senders)
    result.Sent += sender.Sent;
  result.Sent -= SentBefore;
  result.Delivered = Delivered;
  result.Duplicates = Duplicates;
  const std::uint64_t expected = result.Sent * Recipients();
  result.Missing = expected > Delivered ? expected - Delivered : 0;
  result.Dropped = DroppedCount - DroppedBefore;
  // Runs to the last first copy read; it is 0 when nothing was delivered.
  result.Seconds = static_cast<double>(LastDeliveryNs > StartNs ? LastDeliveryNs - StartNs : 0) / 1e9;
  result.P50Ms = Latencies.PercentileMs(0.50);
  result.P99Ms = Latencies.PercentileMs(0.99);
  // The 1.0 percentile is the largest latency.
  result.MaxMs = Latencies.PercentileMs(1.0);
  return result;
}

}  // namespace Bench
