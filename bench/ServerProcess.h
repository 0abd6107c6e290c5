#pragma once
// The engine under measurement, in a process of its own so that its CPU time and memory are its
// alone: this program starts itself again in server mode and talks to it over two pipes.
#include <cstdint>
#include <sys/types.h>

namespace Bench {

// Lifts the open-file limit to the hard limit: a thousand clients need a thousand sockets on each side.
void RaiseFileLimit();

// Server mode: runs an engine on loopback with ephemeral ports, writes its TCP port to `reportFd`
// and serves until `controlFd` says "q" or closes. Returns the exit status.
int RunServerChild(int reportFd, int controlFd);

struct TProcessUsage {
  double CpuSeconds = 0;  // user + system
  long PeakRssKb = 0;
};

class TServerProcess {
public:
  // Starts the server process and waits (bounded) for its port; throws when it does not come.
  TServerProcess();
  ~TServerProcess();
  TServerProcess(const TServerProcess&) = delete;
  TServerProcess& operator=(const TServerProcess&) = delete;

  std::uint16_t Port() const { return TcpPort; }
  // So far, read from /proc while the process runs (clock-tick resolution).
  TProcessUsage Usage() const;
  // Lets the engine shut down and reaps the process, killing it when it takes too long. Returns
  // the usage over its whole life.
  TProcessUsage Stop();

private:
  void WaitForPort(int reportFd);

  pid_t Pid = -1;
  int ControlFd = -1;
  std::uint16_t TcpPort = 0;
  TProcessUsage Final;
};

}  // namespace Bench
