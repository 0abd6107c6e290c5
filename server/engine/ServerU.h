#pragma once
// The chat server engine.
//
// Threads: one io thread, owned by the engine, runs every socket handler (accepting, lines,
// writes, discovery datagrams, the ping timer). The owner (console, settings dialog, tests) may
// call any public operation from its own thread. One re-entrant engine lock guards the registry,
// the ban list, the topic, the lock flag and the key: it is held for each handled event and taken
// by every public operation. The owner takes EngineLock() itself to read or change Clients,
// BanList, Topic or Locked directly.
//
// OnLog is called with the engine lock held, on whichever thread did the work; it must not call
// back into the engine.
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <asio.hpp>

#include "Connection.h"
#include "ItemKlient.h"
#include "Notices.h"
#include "RelayFile.h"
#include "ServerConfig.h"

namespace ServerU {

// Kinds of log lines: 0 line read, 1 connect/disconnect, 2 line sent, 3 nick change, 4 listener
// status and discovery.
using TLogHandler = std::function<void(const std::string& text, int kind)>;

inline constexpr std::string_view ServerVersion = "2.30";
inline constexpr std::size_t MaxRelayedText = 250;
// MissedPings above this drops the record.
inline constexpr int MaxMissedPings = 12;

class TServer final : private TConnectionEvents {
public:
  // Binds the discovery port (throws std::runtime_error when it cannot), announces the server,
  // starts listening on TCP (up to 11 attempts) and the ping timer.
  explicit TServer(TServerConfig config = TServerConfig::FromEnvironment());
  // Sends "SDW" to every client with a nick, waits (bounded) until those lines are on the wire,
  // then closes everything. Call without holding the engine lock.
  ~TServer();
  TServer(const TServer&) = delete;
  TServer& operator=(const TServer&) = delete;

  std::recursive_mutex& EngineLock() { return Lock; }

  int GetPort() const;
  // Closes every connection (each handled as a disconnect) and listens on the new port. Throws when
  // the port cannot be listened on. Call without holding the engine lock.
  void SetPort(int port);
  std::uint16_t DiscoveryPort() const { return UdpPort; }
  // Sends `text` as one datagram from the discovery socket to the broadcast address and `port`.
  void BroadcastDatagram(const std::string& text, std::uint16_t port);
  // Announces the change to every client with the old key, then takes the new one.
  void SetKey(const std::string& key);

  // Send primitives. `line` is plain; it is scrambled with Key. An index is a position in Clients.
  void Unicast(const std::string& line, int index);
  void Broadcast(const std::string& line);
  void BroadcastExcept(const std::string& line, int index);
  // To one client as a whisper from System, or with index -1 to every client with a nick.
  void SystemNotice(const std::string& text, int index);

  void RelayMessage(int sender, const std::string& payload);
  void RelayWhisper(const std::string& payload, int sender, int addressee);
  void RelayPluginData(const std::string& payload, int sender);

  void DropClient(int index);
  void CloseClient(const TConnectionPtr& connection);

  static bool IsValidNick(std::string_view nick);
  void ChangeNick(int index, const std::string& nick);
  void SendUserList(int index, bool withCode);
  void SendChecksum(int index);
  // First IPv4 address of this host's name; empty when it cannot be found.
  static std::string LocalAddress();

  void ExecuteCommand(const std::string& payload, int sender);
  void Announce(TNotice kind, const std::string& name, int target);

  void PingAll();
  void ChooseSuccessor();
  void ClientFailed(TItemKlient& registry, int index);

  // Ban list lookup, without regard to case (accented letters included).
  bool IsBanned(std::string_view text) const;

  // Guarded by the engine lock.
  TItemKlient Clients;
  TLogHandler OnLog;
  std::vector<std::string> BanList;
  std::string Topic;  // "(" + topic + ")", or empty when never set
  bool Locked = false;
  std::string Key;

private:
  // A file relay in progress: its temporary file and what the "SFE" line said.
  struct TRelay {
    std::unique_ptr<TRelayFile> File;
    std::string Name;
    std::string Addressee;
    bool Failed = false;  // the file could not be written; the bytes are lost
  };
  struct TDispatchRow;

  // Connection events (io thread).
  void ConnectionLine(const TConnectionPtr& connection, const std::string& line) override;
  void ConnectionRaw(const TConnectionPtr& connection, std::string_view bytes) override;
  void ConnectionEnded(const TConnectionPtr& connection, std::error_code error) override;
  void ConnectionWriteFailed(const TConnectionPtr& connection) override;
  std::chrono::microseconds WriteBatchGap() const override
  {
    return std::chrono::microseconds(BatchGap.load(std::memory_order_relaxed));
  }

