#pragma once
// The Qt side of the console tests: one application object per test program, the suites' wait
// (QtWait.h) and a console window.
#include <QCoreApplication>
#include <QEvent>
#include <QObject>

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "QtWait.h"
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
