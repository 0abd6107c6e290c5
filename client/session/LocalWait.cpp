#include "LocalWait.h"

#include <algorithm>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

namespace KlientU {

namespace {

thread_local int Waits = 0;

struct TWaitCount {
  TWaitCount() { ++Waits; }
  ~TWaitCount() { --Waits; }
  TWaitCount(const TWaitCount&) = delete;
  TWaitCount& operator=(const TWaitCount&) = delete;
};

}  // namespace

int ActiveWaits()
{
  return Waits;
}

bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds bound)
{
  if (done())
    return true;
  if (QCoreApplication::instance() == nullptr)
    return false;
  const TWaitCount counted;
  const QDeadlineTimer deadline(bound);
  // Something always wakes the wait: the deadline and a short beat for conditions that change
  // without an event of their own.
  QTimer beat;
  beat.start(std::min(bound, std::chrono::milliseconds(50)));
  while (!done()) {
    if (deadline.hasExpired())
      return false;
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
  return true;
}

}  // namespace KlientU
