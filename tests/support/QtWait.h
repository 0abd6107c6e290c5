#pragma once
// Waiting in the Qt suites: Qt's own test wait, which delivers events (posted ones and deferred
// deletes included) and checks the condition after each pass, with the one default bound the
// suites share. A test waits for a condition or a barrier this way, never for a fixed time.
#include <chrono>
#include <functional>

#include <QtCore/qtestsupport_core.h>

namespace Testing {

// Lets events run until `done` or the bound; true when done.
inline bool WaitUntil(const std::function<bool()>& done,
                      std::chrono::milliseconds bound = std::chrono::milliseconds(10000))
{
  return QTest::qWaitFor(done, static_cast<int>(bound.count()));
}

}  // namespace Testing
