#include "Connection.h"

namespace ServerU {
namespace {

constexpr std::size_t MaxBuffersPerWrite = 256;
constexpr std::size_t FileBlockSize = 64 * 1024;

std::string PeerAddress(const asio::ip::tcp::socket& socket)
{
  std::error_code error;
  const auto endpoint = socket.remote_endpoint(error);
  if (error)
    return std::string(TConnection::UnknownPeer);
  const auto address = endpoint.address();
  // An IPv4 peer on a dual-stack socket is still an IPv4 peer (127.0.0.1 has rights of its own).
  if (address.is_v6() && address.to_v6().is_v4_mapped())
    return asio::ip::make_address_v4(asio::ip::v4_mapped, address.to_v6()).to_string();
  return address.to_string();
}

}  // namespace

TConnection::TConnection(asio::ip::tcp::socket socket, TConnectionEvents& events, const TServerConfig& config)
    : Socket(std::move(socket)),
      QuietTimer(Socket.get_executor()),
      CloseTimer(Socket.get_executor()),
      Events(events),
      Config(config),
      Ip(PeerAddress(Socket))
{
}

void TConnection::Start()
{
  DoRead();
}

// ---- reading

void TConnection::DoRead()
{
  Socket.async_read_some(asio::buffer(ReadBuffer),
                         [self = shared_from_this()](std::error_code error, std::size_t size) { self->HandleRead(error, size); });
}

void TConnection::HandleRead(std::error_code error, std::size_t size)
{
  if (error) {
    ReportEnded(error);
    return;
  }
  if (Closing()) {
    // Input after we decided to close is not handled; keep reading so the close is noticed.
    DoRead();
    return;
  }
  const std::string_view bytes(ReadBuffer.data(), size);
  if (Raw)
    Events.ConnectionRaw(shared_from_this(), bytes);
  else {
    Reader.Feed(bytes);
    DeliverLines();
  }
  if (!EndReported)
    DoRead();
}

void TConnection::DeliverLines()
{
  std::string line;
  while (!Raw && !Closing() && !EndReported) {
    switch (Reader.Next(line)) {
    case Protocol::TLineReader::TStatus::NeedMore:
      return;
    case Protocol::TLineReader::TStatus::TooLong:
      Abort();
      ReportEnded(asio::error::message_size);
      return;
    case Protocol::TLineReader::TStatus::Line:
      Events.ConnectionLine(shared_from_this(), line);
      break;
    }
  }
}

void TConnection::SwitchToRaw()
{
  Raw = true;
  std::string rest = Reader.TakeRest();
  if (!rest.empty())
    Events.ConnectionRaw(shared_from_this(), rest);
}

void TConnection::ReportEnded(std::error_code error)
{
  if (EndReported)
    return;
  EndReported = true;
  Events.ConnectionEnded(shared_from_this(), error);
}

// ---- writing

bool TConnection::Write(std::string bytes)
{
  const std::size_t size = bytes.size();
  return Enqueue(std::move(bytes), size);
}

void TConnection::WriteFile(std::shared_ptr<TFileStream> file)
{
  // The file's bytes stream from disk; only what is held in memory counts against the limit.
  Enqueue(std::move(file), 0);
}

bool TConnection::Enqueue(TItem item, std::size_t size)
{
  std::unique_lock lock(Mutex);
  if (IsClosing || IsClosed)
    return true;
  if (Queued + size > Config.OutboundLimit)
    return false;
  Queued += size;
  Queue.push_back(std::move(item));
  if (!Writing) {
    Writing = true;
    lock.unlock();
    asio::post(Socket.get_executor(), [self = shared_from_this()] { self->DoWrite(); });
  }
  return true;
}

void TConnection::DoWrite()
{
  std::unique_lock lock(Mutex);
  if (IsClosed)
    return;
  if (Queue.empty()) {
    Writing = false;
    if (IsClosing) {
      lock.unlock();
      Shutdown();
    }
    return;
  }
  if (auto* file = std::get_if<std::shared_ptr<TFileStream>>(&Queue.front())) {
    auto stream = *file;
    lock.unlock();
    WriteFileBlock(std::move(stream));
    return;
  }
  // Everything queued up to the next file goes out in one write.
  std::vector<asio::const_buffer> buffers;
  while (!Queue.empty() && InFlight.size() < MaxBuffersPerWrite && std::holds_alternative<std::string>(Queue.front())) {
    InFlight.push_back(std::move(std::get<std::string>(Queue.front())));
    Queue.pop_front();
  }
  lock.unlock();
  buffers.reserve(InFlight.size());
  for (const auto& bytes : InFlight)
    buffers.push_back(asio::buffer(bytes));
  asio::async_write(Socket, buffers, [self = shared_from_this()](std::error_code error, std::size_t bytes) {
    self->WriteDone(error, bytes);
  });
}

void TConnection::WriteFileBlock(std::shared_ptr<TFileStream> file)
{
  FileBlock.resize(FileBlockSize);
  const std::size_t size = file->Read(FileBlock.data(), FileBlock.size());
  if (size == 0) {
    {
      std::lock_guard lock(Mutex);
      if (!Queue.empty())
        Queue.pop_front();
    }
    StartQuietGap();
    return;
  }
  asio::async_write(Socket, asio::buffer(FileBlock.data(), size),
                    [self = shared_from_this()](std::error_code error, std::size_t) { self->WriteDone(error, 0); });
}

void TConnection::WriteDone(std::error_code error, std::size_t)
{
  std::size_t sent = 0;
  for (const auto& bytes : InFlight)
    sent += bytes.size();
  InFlight.clear();
  bool closing = false;
  {
    std::lock_guard lock(Mutex);
    Queued -= sent;
    if (IsClosed)
      return;
    closing = IsClosing;
  }
  if (error) {
    Events.ConnectionWriteFailed(shared_from_this());
    Shutdown();
    return;
  }
  // A closing connection that still makes progress (a relayed file going out) may finish.
  if (closing)
    ArmCloseTimer();
  DoWrite();
}

void TConnection::ArmCloseTimer()
{
  CloseTimer.expires_after(ShutdownFlushLimit);
  CloseTimer.async_wait([self = shared_from_this()](std::error_code error) {
    if (!error)
      self->Shutdown();
  });
}

void TConnection::StartQuietGap()
{
  QuietTimer.expires_after(Config.FileQuietGap);
  QuietTimer.async_wait([self = shared_from_this()](std::error_code error) {
    if (!error)
      self->DoWrite();
  });
}

// ---- closing

void TConnection::Close()
{
  {
    std::lock_guard lock(Mutex);
    if (IsClosing || IsClosed)
      return;
    IsClosing = true;
  }
  asio::post(Socket.get_executor(), [self = shared_from_this()] {
    self->ArmCloseTimer();
    std::unique_lock lock(self->Mutex);
    if (!self->Writing) {
      lock.unlock();
      self->Shutdown();
    }
  });
}

void TConnection::Abort()
{
  {
    std::lock_guard lock(Mutex);
    if (IsClosed)
      return;
    IsClosing = true;
  }
  asio::post(Socket.get_executor(), [self = shared_from_this()] { self->Shutdown(); });
}

void TConnection::Shutdown()
{
  {
    std::lock_guard lock(Mutex);
    if (IsClosed)
      return;
    IsClosed = true;
    IsClosing = true;
    Queue.clear();
  }
  std::error_code ignored;
  QuietTimer.cancel();
  CloseTimer.cancel();
  Socket.shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
  Socket.close(ignored);
}

bool TConnection::Closing() const
{
  std::lock_guard lock(Mutex);
  return IsClosing;
}

bool TConnection::Closed() const
{
  std::lock_guard lock(Mutex);
  return IsClosed;
}

std::size_t TConnection::QueuedBytes() const
{
  std::lock_guard lock(Mutex);
  return Queued;
}

}  // namespace ServerU
