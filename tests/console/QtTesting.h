#pragma once
// The Qt side of the console tests: one application object per test program, waiting for posted
// events with a time bound, and a console window.
#include <QCoreApplication>
#include <QEvent>
#include <QObject>

#include <chrono>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>
#include <thread>

#include "ServerExports.h"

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

struct TConsoleLine {
  std::string Text;
  int Kind;
  bool operator==(const TConsoleLine&) const = default;
};
inline void PrintTo(const TConsoleLine& line, std::ostream* os)
{
  *os << "{\"" << line.Text << "\", " << line.Kind << "}";
}

// A console window as the hosts have one: it fetches one line for each console event.
class TConsoleWindow : public QObject {
public:
  using TFetch = std::function<bool(std::uint8_t&, std::string&)>;
  explicit TConsoleWindow(TFetch fetch = {}) : Fetch(std::move(fetch)) {}

  TFetch Fetch;
  std::vector<TConsoleLine> Lines;
  int Events = 0;

protected:
  bool event(QEvent* event) override
  {
    if (event->type() != QEvent::Type(ServerConsoleEvent))
      return QObject::event(event);
    ++Events;
    std::uint8_t kind = 0;
    std::string text;
    if (Fetch(kind, text))
      Lines.push_back({text, kind});
    return true;
  }
};

}  // namespace Testing
