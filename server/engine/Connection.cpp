#include "Connection.h"

#include <algorithm>
#include <array>
#include <cerrno>

#include <sys/socket.h>
#include <sys/uio.h>

#include "FlushList.h"

namespace ServerU {
namespace {

// Written blocks keep their memory for the next ones, in a pool of the io thread rather than in
// each connection, so a quiet client holds none. The pool is bounded by the pieces it can hold in
// all, enough for one block per client of a busy large room; larger blocks go back.
constexpr std::size_t PooledBlockPieces = 4096;
constexpr std::size_t PooledPieces = 256 * 1024;
constexpr std::size_t FreshBlockPieces = 16;
// Pieces per gathering write; the system takes up to IOV_MAX (1024).
constexpr std::size_t GatherLimit = 256;
constexpr std::chrono::microseconds ShortestBatchGap{1000};
constexpr std::chrono::microseconds LongestBatchGap{16000};
constexpr std::chrono::microseconds BatchGapPerClient{15};

using TPieces = std::vector<TShared>;

struct TBlockPool {
  std::vector<TPieces> Blocks;
  std::size_t Pieces = 0;  // the capacity of all pooled blocks
};

TBlockPool& BlockPool()
{
  thread_local TBlockPool pool;
  return pool;
}

TPieces TakeBlock()
{
  auto& pool = BlockPool();
  if (pool.Blocks.empty()) {
    TPieces block;
    block.reserve(FreshBlockPieces);
    return block;
  }
  TPieces block = std::move(pool.Blocks.back());
  pool.Blocks.pop_back();
  pool.Pieces -= block.capacity();
  return block;
}

void GiveBlock(TPieces& block)
{
  auto& pool = BlockPool();
  block.clear();
  if (block.capacity() <= PooledBlockPieces && pool.Pieces + block.capacity() <= PooledPieces) {
    pool.Pieces += block.capacity();
    pool.Blocks.push_back(std::move(block));
  }
  TPieces().swap(block);
}
constexpr std::size_t FileBlockSize = 64 * 1024;
constexpr std::size_t ReadBlockSize = 64 * 1024;

// Reads go through one buffer per io thread: a connection waits for input without a buffer of its
// own, which keeps an idle or quiet client down to its bookkeeping.
std::vector<char>& ReadBlock()
{
  thread_local std::vector<char> block(ReadBlockSize);
  return block;
}

std::string PeerAddress(const TConnection::TSocket& socket)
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

TShared MakeShared(std::string bytes)
{
  return std::make_shared<const std::string>(std::move(bytes));
}

std::chrono::microseconds WriteBatchGapFor(int clients)
{
  return std::clamp(BatchGapPerClient * std::max(clients, 0), ShortestBatchGap, LongestBatchGap);
}

// The timers of a relayed file's quiet gap and of a close's flush limit, and the block a file is
// read into: most connections never need any of them.
struct TConnection::TRare {
  explicit TRare(const TSocket::executor_type& executor) : QuietTimer(executor), CloseTimer(executor) {}

  TTimer QuietTimer;
  TTimer CloseTimer;
  std::vector<char> FileBlock;
};

// Hands asio the connection's own memory for the pending read wait; anything else (or a second
// wait, which the read loop never makes) gets the heap.
template <typename T>
class TReadWaitAllocator {
public:
  using value_type = T;

  explicit TReadWaitAllocator(TConnection& connection) : Connection(&connection) {}
  template <typename U>
  TReadWaitAllocator(const TReadWaitAllocator<U>& other) : Connection(other.Connection)
  {}

  T* allocate(std::size_t count)
  {
    const std::size_t size = count * sizeof(T);
    if (!Connection->ReadWaitUsed && size <= Connection->ReadWaitMemory.size() &&
        alignof(T) <= alignof(std::max_align_t)) {
      Connection->ReadWaitUsed = true;
      return reinterpret_cast<T*>(Connection->ReadWaitMemory.data());
    }
    return static_cast<T*>(::operator new(size));
  }
  void deallocate(T* pointer, std::size_t)
  {
    if (reinterpret_cast<std::byte*>(pointer) == Connection->ReadWaitMemory.data())
      Connection->ReadWaitUsed = false;
    else
      ::operator delete(pointer);
  }
  template <typename U>
  bool operator==(const TReadWaitAllocator<U>& other) const
  {
    return Connection == other.Connection;
  }

private:
  template <typename U>
  friend class TReadWaitAllocator;
  TConnection* Connection;
};

struct TConnection::TReadReady {
  using allocator_type = TReadWaitAllocator<void>;

  TConnectionPtr Self;

