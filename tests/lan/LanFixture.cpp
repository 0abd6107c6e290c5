/*
 * Builds a LAN of network namespaces on one machine and runs work inside them. The constructor
 * first checks that building is allowed, then makes one bridge and, for each host, forks a holder
 * process that owns a fresh namespace. It creates a veth pair, moves one end into that namespace
 * by the holder's pid and configures it there through nsenter. The destructor kills the holders
 * before deleting the bridge. OnHost and Start place sockets and programs in a host's namespace;
 * TLanTest builds a LAN per test, or skips the test.
 */
#include "LanFixture.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <thread>

namespace Testing {

namespace {

// Bridge and veth names begin with this, and Unavailable accepts such interfaces besides lo, so a
// namespace already holding a LAN's bridge still qualifies.
constexpr const char* NamePrefix = "lan";

// A process that only holds a fresh network namespace until it is killed (or its parent dies).
pid_t StartHolder()
{
  int ready[2];
  if (::pipe2(ready, O_CLOEXEC) != 0)
    throw std::runtime_error("pipe failed");
  // Read before fork: if the parent dies before prctl takes effect, the child's getppid no longer
  // matches and it exits instead of lingering.
  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  if (pid < 0)
    throw std::runtime_error("fork failed");
  if (pid == 0) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent || ::unshare(CLONE_NEWNET) != 0)
      ::_exit(1);
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(ready[1], &byte, 1);
    for (;;)
      ::pause();
  }
  ::close(ready[1]);
  char byte = 0;
  // The parent closed its write end first, so this read ends with 0 when the child exits without
  // writing, and got != 1 reports the failure.
  const ssize_t got = ::read(ready[0], &byte, 1);
  ::close(ready[0]);
  if (got != 1) {
    ::waitpid(pid, nullptr, 0);
    throw std::runtime_error("cannot create a network namespace for a host");
  }
  return pid;
}

// Taken by value so the prefix can be inserted, e.g. {"ip","link","set","lo","up"} runs as nsenter
// --net=/proc/PID/ns/net ip link set lo up.
void InNamespace(const std::string& ns, std::vector<std::string> words)
{
  words.insert(words.begin(), {"nsenter", "--net=" + ns});
  RunCommand(words);
}

}  // namespace

std::optional<std::string> TLan::Unavailable()
{
  if (const char* marker = std::getenv("CHAT_IN_PRIVATE_NET"); marker == nullptr || std::string(marker) != "1")
    return "not inside the private network namespace of a test run (scripts/in-private-net)";
  if (::geteuid() != 0)
    return "building a LAN needs root (in the test run's namespace)";
  // /proc/self/net lists this process's own namespace (/sys/class/net would show the namespace
  // that mounted /sys).
  std::ifstream devices("/proc/self/net/dev");
  std::string line;
  while (std::getline(devices, line)) {
    const std::size_t colon = line.find(':');
    if (colon == std::string::npos)
      continue;
    std::string name = line.substr(0, colon);
    // /proc/net/dev pads interface names with leading blanks; header lines have no colon and were
    // skipped above.
    name.erase(0, name.find_first_not_of(' '));
    if (name != "lo" && !name.starts_with(NamePrefix))
      return "this network namespace has the interface " + name + "; a LAN is built only where there is none";
  }
  return std::nullopt;
}

TLan::TLan(int hosts)
{
  if (const auto reason = Unavailable())
    throw std::runtime_error(*reason);
  // The pid keeps concurrent test processes apart: pid 4242 gives bridge lan4242, bridge ends
  // lan4242p0, lan4242p1… and host ends lan4242h0….
  const std::string id = std::to_string(::getpid());
  Bridge = NamePrefix + id;
  RunCommand({"ip", "link", "add", Bridge, "type", "bridge"});
  RunCommand({"ip", "link", "set", Bridge, "up"});
  for (int i = 0; i < hosts; ++i) {
    THost host;
    host.Holder = StartHolder();
    Hosts.push_back(host);  // from here on the destructor cleans it up
    THost& h = Hosts.back();
    h.Namespace = "/proc/" + std::to_string(h.Holder) + "/ns/net";
    // Host i gets 10.77.0.(i+1), so host 0 is 10.77.0.1.
    h.Address = "10.77.0." + std::to_string(i + 1);
    h.BridgePort = Bridge + "p" + std::to_string(i);
    const std::string inside = Bridge + "h" + std::to_string(i);
    RunCommand({"ip", "link", "add", inside, "type", "veth", "peer", "name", h.BridgePort});
    // The holder's pid names its namespace; the end is renamed eth0 only once inside it.
    RunCommand({"ip", "link", "set", inside, "netns", std::to_string(h.Holder)});
    RunCommand({"ip", "link", "set", h.BridgePort, "master", Bridge, "up"});
    InNamespace(h.Namespace, {"ip", "link", "set", "lo", "up"});
    InNamespace(h.Namespace, {"ip", "link", "set", inside, "name", "eth0"});
    InNamespace(h.Namespace, {"ip", "addr", "add", h.Address + "/24", "broadcast", "10.77.0.255", "dev", "eth0"});
    InNamespace(h.Namespace, {"ip", "link", "set", "eth0", "up"});
    // The limited broadcast 255.255.255.255 leaves through the default route.
    InNamespace(h.Namespace, {"ip", "route", "add", "default", "dev", "eth0"});
  }
}

TLan::~TLan()
{
  // Killing a holder frees its namespace, and with it the host's end of the veth pair, which
  // takes the bridge's end along.
  for (const THost& host : Hosts) {
    ::kill(host.Holder, SIGKILL);
    ::waitpid(host.Holder, nullptr, 0);
  }
  try {
    RunCommand({"ip", "link", "del", Bridge});
  } catch (const std::exception&) {
    // Already gone with the namespace of the test run; nothing else holds it.
  }
}

std::unique_ptr<TChildProcess> TLan::Start(int host, const std::string& program,
                                           const std::vector<std::string>& arguments,
                                           const std::map<std::string, std::string>& environment)
{
  return std::make_unique<TChildProcess>(program, arguments, environment, Host(host).Namespace);
}

void TLan::OnHost(int host, const std::function<void()>& work)
{
  std::exception_ptr failure;
  // setns changes only the calling thread, so a throwaway thread keeps the test thread in its own
  // namespace, while sockets made by work stay on the host.
  std::thread thread([&] {
    try {
      const int fd = ::open(Host(host).Namespace.c_str(), O_RDONLY | O_CLOEXEC);
      if (fd < 0 || ::setns(fd, CLONE_NEWNET) != 0)
        throw std::runtime_error("cannot enter the namespace of host " + std::to_string(host));
      ::close(fd);
      work();
    } catch (...) {
      failure = std::current_exception();
    }
  });
  // Joined before rethrowing, so the lambda's references to failure and work never outlive this
  // call.
  thread.join();
  if (failure)
    std::rethrow_exception(failure);
}

void TLan::CutLink(int host)
{
  // Only the bridge end goes down: the host's eth0 stays up, so its sends raise no error but reach
  // no one.
  RunCommand({"ip", "link", "set", Host(host).BridgePort, "down"});
}

void TLanTest::SetUp()
{
  if (const auto reason = TLan::Unavailable())
    GTEST_SKIP() << *reason;
  Lan = std::make_unique<TLan>(HostCount);
}

void TLanTest::TearDown()
{
  Lan.reset();
}

}  // namespace Testing
