#pragma once
// A server under measurement, in a process of its own so that its CPU time and memory are its
// alone: any program (our engine in this binary's server mode, chat-server, ngircd, inspircd)
// started with its own arguments and environment, listening on a loopback port we chose.
#include <cstdint>
#include <string>
#include <sys/types.h>
#include <vector>

namespace Bench {

// Lifts the open-file limit to the hard limit: ten thousand clients need as many sockets on each side.
void RaiseFileLimit();

// A TCP port on loopback that nothing listens on right now.
std::uint16_t FreePort();

// Server mode of this binary: an engine configured from the environment (CHAT_TCP_PORT and the
// rest), serving until SIGTERM or SIGINT. Returns the exit status.
int RunServerChild();

struct TProcessUsage {
  double CpuSeconds = 0;     // user + system, every thread
  double SystemSeconds = 0;  // the kernel's part of it
  long RssKb = 0;            // resident now
  long PeakRssKb = 0;
};

struct TServerCommand {
  std::vector<std::string> Argv;         // Argv[0] is the program's path
  std::vector<std::string> Environment;  // "NAME=value", added to ours
  std::string OutputFile;                // its standard output and error; empty: /dev/null
};

class TServerProcess {
public:
  // Starts the program and waits (bounded) until `port` takes connections; throws when it does not.
  TServerProcess(const TServerCommand& command, std::uint16_t port);
  ~TServerProcess();
  TServerProcess(const TServerProcess&) = delete;
  TServerProcess& operator=(const TServerProcess&) = delete;

  std::uint16_t Port() const { return TcpPort; }
  pid_t Pid() const { return Child; }
  // So far, read from /proc while the process runs (clock-tick resolution).
  TProcessUsage Usage() const;
  // SIGTERM, then SIGKILL when it takes too long; reaps the process. Returns the usage over its life.
  TProcessUsage Stop();

private:
  void WaitForPort();

  pid_t Child = -1;
  int StdinFd = -1;  // kept open: a console program could take end of input for a quit
  std::uint16_t TcpPort = 0;
  TProcessUsage Final;
};

}  // namespace Bench
