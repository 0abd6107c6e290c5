#include "FlushList.h"

#include <algorithm>

#include "Connection.h"

namespace ServerU {
namespace {

// Connections written by one handler. A flush of a large room takes milliseconds; in pieces, the
// reads that became ready meanwhile (acknowledgements, new messages) are handled in between
// instead of after the last client.
constexpr std::size_t FlushPiece = 64;

}  // namespace

asio::execution_context::id TFlushList::id;

TFlushList::TFlushList(asio::io_context& io) : asio::execution_context::service(io), Io(io), Timer(io.get_executor()) {}

void TFlushList::Add(std::shared_ptr<TConnection> connection, std::chrono::microseconds gap)
{
  std::lock_guard lock(Mutex);
  Waiting.push_back(std::move(connection));
  Gap = gap;
  if (!Scheduled && !Flushing)
    Schedule(gap);
}

void TFlushList::Schedule(std::chrono::microseconds gap)
{
  Scheduled = true;
  const auto due = LastFlush + gap;
  if (gap.count() <= 0 || std::chrono::steady_clock::now() >= due) {
    asio::post(Io, [this] { Start(); });
    return;
  }
  // Only Schedule arms the timer, under Mutex, and only while no flush is scheduled: it is idle.
  Timer.expires_at(due);
  Timer.async_wait([this](std::error_code error) {
    if (!error)
      Start();
  });
}

void TFlushList::Start()
{
  {
    std::lock_guard lock(Mutex);
    Current.swap(Waiting);
    Scheduled = false;
    Flushing = true;
    LastFlush = std::chrono::steady_clock::now();
  }
  Done = 0;
  Continue();
}

void TFlushList::Continue()
{
  // A write here may queue lines for others (a failed client is announced); they wait for the
  // next flush.
  const std::size_t end = std::min(Done + FlushPiece, Current.size());
  for (; Done < end; ++Done)
    Current[Done]->DoWrite();
  if (Done < Current.size()) {
    asio::post(Io, [this] { Continue(); });
    return;
  }
  Current.clear();
  std::lock_guard lock(Mutex);
  Flushing = false;
  if (!Waiting.empty())
    Schedule(Gap);
}

void TFlushList::shutdown()
{
  std::lock_guard lock(Mutex);
  Waiting.clear();
  Current.clear();
}

}  // namespace ServerU
