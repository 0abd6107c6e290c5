#pragma once
// A LAN on one machine: hosts that are network namespaces, each with one interface (eth0,
// 10.77.0.N/24, default route through it) plugged by a veth pair into one bridge, so the real
// 255.255.255.255 broadcast goes from every host to every other.
//
// It works only inside the private network namespace of a test run (scripts/in-private-net) and as
// root there; it refuses to touch a namespace that has any interface other than loopback and its
// own bridges, so the machine's real interfaces are never touched. Every host is held by a child
// process that dies with the test process; a host's namespace, its link and every program started
// on it go with it, also when a test fails or is interrupted.
#include <sys/types.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ChildProcess.h"

namespace Testing {

class TLan {
public:
  struct THost {
    pid_t Holder = -1;
    std::string Address;     // 10.77.0.N
    std::string Namespace;   // /proc/PID/ns/net
    std::string BridgePort;  // the veth end on the bridge
  };

  // Why a LAN cannot be built here, or nullopt when it can.
  static std::optional<std::string> Unavailable();

  explicit TLan(int hosts);
  ~TLan();
  TLan(const TLan&) = delete;
  TLan& operator=(const TLan&) = delete;

  const THost& Host(int index) const { return Hosts.at(static_cast<std::size_t>(index)); }
  int Count() const { return static_cast<int>(Hosts.size()); }

  // Starts a program on a host.
  std::unique_ptr<TChildProcess> Start(int host, const std::string& program, const std::vector<std::string>& arguments,
                                       const std::map<std::string, std::string>& environment = {});
  // Runs `work` on a thread that lives in the host's network namespace: sockets it creates belong
  // to that host.
  void OnHost(int host, const std::function<void()>& work);
  // Takes the host off the network without a word: its link goes down on the bridge's side.
  void CutLink(int host);

private:
  std::string Bridge;
  std::vector<THost> Hosts;
};

// A test on a LAN of `Hosts` hosts; skipped where no LAN can be built.
class TLanTest : public ::testing::Test {
protected:
  explicit TLanTest(int hosts) : HostCount(hosts) {}
  void SetUp() override;
  void TearDown() override;

  int HostCount;
  std::unique_ptr<TLan> Lan;
};

}  // namespace Testing
