#include "ServerProcess.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <memory>
#include <poll.h>
#include <sstream>
#include <stdexcept>
#include <string>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "ServerU.h"

namespace Bench {
namespace {

using namespace std::chrono_literals;

// Far beyond any run; only a parent that hangs without dying could leave the server this long.
constexpr unsigned ServerLifeLimitSeconds = 900;
constexpr int PortWaitMs = 10000;
// The engine's own shutdown waits up to about 2.2 s for its last lines to leave.
constexpr auto ExitWaitLimit = 10s;

void WriteAll(int fd, const std::string& text)
{
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      return;
    done += static_cast<std::size_t>(n);
  }
}

// Blocks until the parent asks to quit or goes away (its end of the pipe closes with it).
void WaitForQuit(int controlFd)
{
  char command = 0;
  for (;;) {
    const ssize_t n = ::read(controlFd, &command, 1);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0 || command == 'q')
      return;
  }
}

[[noreturn]] void ExecServer(int reportFd, int controlFd)
{
  // Only the two pipe ends the server needs survive the exec; the rest are close-on-exec.
  ::fcntl(reportFd, F_SETFD, 0);
  ::fcntl(controlFd, F_SETFD, 0);
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  std::string report = std::to_string(reportFd);
  std::string control = std::to_string(controlFd);
  std::string name = "fanout";
  std::string mode = "--serve";
  char* argv[] = {name.data(), mode.data(), report.data(), control.data(), nullptr};
  // A fresh image, so the server's peak RSS does not include pages inherited from the clients' side.
  ::execv("/proc/self/exe", argv);
  std::perror("fanout: exec of the server process");
  ::_exit(127);
}

double ClockTicksToSeconds(unsigned long long ticks)
{
  return static_cast<double>(ticks) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

double CpuFromStat(pid_t pid)
{
  std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // The command name may hold blanks; the numeric fields start after its closing parenthesis.
  const auto close = text.rfind(')');
  if (close == std::string::npos)
    return 0;
  std::istringstream fields(text.substr(close + 2));
  std::string skip;
  for (int i = 0; i < 11; ++i)
    fields >> skip;
  unsigned long long user = 0, system = 0;
  fields >> user >> system;
  return ClockTicksToSeconds(user + system);
}

long PeakRssFromStatus(pid_t pid)
{
  std::ifstream file("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(file, line))
    if (line.rfind("VmHWM:", 0) == 0)
      return std::strtol(line.c_str() + 6, nullptr, 10);
  return 0;
}

double Seconds(const timeval& time)
{
  return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
}

}  // namespace

void RaiseFileLimit()
{
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == limit.rlim_max)
    return;
  limit.rlim_cur = limit.rlim_max;
  ::setrlimit(RLIMIT_NOFILE, &limit);
}

int RunServerChild(int reportFd, int controlFd)
{
  ::alarm(ServerLifeLimitSeconds);
  // After an exec of /proc/self/exe the process would show up as "exe" in ps, top and perf.
  ::prctl(PR_SET_NAME, "fanout-server");
  RaiseFileLimit();
  ServerU::TServerConfig config;
  config.TcpPort = 0;
  config.ServerUdpPort = 0;
  config.BroadcastAddress = "127.255.255.255";
  auto server = std::make_unique<ServerU::TServer>(config);
  WriteAll(reportFd, std::to_string(server->GetPort()) + "\n");
  ::close(reportFd);
  WaitForQuit(controlFd);
  server.reset();
  return 0;
}

TServerProcess::TServerProcess()
{
  int report[2];
  int control[2];
  if (::pipe2(report, O_CLOEXEC) != 0 || ::pipe2(control, O_CLOEXEC) != 0)
    throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
  Pid = ::fork();
  if (Pid < 0)
    throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
  if (Pid == 0)
    ExecServer(report[1], control[0]);
  ::close(report[1]);
  ::close(control[0]);
  ControlFd = control[1];
  WaitForPort(report[0]);
  ::close(report[0]);
}

TServerProcess::~TServerProcess()
{
  Stop();
}

void TServerProcess::WaitForPort(int reportFd)
{
  std::string text;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(PortWaitMs);
  while (text.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
    pollfd entry{reportFd, POLLIN, 0};
    if (::poll(&entry, 1, 100) <= 0)
      continue;
    char buffer[32];
    const ssize_t n = ::read(reportFd, buffer, sizeof buffer);
    if (n <= 0)
      break;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  TcpPort = static_cast<std::uint16_t>(std::strtoul(text.c_str(), nullptr, 10));
  if (TcpPort == 0) {
    Stop();
    throw std::runtime_error("the server process did not report a port");
  }
}

TProcessUsage TServerProcess::Usage() const
{
  if (Pid <= 0)
    return Final;
  return {CpuFromStat(Pid), PeakRssFromStatus(Pid)};
}

TProcessUsage TServerProcess::Stop()
{
  if (Pid <= 0)
    return Final;
  // After the exec the kernel's ru_maxrss would still count the forked image; VmHWM does not.
  Final.PeakRssKb = PeakRssFromStatus(Pid);
  WriteAll(ControlFd, "q");
  ::close(ControlFd);
  ControlFd = -1;
  rusage usage{};
  int status = 0;
  const auto deadline = std::chrono::steady_clock::now() + ExitWaitLimit;
  pid_t reaped = 0;
  while ((reaped = ::wait4(Pid, &status, WNOHANG, &usage)) == 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(10ms);
  if (reaped == 0) {
    std::fprintf(stderr, "fanout: the server process did not exit in time; killed\n");
    ::kill(Pid, SIGKILL);
    ::wait4(Pid, &status, 0, &usage);
  }
  Final.CpuSeconds = Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
  Pid = -1;
  return Final;
}

}  // namespace Bench
