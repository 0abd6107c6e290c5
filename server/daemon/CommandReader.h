#pragma once
// Reads console commands from a file descriptor (standard input) without blocking the event loop
// and hands each complete line on. At the end of input it stops watching and the program goes on.
#include <QObject>
#include <QSocketNotifier>

#include <functional>
#include <string>

namespace ServerDaemon {

class TCommandReader : public QObject {
public:
  // `onLine` gets each line without its line end (LF or CR LF).
  TCommandReader(int fd, std::function<void(const std::string&)> onLine);
  bool Ended() const { return Finished; }

private:
  void ReadAvailable();

  int Fd;
  std::function<void(const std::string&)> OnLine;
  std::string Buffer;
  bool Finished = false;
  QSocketNotifier* Notifier = nullptr;
};

}  // namespace ServerDaemon
