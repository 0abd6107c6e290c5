#pragma once
// The connections of one io_context that have output waiting, written out together by one handler
// (in pieces) rather than each by its own posted handler and timer.
//
// Threads: Add from any thread; the flush runs on the io thread. The list is an asio service of
// the io_context, made on first use, so it lives exactly as long as the sockets it writes to.
#include <chrono>
#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

#include <asio.hpp>

namespace ServerU {

class TConnection;

class TFlushList : public asio::execution_context::service {
public:
  static asio::execution_context::id id;

  explicit TFlushList(asio::io_context& io);

  // Writes the connection's queue at the next flush. A flush starts after the handlers that are
  // ready now, so lines queued by all of them go out together, and no sooner than `gap` after the
  // one before began, so under load each connection gets one write per gap instead of one per
  // line, while a line after a quiet spell leaves at once. A flush that takes longer than the gap
  // is followed by the next at once: the busier the engine, the more lines each write carries.
  // A connection is added once until it is written (its Writing flag says so).
  void Add(std::shared_ptr<TConnection> connection, std::chrono::microseconds gap);

private:
  using TTimer = asio::basic_waitable_timer<std::chrono::steady_clock, asio::wait_traits<std::chrono::steady_clock>,
                                            asio::io_context::executor_type>;

  // Arms the next flush; the caller holds Mutex.
  void Schedule(std::chrono::microseconds gap);
  void Start();
  void Continue();
  void shutdown() override;

  asio::io_context& Io;
  TTimer Timer;
  std::mutex Mutex;  // guards what follows
  std::vector<std::shared_ptr<TConnection>> Waiting;
  bool Scheduled = false;  // a flush is posted or its timer armed
  bool Flushing = false;   // a flush is under way: what is added meanwhile waits for the next
  std::chrono::steady_clock::time_point LastFlush;
  std::chrono::microseconds Gap{0};
  // Io thread only: the connections of the flush under way, and the first not yet written.
  std::vector<std::shared_ptr<TConnection>> Current;
  std::size_t Done = 0;
};

}  // namespace ServerU
