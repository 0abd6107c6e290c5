/*
 * Turns whatever arrives on a file descriptor into whole lines for a callback, driven by a read
 * notifier on the event loop. Buffer holds the unfinished tail between reads.
 */
#include "CommandReader.h"

#include <unistd.h>

#include <cerrno>

namespace ServerDaemon {

TCommandReader::TCommandReader(int fd, std::function<void(const std::string&)> onLine)
    : Fd(fd),
      OnLine(std::move(onLine)),
      Notifier(new QSocketNotifier(fd, QSocketNotifier::Read, this))
{
  connect(Notifier, &QSocketNotifier::activated, this, [this] { ReadAvailable(); });
}

void TCommandReader::ReadAvailable()
{
  char chunk[4096];
  const ssize_t got = ::read(Fd, chunk, sizeof chunk);
  // An interrupted or empty nonblocking read leaves the notifier on for the next activation.
  if (got < 0 && (errno == EINTR || errno == EAGAIN))
    return;
  // End of input or a read error disables the notifier for good; Ended reports it from then on.
  if (got <= 0) {
    // A last line without a line end still counts.
    if (!Buffer.empty())
      OnLine(std::exchange(Buffer, std::string()));
    Notifier->setEnabled(false);
    Finished = true;
    return;
  }
  Buffer.append(chunk, static_cast<std::size_t>(got));
  std::size_t start = 0;
  // For "a\r\nb", "a" is handed on and Buffer keeps "b" until its line end arrives.
  for (std::size_t end; (end = Buffer.find('\n', start)) != std::string::npos; start = end + 1) {
    std::string line = Buffer.substr(start, end - start);
    if (!line.empty() && line.back() == '\r')
      line.pop_back();
    OnLine(line);
  }
  Buffer.erase(0, start);
}

}  // namespace ServerDaemon
