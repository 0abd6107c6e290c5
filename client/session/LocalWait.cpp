#include "LocalWait.h"

#include <algorithm>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

namespace KlientU {

bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds bound)
{
  if (done())
    return true;
  if (QCoreApplication::instance() == nullptr)
    return false;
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
