// Search datagrams as fast as a host can send them: the server answers what searches need and no
// more (each answer is a broadcast to the whole LAN), and the chat goes on meanwhile.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <iostream>
#include <map>
#include <mutex>
#include <stop_token>
#include <thread>

#include "DiscoveryLimiter.h"
#include "EngineFixture.h"

namespace Testing {
namespace {

constexpr int FloodSize = 20000;
const ServerU::TDiscoveryLimits Limits{};

sockaddr_in Address(const std::string& ip, std::uint16_t port)
{
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  ::inet_pton(AF_INET, ip.c_str(), &address.sin_addr);
  return address;
}

// Counts the server's answers on the client port, on a thread of its own so that none is lost to a
// full socket buffer. A marker is a datagram the engine broadcasts at the test's request
// (BroadcastDatagram) after a barrier: it leaves the same socket after every answer the server sent
// before it, so the count it finds is complete.
class TAnswerCounter {
public:
  TAnswerCounter(int socket, std::uint16_t serverPort)
      : Socket(socket),
        ServerPort(serverPort),
        Reader([this] { Run(); })
  {}
  ~TAnswerCounter()
  {
    Stop = true;
    Reader.join();
  }

  // The answers counted before the marker arrived, or -1 when it did not.
  int AnswersBefore(const std::string& marker, std::chrono::milliseconds timeout = 30s)
  {
    std::unique_lock lock(Mutex);
    if (!Changed.wait_for(lock, timeout, [&] { return Markers.count(marker) > 0; }))
      return -1;
    return Markers[marker];
  }
  int Answers()
  {
    std::lock_guard lock(Mutex);
    return Count;
  }

private:
  void Run()
  {
    while (!Stop) {
      pollfd entry{Socket, POLLIN, 0};
      // The time-out only lets the thread see Stop.
      if (::poll(&entry, 1, 50) <= 0)
        continue;
      char buffer[512];
      sockaddr_in from{};
      socklen_t length = sizeof from;
      const ssize_t n = ::recvfrom(Socket, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &length);
      if (n < 0 || ntohs(from.sin_port) != ServerPort)
        continue;
      const std::string text(buffer, static_cast<std::size_t>(n));
      {
        std::lock_guard lock(Mutex);
        if (text == "SERVER")
          ++Count;
        else if (text.starts_with("Marker"))
          Markers[text] = Count;
      }
      Changed.notify_all();
    }
  }

  int Socket;
  std::uint16_t ServerPort;
  std::mutex Mutex;
  std::condition_variable Changed;
  int Count = 0;
  std::map<std::string, int> Markers;
  std::atomic<bool> Stop{false};
  std::thread Reader;
};

class DiscoveryFlood : public TRunningEngine {
protected:
  void SetUp() override
  {
    TRunningEngine::SetUp();
    // Searchers on other addresses share the client port, as two programs searching on one
    // machine do. Set after the port was chosen, so the choice itself is not shared.
    const int on = 1;
    ASSERT_EQ(::setsockopt(ClientUdpSocket, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on), 0);
    Counter = std::make_unique<TAnswerCounter>(ClientUdpSocket, Server->DiscoveryPort());
  }

  void TearDown() override
  {
    Counter.reset();
    for (const int socket : Sockets)
      ::close(socket);
    TEngineFixture::TearDown();
  }

  // A UDP socket on `ip`; on the client port, or on an ephemeral one with port 0.
  int Socket(const std::string& ip, std::uint16_t port)
  {
    const int socket = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    Sockets.push_back(socket);
    const int on = 1;
    ::setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    const sockaddr_in local = Address(ip, port);
    EXPECT_EQ(::bind(socket, reinterpret_cast<const sockaddr*>(&local), sizeof local), 0) << ip << ":" << port;
    return socket;
  }

