/*
 * Starts one benchmark server as a child process, watches its usage and stops it. The constructor
 * makes a pipe, forks, and the child execs the command with the pipe's read end as stdin and the
 * output file as stdout and stderr. The parent keeps the write end and polls the TCP port until
 * the server accepts. Usage reads /proc while the child lives; Stop sends SIGTERM, reaps it and
 * stores its CPU time and peak memory in Final, which later calls return. RunServerChild instead
 * runs our engine inside the calling process until SIGTERM or SIGINT.
 */
#include "ServerProcess.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <memory>
#include <netinet/in.h>
#include <sstream>
#include <stdexcept>
#include <string>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "ServerU.h"

namespace Bench {
namespace {

using namespace std::chrono_literals;

// Far beyond any run; only a parent that hangs without dying could leave our server this long.
constexpr unsigned ServerLifeLimitSeconds = 1800;
// Polled in 20 ms steps by WaitForPort, so up to about 750 connection attempts.
constexpr auto PortWaitLimit = 15s;
// Our engine's own shutdown waits up to about 2.2 s for its last lines to leave.
constexpr auto ExitWaitLimit = 10s;

double ClockTicksToSeconds(unsigned long long ticks)
{
  // Example: 250 ticks at 100 ticks per second give 2.5 s.
  return static_cast<double>(ticks) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

struct TCpu {
  double Total = 0;
  double System = 0;
};

TCpu CpuFromStat(pid_t pid)
{
  std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // The command name may hold blanks; the numeric fields start after its closing parenthesis.
  const auto close = text.rfind(')');
  // A process already gone leaves the text empty, so both times are zero.
  if (close == std::string::npos)
    return {};
  // Skipping ") " starts at the state, the third field; eleven more tokens bring the stream to
  // utime and stime, the 14th and 15th fields, in clock ticks.
  std::istringstream fields(text.substr(close + 2));
  std::string skip;
  for (int i = 0; i < 11; ++i)
    fields >> skip;
  unsigned long long user = 0, system = 0;
  fields >> user >> system;
  return {ClockTicksToSeconds(user + system), ClockTicksToSeconds(system)};
}

long StatusKb(pid_t pid, std::string_view field)
{
  std::ifstream file("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(file, line))
    if (line.starts_with(field))
      return std::strtol(line.c_str() + field.size(), nullptr, 10);
  return 0;
}

double Seconds(const timeval& time)
{
  return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
}

bool Accepts(std::uint16_t port)
{
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0)
    return false;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // A blocking connect that succeeds means the server is listening; the connection is dropped at
  // once.
  const bool ok = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return ok;
}

[[noreturn]] void ExecServer(const TServerCommand& command, int stdinFd)
{
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  ::dup2(stdinFd, STDIN_FILENO);
  const std::string output = command.OutputFile.empty() ? "/dev/null" : command.OutputFile;
  const int out = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (out >= 0) {
    ::dup2(out, STDOUT_FILENO);
    ::dup2(out, STDERR_FILENO);
  }
  for (const auto& entry : command.Environment)
    ::putenv(const_cast<char*>(entry.c_str()));
  std::vector<char*> argv;
  for (const auto& argument : command.Argv)
    argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  // A fresh image, so the server's memory holds nothing inherited from the clients' side.
  ::execv(argv[0], argv.data());
  std::fprintf(stderr, "fanout: exec of %s: %s\n", argv[0], std::strerror(errno));
  ::_exit(127);
}

}  // namespace

void RaiseFileLimit()
{
  rlimit limit{};
  // Nothing to do when the soft limit already equals the hard one.
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == limit.rlim_max)
    return;
  limit.rlim_cur = limit.rlim_max;
  ::setrlimit(RLIMIT_NOFILE, &limit);
}

std::uint16_t FreePort()
{
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  // Binding port 0 lets the kernel pick a free port, which getsockname then reports.
  if (fd < 0 || ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    if (fd >= 0)
      ::close(fd);
    throw std::runtime_error(std::string("no free port: ") + std::strerror(errno));
  }
  ::close(fd);
  return ntohs(address.sin_port);
}

int RunServerChild()
{
  ::alarm(ServerLifeLimitSeconds);
  // After an exec of /proc/self/exe the process would show up as "exe" in ps, top and perf.
  ::prctl(PR_SET_NAME, "fanout-server");
  RaiseFileLimit();
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTERM);
  sigaddset(&stop, SIGINT);
  // Blocked before the engine's thread starts, so only sigwait below ever takes them.
  ::pthread_sigmask(SIG_BLOCK, &stop, nullptr);
  // Construction starts serving; the thread then waits here until a stop signal arrives.
  auto server = std::make_unique<ServerU::TServer>(ServerU::TServerConfig::FromEnvironment());
  int signal = 0;
  ::sigwait(&stop, &signal);
  // The engine's shutdown runs here, before the function returns 0.
  server.reset();
  return 0;
}

