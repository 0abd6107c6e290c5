#pragma once
// One accepted TCP connection: reads lines (or raw bytes during a file relay) and writes its own
// outbound queue. Socket work runs on the engine's io thread only.
#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <system_error>
#include <variant>
#include <vector>

#include <asio.hpp>

#include "FileStream.h"
#include "LineFraming.h"
#include "ServerConfig.h"

namespace ServerU {

class TConnection;
using TConnectionPtr = std::shared_ptr<TConnection>;

// Bytes that go out as they are, shared by every queue they wait in: a broadcast line is made once
// and written to each client from the same memory, so a large room neither copies it per client
// nor pulls a copy per client through the cache.
using TShared = std::shared_ptr<const std::string>;
TShared MakeShared(std::string bytes);

// What a connection reports to its engine, on the io thread, with no lock held.
class TConnectionEvents {
public:
  // One line, terminator removed.
  virtual void ConnectionLine(const TConnectionPtr& connection, const std::string& line) = 0;
  // Bytes that arrived after SwitchToRaw().
  virtual void ConnectionRaw(const TConnectionPtr& connection, std::string_view bytes) = 0;
  // The read side ended: the peer closed (eof), an error, a line over the limit, or our own close.
  // Reported exactly once per connection.
  virtual void ConnectionEnded(const TConnectionPtr& connection, std::error_code error) = 0;
  // A write failed after Write() had accepted the bytes. Not reported for our own closes.
  virtual void ConnectionWriteFailed(const TConnectionPtr& connection) = 0;
  // Output waits for the engine's next flush, which begins no sooner than this after the last began.
  virtual std::chrono::microseconds WriteBatchGap() const = 0;

protected:
  ~TConnectionEvents() = default;
};

// The write batch gap for a room of `clients`. Under load a client then gets one write per gap
// instead of one per line, while a line after a quiet spell still leaves at once (see TFlushList).
// The gap grows with the room because each write costs the io thread about the same, so in a large
// room writes of one line each would take most of its time; it stays far below what a user notices.
std::chrono::microseconds WriteBatchGapFor(int clients);

class TFlushList;

class TConnection : public std::enable_shared_from_this<TConnection> {
public:
  // Text used where the peer's address cannot be read.
  static constexpr std::string_view UnknownPeer = "Fail thread";
  // Bound to the io_context's own executor rather than the type-erased default: the socket, its
  // timers and every operation pending on them are then a fraction of the size, which is most of
  // what an idle connection costs.
  using TSocket = asio::basic_stream_socket<asio::ip::tcp, asio::io_context::executor_type>;

  TConnection(TSocket socket, TConnectionEvents& events, const TServerConfig& config);
  ~TConnection();

  // Starts reading; io thread.
  void Start();

  const std::string& PeerIP() const { return Ip; }

  // Queues bytes for the io thread to write; any thread. Writes keep their order. Returns false only
  // when the bytes would take the unsent output past the outbound limit (nothing is queued then).
  // Bytes for a connection that is closing are dropped silently.
  bool Write(std::string bytes);
  // The same for shared pieces (framed lines): both or (over the limit) neither; `second` may be
  // empty. Taken by reference: a broadcast calls this once per client.
  bool WriteShared(const TShared& first, const TShared& second = nullptr);
  // Queues a file's bytes; nothing queued after it goes out before its last byte and the quiet gap.
  void WriteFile(std::shared_ptr<TFileStream> file);

  // From the next byte on, reads are handed over raw; bytes already buffered after the current line
  // are handed over at once. Io thread, from inside ConnectionLine.
  void SwitchToRaw();

  // Stops handling input, writes what is queued, then closes; gives up when no byte has gone out
  // for ShutdownFlushLimit. Any thread.
  void Close();
  // Closes now, dropping what is queued. Any thread.
  void Abort();

  bool Closing() const;
  // The socket is closed: nothing more goes out.
  bool Closed() const;
  // Unsent bytes in memory (files streamed from disk do not count).
  std::size_t QueuedBytes() const;

private:
  friend class TFlushList;
  // Pieces written with one gathering call (or a few, past the system's vector limit).
  using TBlock = std::vector<TShared>;
  using TItem = std::variant<TBlock, std::shared_ptr<TFileStream>>;
  using TTimer = asio::basic_waitable_timer<std::chrono::steady_clock, asio::wait_traits<std::chrono::steady_clock>,
                                            asio::io_context::executor_type>;
  // What only a relayed file or a close needs, made on first use: most connections never do either.
  struct TRare;
  // The read wait's handler; its operation lives in ReadWaitMemory.
  struct TReadReady;
  template <typename T>
  friend class TReadWaitAllocator;

  void Enqueue(std::shared_ptr<TFileStream> file);
  // Appends to the last queued block; the caller holds Mutex. False past the outbound limit.
  bool Append(const TShared& first, const TShared& second, std::unique_lock<std::mutex>& lock);
  // Hands the output to the io thread unless it has it already; the caller holds Mutex.
  void ScheduleWrite(std::unique_lock<std::mutex>& lock);
  void DoRead();
  void HandleReadable(std::error_code error);
  void HandleBytes(std::string_view bytes);
  void DeliverLines();
  // Writes the next queued item; io thread, from the flush list or after a file's block.
  void DoWrite();
  // Writes what is left of InFlight while the socket takes it, then waits for room.
  void WriteInFlight();
  void Advance(std::size_t sent);
  void WriteFileBlock(std::shared_ptr<TFileStream> file);
  void WriteDone(std::error_code error);
  TRare& Rare();
  void StartQuietGap();
  void ArmCloseTimer();
  void Shutdown();
  void ReportEnded(std::error_code error);

  TSocket Socket;
  TConnectionEvents& Events;
  const TServerConfig& Config;
  TFlushList& Flush;
  std::string Ip;

  // Io thread only.
  Protocol::TLineReader Reader;
  std::unique_ptr<TRare> RareState;
  TBlock InFlight;                   // the block being written
  std::uint32_t InFlightPiece = 0;   // its first piece not wholly written
  std::uint32_t InFlightOffset = 0;  // bytes of that piece already written
  bool Raw = false;
  bool EndReported = false;
  bool ReadWaitUsed = false;
  // The one read wait every open connection has pending (88 bytes with asio 1.22; a larger one
  // goes to the heap). Kept here, it costs no allocation of its own; asio's recycling allocator
  // would hand it whatever larger block the last accept had left behind.
  alignas(std::max_align_t) std::array<std::byte, 88> ReadWaitMemory;

  mutable std::mutex Mutex;  // guards what follows; never held while calling out
  // Unsent lines, written with one call when the io thread next flushes this connection.
  TBlock Next;
  // What was queued behind a file, in order (blocks and files); made when a file is queued and
  // dropped when it empties, so connections that never relay a file pay nothing for it.
  std::unique_ptr<std::deque<TItem>> Later;
  std::size_t Queued = 0;
  // The io thread has the output: the connection is on the flush list, or a write is under way.
  bool Writing = false;
  // Changed under Mutex; atomic because the read loop asks after every line it hands out.
  std::atomic<bool> IsClosing = false;
  bool IsClosed = false;
};

}  // namespace ServerU
