// The discovery datagrams: the start-up announcement and the answers to searching clients.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "EngineFixture.h"
#include "Ports.h"

namespace Testing {
namespace {

struct TDatagram {
  std::string Text;
  std::uint16_t FromPort = 0;
};

std::optional<TDatagram> Receive(int socket, std::chrono::milliseconds timeout)
{
  pollfd entry{socket, POLLIN, 0};
  if (::poll(&entry, 1, static_cast<int>(timeout.count())) <= 0)
    return std::nullopt;
  char buffer[512];
  sockaddr_in from{};
  socklen_t length = sizeof from;
  const ssize_t n = ::recvfrom(socket, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &length);
  if (n < 0)
    return std::nullopt;
  return TDatagram{std::string(buffer, static_cast<std::size_t>(n)), ntohs(from.sin_port)};
}

class Discovery : public TRunningEngine {
protected:
  void TearDown() override
  {
    if (OtherSocket >= 0)
      ::close(OtherSocket);
    TEngineFixture::TearDown();
  }

  // The start-up announcement, which every test finds waiting first.
  void SkipAnnouncement() { ASSERT_TRUE(Receive(ClientUdpSocket, 2s)); }

  void SendToServer(int socket, const std::string& text)
  {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(Server->DiscoveryPort());
    ::inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
    ASSERT_EQ(::sendto(socket, text.data(), text.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to),
              static_cast<ssize_t>(text.size()));
  }

  // A socket that is not the searching client's, on an ephemeral port of `address`.
  static int Bound(const std::string& address)
  {
    const int socket = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    ::inet_pton(AF_INET, address.c_str(), &local.sin_addr);
    EXPECT_EQ(::bind(socket, reinterpret_cast<sockaddr*>(&local), sizeof local), 0);
    return socket;
  }
  int Other(const std::string& address) { return OtherSocket = Bound(address); }

  // Datagrams wait in the server's one socket in the order they were sent, and its one io thread
  // takes them in that order: once it has logged a datagram sent after the others from an address
  // of its own, it has handled, and answered, every earlier one. (A locked server logs nothing.)
  void AwaitEarlierDatagrams()
  {
    const std::string address = "127.0.0." + std::to_string(10 + Barriers++);
    const int socket = Bound(address);
    SendToServer(socket, "barrier");
    ::close(socket);
    ASSERT_TRUE(WaitForLog("UDP incomming msg from " + address, 4));
  }

  int DatagramLogLines(const std::string& from)
  {
    int count = 0;
    for (const auto& line : LogLines())
      count += line.Kind == 4 && line.Text == "UDP incomming msg from " + from;
    return count;
  }

  // One "SERVER" from the server's discovery port, and nothing after it.
  void ExpectOneAnswer()
  {
    const auto answer = Receive(ClientUdpSocket, 2s);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->Text, "SERVER");
    EXPECT_EQ(answer->FromPort, Server->DiscoveryPort());
    AwaitEarlierDatagrams();
    EXPECT_FALSE(Receive(ClientUdpSocket, 0ms));
  }

  int OtherSocket = -1;
  int Barriers = 0;
};

TEST_F(Discovery, ServerAnnouncesItselfWhenItStarts)
{
  const auto first = Receive(ClientUdpSocket, 2s);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->Text, "Activate");
  EXPECT_EQ(first->FromPort, Server->DiscoveryPort());
  AwaitEarlierDatagrams();
  EXPECT_FALSE(Receive(ClientUdpSocket, 0ms));
}

// Whatever a datagram from the search port says, it is logged and answered once.
TEST_F(Discovery, ProbeFromTheSearchPortIsLoggedAndAnswered)
{
  SkipAnnouncement();
  for (const std::string& probe : {std::string("1"), std::string("cokoliv"), std::string(), std::string(2000, 'x')}) {
    SCOPED_TRACE("probe of " + std::to_string(probe.size()) + " bytes");
    SendToServer(ClientUdpSocket, probe);
    ExpectOneAnswer();
  }
  EXPECT_EQ(DatagramLogLines("127.0.0.1"), 4);
}

// A locked server logs nothing, so the barrier is a line client's round trip, connected before the
// lock: the datagram came first, and the one io thread is told of its socket's readiness before
// that of the line's. Unlocking afterwards shows that the same probe is then heard.
TEST_F(Discovery, LockedServerNeitherLogsNorAnswers)
{
  SkipAnnouncement();
  auto barrier = Connect();
  Locked([](ServerU::TEngineState& s) {
    s.Locked = true;
    return 0;
  });
  SendToServer(ClientUdpSocket, "1");
  ASSERT_TRUE(barrier->Sync());
  EXPECT_FALSE(Receive(ClientUdpSocket, 0ms));
  EXPECT_EQ(DatagramLogLines("127.0.0.1"), 0);
  Locked([](ServerU::TEngineState& s) {
    s.Locked = false;
    return 0;
  });
  SendToServer(ClientUdpSocket, "1");
  ExpectOneAnswer();
  EXPECT_EQ(DatagramLogLines("127.0.0.1"), 1);
}

TEST_F(Discovery, ProbeFromABannedAddressIsLoggedButNotAnswered)
{
  SkipAnnouncement();
  Locked([](ServerU::TEngineState& s) {
    s.BanList.push_back("127.0.0.1");
    return 0;
  });
  SendToServer(ClientUdpSocket, "1");
  ASSERT_TRUE(WaitForLog("UDP incomming msg from 127.0.0.1", 4));
  Locked([](ServerU::TEngineState& s) {
    s.BanList.clear();
    return 0;
  });
  SendToServer(ClientUdpSocket, "1");
  ExpectOneAnswer();
  EXPECT_EQ(DatagramLogLines("127.0.0.1"), 2);
}

TEST_F(Discovery, DatagramFromAnotherPortIsOnlyLogged)
{
  SkipAnnouncement();
  SendToServer(Other("127.0.0.1"), "1");
  ASSERT_TRUE(WaitForLog("UDP incomming msg from 127.0.0.1", 4));
  SendToServer(ClientUdpSocket, "1");
  ExpectOneAnswer();
  EXPECT_EQ(DatagramLogLines("127.0.0.1"), 2);
}

// Another program holds the TCP port the engine is configured for.
class TakenPort : public Discovery {
protected:
  void SetUp() override
  {
    TEngineFixture::SetUp();
    Holder = BoundSocket(SOCK_STREAM, Config.TcpPort);
  }

  void TearDown() override
  {
    Discovery::TearDown();
    ::close(Holder);
  }

  int Holder = -1;
};

// Without its TCP port the engine still runs: it answers searches, and listens once it is given
// another port.
TEST_F(TakenPort, EngineStillRunsAndListensAfterSetPort)
{
  EXPECT_NO_THROW(StartServer());
  ASSERT_TRUE(Server);
  SkipAnnouncement();
  SendToServer(ClientUdpSocket, "1");
  ExpectOneAnswer();
  ASSERT_NO_THROW(Server->SetPort(0));
  EXPECT_NE(Server->GetPort(), Config.TcpPort);
  auto jana = Join("Jana", "127.0.0.2");
  jana->Send("GL2");
  EXPECT_EQ(jana->ReadAck(), "USL");
}

}  // namespace
}  // namespace Testing
