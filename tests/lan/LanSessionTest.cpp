// Real programs on several hosts: chat-server and the headless session program lan-client, which
// searches, joins, hosts and takes over as the chat program does.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>

#include "LanFixture.h"

namespace Testing {
namespace {

using namespace std::chrono_literals;
using TClock = std::chrono::steady_clock;

class LanSession : public TLanTest {
protected:
  LanSession() : TLanTest(3) {}

  void SetUp() override
  {
    TLanTest::SetUp();
    Home = std::filesystem::temp_directory_path() / ("chat-lan-" + std::to_string(::getpid()));
    std::filesystem::create_directories(Home);
  }

  void TearDown() override
  {
    Programs.clear();
    TLanTest::TearDown();
    std::error_code ignored;
    std::filesystem::remove_all(Home, ignored);
  }

  std::map<std::string, std::string> Environment(const std::string& home)
  {
    std::filesystem::create_directories(Home / home);
    return {{"HOME", (Home / home).string()},
            {"XDG_DOWNLOAD_DIR", (Home / home / "Downloads").string()},
            {"CHAT_PING_INTERVAL_MS", std::to_string(PingInterval.count())}};
  }

  TChildProcess& Server(int host)
  {
    Programs.push_back(Lan->Start(host, CHAT_SERVER_PROGRAM, {}, Environment("server")));
    TChildProcess& server = *Programs.back();
    EXPECT_TRUE(server.WaitForPrefix("DefaultPort set to ", 5s)) << "chat-server did not start";
    return server;
  }

  TChildProcess& Client(int host, const std::string& nick, std::vector<std::string> options = {})
  {
    options.insert(options.begin(), {"--nick", nick});
    Programs.push_back(Lan->Start(host, LAN_CLIENT_PROGRAM, options, Environment(nick)));
    return *Programs.back();
  }

  // A client joined: it searched, found `server` and connected.
  TChildProcess& Joined(int host, const std::string& nick, const std::string& server,
                        std::vector<std::string> options = {})
  {
    TChildProcess& client = Client(host, nick, std::move(options));
    const auto search = client.WaitForPrefix("SEARCH ", 8s);
    EXPECT_TRUE(search.has_value() && search->ends_with(" " + server)) << nick << ": " << search.value_or("no search");
    EXPECT_TRUE(client.WaitForLine("CONNECTED " + server, 5s)) << nick;
    return client;
  }

  static std::string Lines(const TChildProcess& program)
  {
    std::string text;
    for (const auto& line : program.Lines())
      text += "  " + line + "\n";
    return text;
  }