  allocator_type get_allocator() const { return allocator_type(*Self); }
  void operator()(std::error_code error) const { Self->HandleReadable(error); }
};

TConnection::TConnection(TSocket socket, TConnectionEvents& events, const TServerConfig& config)
    : Socket(std::move(socket)),
      Events(events),
      Config(config),
      Flush(asio::use_service<TFlushList>(Socket.get_executor().context())),
      Ip(PeerAddress(Socket))
{
  // Reads after a readiness wait and direct writes must come back at once when the socket has no
  // more to give or take.
  std::error_code ignored;
  Socket.non_blocking(true, ignored);
}

TConnection::~TConnection() = default;

void TConnection::Start()
{
  DoRead();
}

// ---- reading

void TConnection::DoRead()
{
  Socket.async_wait(asio::socket_base::wait_read, TReadReady{shared_from_this()});
}

void TConnection::HandleReadable(std::error_code error)
{
  std::vector<char>& block = ReadBlock();
  while (!error) {
    const std::size_t size = Socket.read_some(asio::buffer(block), error);
    if (error == asio::error::would_block || error == asio::error::try_again)
      break;
    if (error)
      break;
    HandleBytes(std::string_view(block.data(), size));
    if (EndReported)
      return;
    // A short read took everything the socket held; a full one may have left more behind.
    if (size < block.size())
      break;
  }
  if (error && error != asio::error::would_block && error != asio::error::try_again) {
    ReportEnded(error);
    return;
  }
  DoRead();
}

void TConnection::HandleBytes(std::string_view bytes)
{
  // Input after we decided to close is not handled; reading goes on so the close is noticed.
  if (Closing())
    return;
  if (Raw)
    Events.ConnectionRaw(shared_from_this(), bytes);
  else {
    Reader.Feed(bytes);
    DeliverLines();
  }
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
  return WriteShared(MakeShared(std::move(bytes)));
}

bool TConnection::WriteShared(const TShared& first, const TShared& second)
{
  std::unique_lock lock(Mutex);
  return Append(first, second, lock);
}

void TConnection::WriteFile(std::shared_ptr<TFileStream> file)
{
  // The file's bytes stream from disk; only what is held in memory counts against the limit.
  Enqueue(std::move(file));
}

void TConnection::Enqueue(std::shared_ptr<TFileStream> file)
{
  std::unique_lock lock(Mutex);
  if (IsClosing || IsClosed)
    return;
  if (!Later)
    Later = std::make_unique<std::deque<TItem>>();
  Later->push_back(std::move(file));
  ScheduleWrite(lock);
}

bool TConnection::Append(const TShared& first, const TShared& second, std::unique_lock<std::mutex>& lock)
{
  if (IsClosing || IsClosed)
    return true;
  const std::size_t size = first->size() + (second ? second->size() : 0);
  if (Queued + size > Config.OutboundLimit)
    return false;
  Queued += size;
  // Pieces queued while a write is under way join one block, which the next write takes whole;
  // behind a file they wait in a block of their own.
  TBlock* block = &Next;
  if (Later) {
    if (Later->empty() || !std::holds_alternative<TBlock>(Later->back()))
      Later->emplace_back(TakeBlock());
    block = &std::get<TBlock>(Later->back());
  } else if (Next.capacity() == 0) {
    Next = TakeBlock();
  }
  // An empty piece would give a write of nothing, which says nothing about the socket.
  if (!first->empty())
    block->push_back(first);
  if (second && !second->empty())
    block->push_back(second);
  ScheduleWrite(lock);
  return true;
}

void TConnection::ScheduleWrite(std::unique_lock<std::mutex>& lock)
{
  if (Writing)
    return;
  Writing = true;
  lock.unlock();
  Flush.Add(shared_from_this(), Events.WriteBatchGap());
}

void TConnection::DoWrite()
{
  std::unique_lock lock(Mutex);
  if (IsClosed)
    return;
  if (Next.empty() && !Later) {
    Writing = false;
    if (IsClosing) {
      lock.unlock();
      Shutdown();
    }
    return;
  }
  if (!Next.empty()) {
    InFlight.swap(Next);
  } else {
    TItem& front = Later->front();
    if (auto* file = std::get_if<std::shared_ptr<TFileStream>>(&front)) {
      auto stream = *file;
      lock.unlock();
      WriteFileBlock(std::move(stream));
      return;
    }
    InFlight.swap(std::get<TBlock>(front));
    Later->pop_front();
    if (Later->empty())
      Later.reset();
  }
  lock.unlock();
  InFlightPiece = 0;
  InFlightOffset = 0;
  WriteInFlight();
}

void TConnection::WriteInFlight()
{
  // Straight from the handler while the socket takes the block: most blocks fit at once, and a
  // completion round through the io loop per block would cost as much as the write.
  while (InFlightPiece < InFlight.size()) {
    std::array<iovec, GatherLimit> vector;
    std::size_t count = 0;
    for (std::size_t i = InFlightPiece; i < InFlight.size() && count < vector.size(); ++i, ++count) {
      const std::size_t skip = i == InFlightPiece ? InFlightOffset : 0;
      vector[count] = {const_cast<char*>(InFlight[i]->data()) + skip, InFlight[i]->size() - skip};
    }
    msghdr message{};
    message.msg_iov = vector.data();
    message.msg_iovlen = count;
    const ssize_t sent = ::sendmsg(Socket.native_handle(), &message, MSG_NOSIGNAL);
    if (sent >= 0) {
      Advance(static_cast<std::size_t>(sent));
      continue;
    }
    if (errno == EINTR)
      continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      Socket.async_wait(asio::socket_base::wait_write, [self = shared_from_this()](std::error_code error) {
        if (error)
          self->WriteDone(error);
        else
          self->WriteInFlight();
      });
      return;
    }
    WriteDone(std::error_code(errno, std::system_category()));
    return;
  }
  WriteDone({});
}

void TConnection::Advance(std::size_t sent)
{
  while (sent > 0 && InFlightPiece < InFlight.size()) {
    const std::size_t left = InFlight[InFlightPiece]->size() - InFlightOffset;
    if (sent < left) {
      InFlightOffset += static_cast<std::uint32_t>(sent);
      return;
    }
    sent -= left;
    ++InFlightPiece;
    InFlightOffset = 0;
  }
}

void TConnection::WriteFileBlock(std::shared_ptr<TFileStream> file)
{
  std::vector<char>& block = Rare().FileBlock;
  block.resize(FileBlockSize);
  const std::size_t size = file->Read(block.data(), block.size());
  if (size == 0) {
    {
      std::lock_guard lock(Mutex);
      if (Later && !Later->empty())
        Later->pop_front();
      if (Later && Later->empty())
        Later.reset();
    }
    std::vector<char>().swap(block);
    StartQuietGap();
    return;
  }
  asio::async_write(Socket, asio::buffer(block.data(), size),
                    [self = shared_from_this()](std::error_code error, std::size_t) { self->WriteDone(error); });
}

void TConnection::WriteDone(std::error_code error)
{
  // A file's block leaves InFlight empty: only lines count against the outbound limit.
  std::size_t sent = 0;
  for (const auto& piece : InFlight)
    sent += piece->size();
  GiveBlock(InFlight);
  enum class TNext { Nothing, Lines, File } next = TNext::Nothing;
  bool closing = false;
  {
    std::lock_guard lock(Mutex);
    Queued -= sent;
    if (IsClosed)
      return;
    closing = IsClosing;
    if (!Next.empty() || (Later && std::holds_alternative<TBlock>(Later->front())))
      next = TNext::Lines;
    else if (Later)
      next = TNext::File;
    else if (!error)
      Writing = false;
  }
  if (error) {
    Events.ConnectionWriteFailed(shared_from_this());
    Shutdown();
    return;
  }
  switch (next) {
  case TNext::Nothing:
    if (closing)
      Shutdown();
    return;
  case TNext::Lines:
    // A closing connection that still makes progress may finish.
    if (closing)
      ArmCloseTimer();
    // They go with the next flush, together with everybody else's.
    Flush.Add(shared_from_this(), Events.WriteBatchGap());
    return;
  case TNext::File:
    if (closing)
      ArmCloseTimer();
    DoWrite();
    return;
  }
}

TConnection::TRare& TConnection::Rare()
{
  if (!RareState)
    RareState = std::make_unique<TRare>(Socket.get_executor());
  return *RareState;
}

void TConnection::ArmCloseTimer()
{
  TTimer& timer = Rare().CloseTimer;
  timer.expires_after(ShutdownFlushLimit);
  timer.async_wait([self = shared_from_this()](std::error_code error) {
    if (!error)
      self->Shutdown();
  });
}

void TConnection::StartQuietGap()
{
  TTimer& timer = Rare().QuietTimer;
  timer.expires_after(Config.FileQuietGap);
  timer.async_wait([self = shared_from_this()](std::error_code error) {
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
    std::unique_lock lock(self->Mutex);
    if (self->IsClosed)
      return;
    const bool writing = self->Writing;
    lock.unlock();
    if (writing)
      self->ArmCloseTimer();
    else
      self->Shutdown();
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
  TBlock dropped;
  std::unique_ptr<std::deque<TItem>> droppedLater;
  {
    std::lock_guard lock(Mutex);
    if (IsClosed)
      return;
    IsClosed = true;
    IsClosing = true;
    dropped.swap(Next);
    droppedLater = std::move(Later);
  }
  std::error_code ignored;
  if (RareState) {
    RareState->QuietTimer.cancel();
    RareState->CloseTimer.cancel();
  }
  Socket.shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
  Socket.close(ignored);
}

bool TConnection::Closing() const
{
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
