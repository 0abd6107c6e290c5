#pragma once
// The Qt side of the console tests: one application object per test program, and waiting for
// posted events with a time bound.
#include <QCoreApplication>

#include <chrono>
#include <functional>
#include <thread>

namespace Testing {

inline void EnsureApplication()
{
  if (QCoreApplication::instance())
    return;
  static int argc = 1;
  static char name[] = "console-test";
  static char* argv[] = {name, nullptr};
  static QCoreApplication application(argc, argv);
}

// Delivers posted events until `done` holds or the time is up; returns `done()`.
inline bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = std::chrono::seconds(3))
{
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline)
      return false;
    QCoreApplication::sendPostedEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

// Delivers posted events for a while, for checks that nothing (more) arrives.
inline void PumpFor(std::chrono::milliseconds time)
{
  PumpUntil([] { return false; }, time);
}

}  // namespace Testing