  std::chrono::milliseconds PingInterval = 300ms;
  std::filesystem::path Home;
  std::vector<std::unique_ptr<TChildProcess>> Programs;
};

TEST_F(LanSession, ClientFindsTheServerOfAnotherHostAndASearchListsItOnce)
{
  TChildProcess& server = Server(0);
  TChildProcess& bob = Joined(1, "Bob", "10.77.0.1");
  TChildProcess& cyril = Joined(2, "Cyril", "10.77.0.1");
  EXPECT_TRUE(bob.WaitForPrefix("JOINED Cyril"));
  cyril.Write("servers\n");
  EXPECT_EQ(cyril.WaitForPrefix("SERVERS", 8s), "SERVERS 10.77.0.1");

  server.Write("KEY\n");
  server.WaitForLine("Broadcast: MSGSystem:System zamknul server", 2s);
  cyril.Write("servers\n");
  EXPECT_EQ(cyril.WaitForPrefix("SERVERS", 8s), "SERVERS");
}

TEST_F(LanSession, FirstClientHostsAndTheNextFindsIt)
{
  TChildProcess& ann = Client(0, "Ann", {"--host"});
  const auto search = ann.WaitForPrefix("SEARCH ", 8s);
  ASSERT_TRUE(search.has_value());
  EXPECT_TRUE(search->ends_with(" none")) << *search;
  EXPECT_TRUE(ann.WaitForLine("HOSTING"));
  EXPECT_TRUE(ann.WaitForLine("CONNECTED 127.0.0.1"));
  TChildProcess& bob = Joined(1, "Bob", "10.77.0.1");
  EXPECT_TRUE(ann.WaitForPrefix("JOINED Bob"));
  bob.Write("say ahoj\n");
  EXPECT_TRUE(ann.WaitForLine("MESSAGE Bob * ahoj"));
}

TEST_F(LanSession, SuccessorTakesOverAndTheOthersFindIt)
{
  TChildProcess& server = Server(0);
  TChildProcess& bob = Joined(1, "Bob", "10.77.0.1", {"--host"});
  TChildProcess& cyril = Joined(2, "Cyril", "10.77.0.1", {"--host"});
  // The first ping cycle names the successor: the first user who can host and is not on the
  // server's machine.
  EXPECT_TRUE(bob.WaitForLine("SUCCESSOR", 5s));

  const auto shutdown = TClock::now();
  server.Signal(SIGTERM);
  EXPECT_TRUE(bob.WaitForLine("SERVER-LOST", 5s));
  EXPECT_TRUE(bob.WaitForLine("HOSTING", 5s));
  EXPECT_TRUE(bob.WaitForLine("STATUS Connected to 127.0.0.1", 5s));
  ASSERT_TRUE(cyril.WaitForLine("STATUS Connected to 10.77.0.2", 10s)) << "Cyril did not find the new server:\n"
                                                                       << Lines(cyril);
  // As a user would: typing once the new server has welcomed him.
  ASSERT_TRUE(cyril.WaitForPrefix("MESSAGE SYSTEM Cyril ", 5s)) << "no welcome from the new server:\n" << Lines(cyril);
  // Bob's own client may reach his new server after Cyril does; a message sent before Bob has his
  // nick there is, rightly, not his to read.
  const auto bobThere = [](const std::string& line) {
    return line == "JOINED Bob" || (line.starts_with("USERS ") && line.find("Bob") != std::string::npos);
  };
  // Bob may also have arrived before the welcome line, which the wait above has already passed.
  const auto& seen = cyril.Lines();
  const auto reconnected = std::find(seen.rbegin(), seen.rend(), "STATUS Connected to 10.77.0.2");
  const bool bobAlreadyThere = std::any_of(seen.rbegin(), reconnected, bobThere);
  ASSERT_TRUE(bobAlreadyThere || cyril.WaitFor(bobThere, 5s)) << "Bob never joined his own server:\n" << Lines(cyril);
  cyril.Write("say jsem zpet\n");
  ASSERT_TRUE(bob.WaitForLine("MESSAGE Cyril * jsem zpet", 5s)) << "Bob:\n" << Lines(bob) << "Cyril:\n" << Lines(cyril);
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(TClock::now() - shutdown);
  RecordProperty("HandOverMilliseconds", static_cast<int>(took.count()));
  std::printf("hand-over: SDW to the first message delivered took %lld ms\n", static_cast<long long>(took.count()));
  EXPECT_EQ(server.Wait(), 0);
}

TEST_F(LanSession, FileGoesAcrossHostsExactAndBothStayInTheChat)
{
  Server(0);
  TChildProcess& bob = Joined(1, "Bob", "10.77.0.1");
  TChildProcess& cyril = Joined(2, "Cyril", "10.77.0.1");
  ASSERT_TRUE(bob.WaitForPrefix("JOINED Cyril"));

  const auto source = Home / "report.bin";
  std::string bytes(5 * 1024 * 1024 + 123, '\0');
  std::mt19937 random(7);
  for (char& c : bytes)
    c = static_cast<char>(random());
  std::ofstream(source, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));

  bob.Write("file Cyril " + source.string() + "\n");
  EXPECT_TRUE(bob.WaitForPrefix("SENT-FILE", 30s));
  const auto received = cyril.WaitForPrefix("FILE report.bin ", 30s);
  ASSERT_TRUE(received.has_value());
  const std::string path = received->substr(std::string("FILE report.bin ").size());
  std::ifstream file(path, std::ios::binary);
  const std::string got((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  EXPECT_EQ(got.size(), bytes.size());
  EXPECT_TRUE(got == bytes) << "the file's bytes changed on the way";

  bob.Write("say po souboru\n");
  EXPECT_TRUE(cyril.WaitForLine("MESSAGE Bob * po souboru", 5s));
  cyril.Write("say diky\n");
  EXPECT_TRUE(bob.WaitForLine("MESSAGE Cyril * diky", 5s));
}

TEST_F(LanSession, ClientWhoseHostVanishesIsDroppedByThePingCycle)
{
  // The console runs the cycles, each once the server has Bob's answer to the one before; its own
  // timer would wait an hour.
  PingInterval = 1h;
  TChildProcess& server = Server(0);
  TChildProcess& bob = Joined(1, "Bob", "10.77.0.1");
  Joined(2, "Cyril", "10.77.0.1");
  ASSERT_TRUE(bob.WaitForPrefix("JOINED Cyril"));
  Lan->CutLink(2);
  // Twelve missed cycles and the next one drop it.
  for (int cycle = 1; cycle <= 13; ++cycle) {
    server.Write("PING\n");
    ASSERT_TRUE(server.WaitForLine("10.77.0.2 : POG", 5s)) << "cycle " << cycle << ":\n" << Lines(server);
  }
  EXPECT_TRUE(bob.WaitForLine("LEFT Cyril", 10s));
}

}  // namespace
}  // namespace Testing