TServerProcess::TServerProcess(const TServerCommand& command, std::uint16_t port) : TcpPort(port)
{
  int input[2];
  if (::pipe2(input, O_CLOEXEC) != 0)
    throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
  Child = ::fork();
  if (Child < 0)
    throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
  if (Child == 0)
    ExecServer(command, input[0]);
  ::close(input[0]);
  // Closed by Stop; the child holds the read end.
  StdinFd = input[1];
  WaitForPort();
}

TServerProcess::~TServerProcess()
{
  Stop();
}

void TServerProcess::WaitForPort()
{
  const auto deadline = std::chrono::steady_clock::now() + PortWaitLimit;
  while (std::chrono::steady_clock::now() < deadline) {
    if (Accepts(TcpPort))
      return;
    int status = 0;
    // Once reaped, Child is set to -1 so that no later Stop signals a pid that may be reused.
    if (::waitpid(Child, &status, WNOHANG) == Child) {
      Child = -1;
      throw std::runtime_error("the server process ended before it listened");
    }
    std::this_thread::sleep_for(20ms);
  }
  // The constructor throws, so the destructor will not run; the child is stopped here instead.
  Stop();
  throw std::runtime_error("the server process did not listen on port " + std::to_string(TcpPort));
}

TProcessUsage TServerProcess::Usage() const
{
  // After Stop, the last measured values are returned.
  if (Child <= 0)
    return Final;
  const TCpu cpu = CpuFromStat(Child);
  return {cpu.Total, cpu.System, StatusKb(Child, "VmRSS:"), StatusKb(Child, "VmHWM:")};
}

TProcessUsage TServerProcess::Stop()
{
  if (Child <= 0)
    return Final;
  // Read before the child is reaped, while its /proc entry still exists.
  Final.PeakRssKb = StatusKb(Child, "VmHWM:");
  ::kill(Child, SIGTERM);
  rusage usage{};
  int status = 0;
  const auto deadline = std::chrono::steady_clock::now() + ExitWaitLimit;
  pid_t reaped = 0;
  // Polls every 10 ms for up to ExitWaitLimit, collecting the child's resource usage when it is
  // reaped.
  while ((reaped = ::wait4(Child, &status, WNOHANG, &usage)) == 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(10ms);
  if (reaped == 0) {
    std::fprintf(stderr, "fanout: the server process did not exit in time; killed\n");
    ::kill(Child, SIGKILL);
    ::wait4(Child, &status, 0, &usage);
  }
  ::close(StdinFd);
  StdinFd = -1;
  // Times come from wait4's rusage of the reaped child, user plus system.
  Final.CpuSeconds = Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
  Final.SystemSeconds = Seconds(usage.ru_stime);
  // A second Stop, such as the destructor's after an explicit call, then just returns Final.
  Child = -1;
  return Final;
}

}  // namespace Bench