  // A search probe; true when the kernel took it (it may still drop it at the server's full queue).
  bool Probe(int socket)
  {
    const sockaddr_in to = Address("127.0.0.1", Server->DiscoveryPort());
    return ::sendto(socket, "1", 1, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 1;
  }

  // Waits until the server has handled every datagram sent so far (one from an address nobody else
  // uses arrives behind them and is logged, not answered), then has the engine send `marker` and
  // returns the answers counted before it. The server's queue may still be full when the flood
  // stops, and the kernel drops what finds it full, so the barrier is sent again until it is read.
  int AnswersSoFar(const std::string& marker, const std::string& barrierIp)
  {
    const int barrier = Socket(barrierIp, 0);
    bool read = false;
    for (int attempt = 0; attempt < 100 && !read; ++attempt) {
      Probe(barrier);
      read = WaitForLog("UDP incomming msg from " + barrierIp, 4, 300ms);
    }
    EXPECT_TRUE(read) << "no barrier";
    Server->BroadcastDatagram(marker, Config.ClientUdpPort);
    const int answers = Counter->AnswersBefore(marker);
    EXPECT_GE(answers, 0) << marker << " never came; " << Counter->Answers() << " answers so far";
    return answers;
  }

  // Most answers the limits allow within `elapsed`: a sliding window fits (elapsed / Window + 1)
  // times into it. A slow machine may take longer than one window over the flood.
  static int Bound(std::size_t perWindow, std::chrono::steady_clock::duration elapsed)
  {
    return static_cast<int>(perWindow) * static_cast<int>(elapsed / Limits.Window + 1);
  }

  int Handled(const std::string& ip)
  {
    int count = 0;
    for (const auto& line : LogLines())
      count += line.Kind == 4 && line.Text == "UDP incomming msg from " + ip;
    return count;
  }

  std::unique_ptr<TAnswerCounter> Counter;
  std::vector<int> Sockets;
};

// One address floods; its first probes are answered like any search, the rest are dropped, and a
// searcher on another address is still answered afterwards.
TEST_F(DiscoveryFlood, OneAddressGetsNoMoreAnswersThanASearch)
{
  const auto start = std::chrono::steady_clock::now();
  int sent = 0;
  for (int i = 0; i < FloodSize; ++i)
    sent += Probe(ClientUdpSocket);
  const int flood = AnswersSoFar("Marker 1", "127.0.0.3");
  const auto elapsed = std::chrono::steady_clock::now() - start;
  std::cout << "[ flood    ] " << sent << " datagrams from one address, " << Handled("127.0.0.1")
            << " read by the server, " << flood << " answered, in "
            << std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count() << " ms" << std::endl;
  EXPECT_EQ(sent, FloodSize);
  EXPECT_GE(flood, static_cast<int>(Limits.PerSender));
  EXPECT_LE(flood, Bound(Limits.PerSender, elapsed));

  Probe(Socket("127.0.0.2", Config.ClientUdpPort));
  ASSERT_TRUE(WaitForLog("UDP incomming msg from 127.0.0.2", 4, 30s));
  Server->BroadcastDatagram("Marker 2", Config.ClientUdpPort);
  EXPECT_GE(Counter->AnswersBefore("Marker 2"), flood + 1) << "the searcher on 127.0.0.2 was not answered";
}

// Many addresses (spoofed, for all the server can tell) share the overall bound.
TEST_F(DiscoveryFlood, ManyAddressesGetNoMoreAnswersThanTheOverallBound)
{
  std::vector<int> senders;
  for (int i = 1; i <= 100; ++i)
    senders.push_back(Socket("127.0.1." + std::to_string(i), Config.ClientUdpPort));
  const auto start = std::chrono::steady_clock::now();
  int sent = 0;
  for (int i = 0; i < FloodSize; ++i)
    sent += Probe(senders[static_cast<std::size_t>(i) % senders.size()]);
  const int flood = AnswersSoFar("Marker", "127.0.0.3");
  const auto elapsed = std::chrono::steady_clock::now() - start;
  std::cout << "[ flood    ] " << sent << " datagrams from " << senders.size() << " addresses, " << flood
            << " answered, in " << std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count() << " ms"
            << std::endl;
  EXPECT_EQ(sent, FloodSize);
  EXPECT_GE(flood, static_cast<int>(Limits.InAll));
  EXPECT_LE(flood, Bound(Limits.InAll, elapsed));
}

// A flood runs on a thread of its own, bounded, until the test has seen two users join and talk.
TEST_F(DiscoveryFlood, ChatGoesOnDuringAFlood)
{
  constexpr int Most = 1000000;
  std::atomic<int> sent{0};
  std::mutex mutex;
  std::condition_variable started;
  const auto start = std::chrono::steady_clock::now();
  // A failed assertion returns early; the thread is then stopped and joined on the way out.
  std::jthread flooder([&](std::stop_token stop) {
    for (int i = 0; i < Most && !stop.stop_requested(); ++i) {
      Probe(ClientUdpSocket);
      if (sent.fetch_add(1) + 1 == 1000) {
        std::lock_guard lock(mutex);
        started.notify_all();
      }
    }
  });
  {
    std::unique_lock lock(mutex);
    ASSERT_TRUE(started.wait_for(lock, 30s, [&] { return sent >= 1000; }));
  }

  auto clients = JoinQuietly({"Jana", "Karel"});
  clients[0]->Send("MSGAhoj$#@clBlue");
  for (const auto& client : clients) {
    const auto line = client->ReadAck(10s);
    ASSERT_TRUE(line);
    EXPECT_TRUE(line->starts_with("MSGJana:Ahoj$#@clBlue$#@")) << *line;
  }
  const int sentDuringChat = sent;
  flooder.request_stop();
  flooder.join();
  EXPECT_LT(sentDuringChat, Most) << "the flood had ended before the chat did";

  const int flood = AnswersSoFar("Marker", "127.0.0.9");
  const auto elapsed = std::chrono::steady_clock::now() - start;
  std::cout << "[ flood    ] " << sent << " datagrams, " << sentDuringChat << " of them before the chat was done, "
            << flood << " answered, in " << std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count()
            << " ms" << std::endl;
  EXPECT_LE(flood, Bound(Limits.PerSender, elapsed));
}

}  // namespace
}  // namespace Testing
