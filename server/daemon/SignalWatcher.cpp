/*
 * Bridges SIGINT and SIGTERM to the event loop: the handler writes the signal number as one byte
 * into one end of a socket pair, and a notifier on the other end reads it and calls OnSignal on
 * the main thread.
 */
#include "SignalWatcher.h"

#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <stdexcept>

namespace ServerDaemon {

namespace {

// Kept at file scope because the handler has no way to reach the watcher object.
int Pair[2] = {-1, -1};

void Handle(int signal)
{
  const unsigned char byte = static_cast<unsigned char>(signal);
  [[maybe_unused]] const ssize_t written = ::write(Pair[0], &byte, 1);
}

}  // namespace

TSignalWatcher::TSignalWatcher(std::function<void(int)> onSignal) : OnSignal(std::move(onSignal))
{
  // A failed socketpair throws before any handler is installed.
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, Pair) != 0)
    throw std::runtime_error("Cannot create the signal socket pair");
  Notifier = new QSocketNotifier(Pair[1], QSocketNotifier::Read, this);
  connect(Notifier, &QSocketNotifier::activated, this, [this] {
    unsigned char byte = 0;
    if (::read(Pair[1], &byte, 1) == 1)
      OnSignal(byte);
  });
  struct sigaction action {};
  action.sa_handler = Handle;
  sigemptyset(&action.sa_mask);
  // With SA_RESTART, system calls that the signal interrupts are restarted.
  action.sa_flags = SA_RESTART;
  ::sigaction(SIGINT, &action, nullptr);
  ::sigaction(SIGTERM, &action, nullptr);
}

TSignalWatcher::~TSignalWatcher()
{
  // The default handlers come back before the sockets close, so no handler writes to a closed
  // descriptor.
  std::signal(SIGINT, SIG_DFL);
  std::signal(SIGTERM, SIG_DFL);
  ::close(Pair[0]);
  ::close(Pair[1]);
  Pair[0] = Pair[1] = -1;
}

}  // namespace ServerDaemon