  void ListenerConnect(TConnection::TSocket socket);
  void ListenerExecute(const TConnectionPtr& connection, const std::string& line);
  void ListenerDisconnect(const TConnectionPtr& connection);
  void ListenerStatus(const std::string& text);
  void Dispatch(const TConnectionPtr& connection, int index, const std::string& code, const std::string& payload);
  void FailConnection(const TConnectionPtr& connection);
  void DisconnectQuietly(const TConnectionPtr& connection);

  // Dispatch handlers.
  void OnMessage(const TConnectionPtr&, int index, const std::string& payload);
  void OnAcknowledge(const TConnectionPtr&, int index, const std::string& payload);
  void OnOldList(const TConnectionPtr&, int index, const std::string& payload);
  void OnList(const TConnectionPtr&, int index, const std::string& payload);
  void OnNick(const TConnectionPtr&, int index, const std::string& payload);
  void OnWhisper(const TConnectionPtr&, int index, const std::string& payload);
  void OnCommand(const TConnectionPtr&, int index, const std::string& payload);
  void OnPong(const TConnectionPtr&, int index, const std::string& payload);
  void OnFile(const TConnectionPtr&, int index, const std::string& payload);
  void OnCanHost(const TConnectionPtr&, int index, const std::string& payload);
  void OnPing(const TConnectionPtr&, int index, const std::string& payload);
  void OnTopic(const TConnectionPtr&, int index, const std::string& payload);
  void OnPluginData(const TConnectionPtr&, int index, const std::string& payload);
  void OnVersion(const TConnectionPtr&, int index, const std::string& payload);

  // Administration commands.
  void CommandOp(int sender, const std::string& argument);
  void CommandDeop(int sender, const std::string& argument);
  void CommandBan(int sender, const std::string& argument);
  void CommandDeban(int sender, const std::string& argument);
  void CommandKick(int sender, const std::string& argument);
  void CommandKey(int sender, const std::string& argument);
  void CommandInfo(int sender, const std::string& argument);
  void CommandTopic(int sender, const std::string& argument);
  void SetRights(int sender, const std::string& argument, std::uint8_t from, std::uint8_t to, TNotice notice);

  // Record-based sends: a record may be removed by a failed write anywhere in a walk.
  void Walk(const std::string& scrambled, const TKlient* except, bool namedOnly);
  // Writes outside the pending-line rule, unscrambled (answers to "GTT" and "GVR").
  void WriteDirect(const TConnectionPtr& connection, const std::string& line);
  void WriteFailed(const TConnectionPtr& connection);
  std::string TopicText() const;
  void Log(const std::string& text, int kind);

  void RelayFile(const std::string& name, const TConnectionPtr& connection, const std::string& addressee);
  void FinishRelay(TRelay& relay, const TConnectionPtr& connection);

  // Listens on Config.TcpPort, trying `attempts` times; reports the outcome as a status line.
  std::error_code StartListening(int attempts);
  void DoAccept();
  void DoReceiveDatagram();
  void HandleDatagram(const asio::ip::udp::endpoint& sender);
  void SendDatagram(std::string_view text, std::uint16_t port);
  void RestartPingTimer();

  TServerConfig Config;
  asio::io_context Io;
  asio::executor_work_guard<asio::io_context::executor_type> Work;
  asio::ip::tcp::acceptor Listener;
  asio::ip::udp::socket Discovery;
  asio::steady_timer PingTimer;
  asio::steady_timer AcceptRetry;
  asio::ip::udp::endpoint DatagramSender;
  std::array<char, 512> DatagramBuffer{};
  std::uint16_t UdpPort = 0;
  std::atomic<int> ListeningPort{0};
  // Microseconds of WriteBatchGapFor the room as the last broadcast found it; read by every write.
  std::atomic<std::int64_t> BatchGap{WriteBatchGapFor(0).count()};
  std::atomic<std::uint64_t> PingGeneration{0};  // a tick of an older generation is stale
  std::string HostAddress;
  bool ShuttingDown = false;

  mutable std::recursive_mutex Lock;
  std::vector<std::weak_ptr<TConnection>> Live;                  // every accepted connection, for shutdown
  std::set<int> RelayNumbers;                                    // io thread only; outlives Relays
  std::map<const TConnection*, std::unique_ptr<TRelay>> Relays;  // io thread only
  std::thread IoThread;
};

}  // namespace ServerU
