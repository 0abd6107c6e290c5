#pragma once
// Turns SIGINT and SIGTERM into a Qt signal on the main thread (the handler only writes a byte to
// a socket pair, which is all a signal handler may safely do).
#include <QObject>
#include <QSocketNotifier>

#include <functional>

namespace ServerDaemon {

class TSignalWatcher : public QObject {
public:
  explicit TSignalWatcher(std::function<void(int signal)> onSignal);
  ~TSignalWatcher() override;

private:
  std::function<void(int)> OnSignal;
  QSocketNotifier* Notifier = nullptr;
};

}  // namespace ServerDaemon
