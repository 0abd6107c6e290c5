#pragma once
// A real engine on loopback with ephemeral ports, its log collected, and helpers to join clients.
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "LineClient.h"
#include "EngineProbe.h"
#include "ServerU.h"

namespace Testing {

struct TLogLine {
  std::string Text;
  int Kind;
};

class TEngineFixture : public ::testing::Test {
protected:
  void SetUp() override;
  void TearDown() override;

  // Starts the engine; tests may change Config first.
  void StartServer();
  // Destroys the engine started by StartServer (its clients get "SDW").
  void StopServer();
  // Connects and takes a nick, reading the join lines ("ONL" to no one else here, welcome, "LCS").
  std::unique_ptr<TLineClient> Join(const std::string& nick, const std::string& source = "127.0.0.1");
  std::unique_ptr<TLineClient> Connect(const std::string& source = "127.0.0.1");
  // Joins the nicks in order, each from its own address (127.0.0.2, 127.0.0.3, ...: rights 1), and
  // lets the clients already in read and acknowledge each newcomer's "ONL", so that afterwards no
  // client has a line pending or waiting to be read.
  std::vector<std::unique_ptr<TLineClient>> JoinQuietly(const std::vector<std::string>& nicks);
  // Index of the record with that nick (any letter case), or -1.
  int IndexOfNick(const std::string& nick);

  // Waits until the server has `count` records.
  bool WaitForClients(int count, std::chrono::milliseconds timeout = 2s);
  // Waits for a log line of that kind containing `text`.
  bool WaitForLog(const std::string& text, int kind, std::chrono::milliseconds timeout = 2s);
  std::vector<TLogLine> LogLines();
  // The lines the engine read from connections of that address, in order, without "RPL".
  std::vector<std::string> LinesFrom(const std::string& ip);
  bool HasReadFrom(const std::string& ip, const std::string& line);
  // An empty folder of the running test's own under the system's temporary folder.
  static std::filesystem::path TestFolder(const std::string& prefix);
  // Runs code on the engine's state under its lock (Clients, BanList, Topic, Locked, Key).
  template <typename F>
  auto Locked(F&& f)
  {
    return ServerU::TEngineProbe::Locked(*Server, std::forward<F>(f));
  }

  ServerU::TServerConfig Config;
  // The engine the helpers talk to: the one StartServer made, or one a test hosts otherwise.
  ServerU::TServer* Server = nullptr;
  std::unique_ptr<ServerU::TServer> OwnedServer;
  std::filesystem::path RelayFolder;
  int ClientUdpSocket = -1;  // bound to Config.ClientUdpPort, reads the server's datagrams

private:
  std::mutex LogMutex;
  std::condition_variable LogChanged;
  std::vector<TLogLine> Log;
};

// The same with the engine started, for tests that need no other configuration.
class TRunningEngine : public TEngineFixture {
protected:
  void SetUp() override
  {
    TEngineFixture::SetUp();
    StartServer();
  }
};

// A running engine with two users, Jana and Karel, joined with nothing pending or unread.
class TTwoUserFixture : public TEngineFixture {
protected:
  void SetUp() override
  {
    TEngineFixture::SetUp();
    StartServer();
    auto clients = JoinQuietly({"Jana", "Karel"});
    Jana = std::move(clients[0]);
    Karel = std::move(clients[1]);
  }

  std::unique_ptr<TLineClient> Jana, Karel;
};

}  // namespace Testing
