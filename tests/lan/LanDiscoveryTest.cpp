// Discovery across hosts with the real limited broadcast: chat-server on host A, searches from
// the other hosts.
#include <gtest/gtest.h>

#include "Datagrams.h"
#include "LanFixture.h"

namespace Testing {
namespace {

using namespace std::chrono_literals;

class LanDiscovery : public TLanTest {
protected:
  LanDiscovery() : TLanTest(3) {}

  void StartServer()
  {
    Server = Lan->Start(0, CHAT_SERVER_PROGRAM, {});
    const auto first = Server->ReadLine(5s);
    ASSERT_TRUE(first && first->starts_with("DefaultPort set to ")) << first.value_or("(nothing)");
  }

  // Searches from a host as a client does; returns the addresses that answered "SERVER".
  std::vector<std::string> Search(int host)
  {
    std::vector<std::string> found;
    Lan->OnHost(host, [&] {
      TDatagramSocket socket(2002);
      socket.SendTo("Hledam server", "255.255.255.255", 2001);
      while (const auto answer = socket.Receive(700ms))
        if (answer->Text == "SERVER")
          found.push_back(answer->From);
    });
    return found;
  }

  std::unique_ptr<TChildProcess> Server;
};

TEST_F(LanDiscovery, OtherHostsFindTheServerByBroadcastOnce)
{
  StartServer();
  EXPECT_EQ(Search(1), (std::vector<std::string>{"10.77.0.1"}));
  EXPECT_TRUE(Server->WaitForLine("UDP incomming msg from 10.77.0.2"));
  EXPECT_EQ(Search(2), (std::vector<std::string>{"10.77.0.1"}));
}

TEST_F(LanDiscovery, ALockedServerIsNotFound)
{
  StartServer();
  Server->Write("KEY\n");
  Search(1);  // gives the command time to be read before the search that counts
  EXPECT_TRUE(Search(2).empty());
  Server->Write("key\n");
  // The unlock prints nothing to wait for; a search that came before it was read finds nobody.
  std::vector<std::string> found;
  for (int attempt = 0; attempt < 5 && found.empty(); ++attempt)
    found = Search(2);
  EXPECT_EQ(found, (std::vector<std::string>{"10.77.0.1"}));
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
        TDatagramSocket socket(2002);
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
