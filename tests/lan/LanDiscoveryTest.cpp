// Discovery across hosts with the real limited broadcast: chat-server on host A, searches from
// the other hosts.
#include <gtest/gtest.h>

#include "Datagrams.h"
#include "LanFixture.h"
#include "LineClient.h"
#include "ServerConfig.h"

namespace Testing {
namespace {

using namespace std::chrono_literals;

// The programs run with their own defaults: every host is a namespace of its own, where nothing
// else holds a port.
const ServerU::TServerConfig Defaults;

class LanDiscovery : public TLanTest {
protected:
  LanDiscovery() : TLanTest(3) {}

  void StartServer()
  {
    Server = Lan->Start(0, CHAT_SERVER_PROGRAM, {});
    const auto first = Server->ReadLine(5s);
    ASSERT_TRUE(first && first->starts_with("DefaultPort set to ")) << first.value_or("(nothing)");
  }

  // A line client on `host`, connected to the server, whose round trips are the searches'
  // barrier: the server's one io thread takes a probe sent before a round trip first, and an
  // answer travels the same links back ahead of the round trip's.
  std::unique_ptr<TLineClient> Barrier(int host)
  {
    std::unique_ptr<TLineClient> client;
    Lan->OnHost(host, [&] {
      client = std::make_unique<TLineClient>(Defaults.TcpPort, Lan->Host(host).Address, Lan->Host(0).Address);
      // Answered, so the server holds a record for it.
      EXPECT_TRUE(client->Sync());
    });
    return client;
  }

  // Probes from a host as a client does; returns the addresses that answered "SERVER" before the
  // barrier's round trip came back.
  std::vector<std::string> Search(int host, TLineClient& barrier)
  {
    std::vector<std::string> found;
    Lan->OnHost(host, [&] {
      TDatagramSocket socket(Defaults.ClientUdpPort);
      socket.SendTo("Hledam server", "255.255.255.255", Defaults.ServerUdpPort);
      EXPECT_TRUE(barrier.Sync());
      while (const auto answer = socket.Receive(0ms))
        if (answer->Text == "SERVER")
          found.push_back(answer->From);
    });
    return found;
  }

  // Console commands run in order: once the count that "klients" prints is out, every command
  // written before it has run.
  void AwaitConsole(int clients)
  {
    Server->Write("klients\n");
    ASSERT_TRUE(Server->WaitForLine("Počet klientů : " + std::to_string(clients)));
  }

  std::unique_ptr<TChildProcess> Server;
};

TEST_F(LanDiscovery, OtherHostsFindTheServerByBroadcastOnce)
{
  StartServer();
  auto fromOne = Barrier(1);
  auto fromTwo = Barrier(2);
  EXPECT_EQ(Search(1, *fromOne), (std::vector<std::string>{"10.77.0.1"}));
  EXPECT_TRUE(Server->WaitForLine("UDP incomming msg from 10.77.0.2"));
  EXPECT_EQ(Search(2, *fromTwo), (std::vector<std::string>{"10.77.0.1"}));
}

TEST_F(LanDiscovery, ALockedServerIsNotFound)
{
  StartServer();
  auto barrier = Barrier(2);  // before the lock, which refuses new connections
  Server->Write("KEY\n");
  AwaitConsole(1);
  EXPECT_TRUE(Search(2, *barrier).empty());
  Server->Write("key\n");
  AwaitConsole(1);
  EXPECT_EQ(Search(2, *barrier), (std::vector<std::string>{"10.77.0.1"}));
}

TEST_F(LanDiscovery, StartingServerAnnouncesItselfToEveryHost)
{
  std::vector<std::optional<TDatagram>> heard(2);
  std::vector<std::thread> listeners;
  // Listeners first: the announcement goes out once, at start.
  std::atomic<int> ready{0};
  for (int host = 1; host <= 2; ++host)
    listeners.emplace_back([&, host] {
      Lan->OnHost(host, [&] {
        TDatagramSocket socket(Defaults.ClientUdpPort);
        ++ready;
        heard[static_cast<std::size_t>(host - 1)] = socket.Receive(5s);
      });
    });
  while (ready < 2)
    std::this_thread::sleep_for(5ms);
  StartServer();
  for (auto& listener : listeners)
    listener.join();
  for (const auto& datagram : heard) {
    ASSERT_TRUE(datagram.has_value());
    EXPECT_EQ(datagram->Text, "Activate");
    EXPECT_EQ(datagram->From, "10.77.0.1");
  }
}

}  // namespace
}  // namespace Testing
