#pragma once
// The chat server engine.
//
// Threads: one io thread, owned by the engine, runs every socket handler (accepting, lines,
// writes, discovery datagrams, the ping timer). The owner (console, settings dialog, tests) may
// call any public operation from its own thread. One engine lock (a plain mutex) guards the
// registry, the ban list, the topic, the lock flag and the key; it is taken where a call enters
// the engine (a handled event, a public operation) and never again inside: nothing in the engine
// calls back into a public operation. A write that fails inside a walk over the clients only
// marks its record; the removal is posted to the io thread and runs after the walk.
//
// The log handler is called with the engine lock held, on whichever thread did the work; it must
// not call back into the engine.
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
#include "DiscoveryLimiter.h"
#include "ItemKlient.h"
#include "Notices.h"
#include "RelayFile.h"
#include "Rights.h"
#include "ServerConfig.h"

namespace ServerU {

// Kinds of log lines: 0 line read, 1 connect/disconnect, 2 line sent, 3 nick change, 4 listener
// status and discovery.
using TLogHandler = std::function<void(const std::string& text, int kind)>;

inline constexpr std::string_view ServerVersion = "2.30";
inline constexpr std::size_t MaxRelayedText = 250;
// MissedPings above this drops the record.
inline constexpr int MaxMissedPings = 12;

// What an administration operation came to.
enum class TOutcome {
  Done,
  Unchanged,    // nothing to do: an entry already banned, rights already as asked
  UnknownNick,  // no record has that nick (or no ban list entry that text)
  Departed,     // the record named by its identity has left the registry
};

// One record as the owner may see it.
struct TClientFacts {
  std::string Nick;
  std::string Ip;  // "Fail thread" once its connection is gone
  Protocol::TRights Rights = Protocol::TRights::User;
  bool Named = false;
  bool CanHost = false;
  bool Successor = false;
  bool Acknowledged = true;  // no line waits for its "RPL"
  int MissedPings = 0;
  std::uint64_t Id = 0;  // the record's identity, for the operations that take one
};

// What the engine lock guards.
struct TEngineState {
  TItemKlient Clients;
  std::vector<std::string> BanList;
  std::string Topic;  // "(" + topic + ")", or empty when never set
  bool Locked = false;
  std::string Key;
};

class TServer final : private TConnectionEvents {
public:
  // Binds the discovery port (throws std::runtime_error when it cannot), announces the server,
  // starts listening on TCP (up to 11 attempts) and the ping timer.
  explicit TServer(TServerConfig config = TServerConfig::FromEnvironment());
  // Sends "SDW" to every client with a nick, waits (bounded) until those lines are on the wire,
  // then closes everything.
  ~TServer();
  TServer(const TServer&) = delete;
  TServer& operator=(const TServer&) = delete;

  void SetLogHandler(TLogHandler handler);

  // The port listened on (the one asked for while none is). Any thread.
  int GetPort() const;
  // Listens on the new port (0: any free one) and lets every client go (each handled as a
  // disconnect). Throws when the port cannot be listened on; the old listener then stays. Any
  // thread: it binds on the caller's thread and hands the rest to the io thread without waiting.
  void SetPort(int port);
  std::uint16_t DiscoveryPort() const { return UdpPort; }
  // Sends `text` as one datagram from the discovery socket to the broadcast address and `port`.
  void BroadcastDatagram(const std::string& text, std::uint16_t port);

  // Administration by the host (console, settings dialog), whom the users see as "System". Each
  // runs the one implementation the users' commands run too, with the host as the one who acts.
  TOutcome Ban(const std::string& entry);
  TOutcome Unban(const std::string& entry);
  TOutcome Kick(const std::string& nick);
  // The host sets rights whatever they were, and no "CHS" goes out.
  TOutcome SetRights(const std::string& nick, Protocol::TRights rights);
  void ToggleLock();
  void SetTopic(const std::string& topic);
  // Announces the change to every client with the old key, then takes the new one.
  void SetKey(const std::string& key);
  // Takes the nick for the record as if its client had asked for it.
  TOutcome Rename(const std::string& nick, const std::string& newNick);
  // Lets go of the record only: its connection stays open, as one without a record.
  TOutcome Delete(const std::string& nick);
  // Replaces the ban list as it stands, without a notice (the settings dialog's list).
  void SetBanList(std::vector<std::string> entries);
  // Sets the topic without a notice (the settings dialog's field).
  void ReplaceTopic(const std::string& topic);
  // The settings dialog's "OP" on the record with that identity (TClientFacts::Id): a user
  // becomes admin and an admin a user, told to everybody and to the users' lists ("CHS") as the
  // users' "OP" and "DEOP" do; the server's own user is left alone (Unchanged).
  TOutcome ToggleRights(std::uint64_t id);
  // The settings dialog's "Kick" of the record with that identity.
  TOutcome KickClient(std::uint64_t id);
  // A notice from System to every client with a nick.
  void SystemNotice(const std::string& text);
  // One keep-alive cycle now; the timer starts again from here.
  void PingAll();

  // The records in registry order, the ban list, the topic without its parentheses, the lock flag.
  std::vector<TClientFacts> ClientList() const;
  std::vector<std::string> BanList() const;
  std::string Topic() const;
  bool IsLocked() const;
  std::string Key() const;

  // First IPv4 address of this host's name; empty when it cannot be found.
  static std::string LocalAddress();

private:
  friend class TEngineProbe;  // the tests' view of the state

  // Who carries out an administration operation: a user (through "CMD") or the host.
  struct TActor {
    TClient User;  // empty for the host
    // The host at the settings dialog changes rights by the users' rule (users raised, admins
    // lowered, the lists told with "CHS"); at the console it sets them whatever they were.
    bool ByUsersRule = false;
    std::string Name() const;
  };
  // A file relay in progress: its temporary file and what the "SFE" line said.
  struct TRelay {
    std::unique_ptr<TRelayFile> File;
    std::string Name;
    std::string Addressee;
    bool Failed = false;  // the file could not be written; the bytes are lost
  };
  struct TDispatchRow;
  using THandler = void (TServer::*)(const TConnectionPtr&, const TClient&, const std::string&);

  // Connection events (io thread, no lock held).
  void ConnectionLine(const TConnectionPtr& connection, const std::string& line) override;
  void ConnectionRaw(const TConnectionPtr& connection, std::string_view bytes) override;
  void ConnectionEnded(const TConnectionPtr& connection, std::error_code error) override;
  void ConnectionWriteFailed(const TConnectionPtr& connection) override;
  std::chrono::microseconds WriteBatchGap() const override
  {
    return std::chrono::microseconds(BatchGap.load(std::memory_order_relaxed));
  }

  // Everything below runs with the engine lock held.
  void ListenerConnect(TConnection::TSocket socket);
  void ListenerExecute(const TConnectionPtr& connection, const std::string& line);
  void ListenerDisconnect(const TConnectionPtr& connection);
  void ListenerStatus(const std::string& text);
  void Dispatch(const TConnectionPtr& connection, const TClient& record, const std::string& code,
                const std::string& payload);
  void FailConnection(const TConnectionPtr& connection);
  void DisconnectQuietly(const TConnectionPtr& connection);

  // Dispatch handlers; the record is empty for a connection without one.
  void OnMessage(const TConnectionPtr&, const TClient& record, const std::string& payload);
  void OnAcknowledge(const TConnectionPtr&, const TClient& record, const std::string& payload);
  void OnOldList(const TConnectionPtr&, const TClient& record, const std::string& payload);
  void OnList(const TConnectionPtr&, const TClient& record, const std::string& payload);
  void OnNick(const TConnectionPtr&, const TClient& record, const std::string& payload);
  void OnWhisper(const TConnectionPtr&, const TClient& record, const std::string& payload);
  void OnCommand(const TConnectionPtr&, const TClient& record, const std::string& payload);
  void OnPong(const TConnectionPtr&, const TClient& record, const std::string& payload);
  void OnFile(const TConnectionPtr&, const TClient& record, const std::string& payload);
  void OnCanHost(const TConnectionPtr&, const TClient& record, const std::string& payload);
  void OnPing(const TConnectionPtr&, const TClient& record, const std::string& payload);
  void OnTopic(const TConnectionPtr&, const TClient& record, const std::string& payload);
  void OnPluginData(const TConnectionPtr&, const TClient& record, const std::string& payload);
  void OnVersion(const TConnectionPtr&, const TClient& record, const std::string& payload);

  // Send primitives. `line` is plain; it is scrambled with the key.
  void Unicast(const std::string& line, const TClient& record);
  void Broadcast(const std::string& line);
  void BroadcastExcept(const std::string& line, const TKlient* except);
  // To one client as a whisper from System, or without a record to every client with a nick.
  void Notice(const std::string& text, const TClient& record);
  void Announce(TNotice kind, const std::string& name, const TClient& target);
  // Each record with a nick (or each record) but `except` gets the line.
  void Walk(const std::string& scrambled, const TKlient* except, bool namedOnly);
  void SendTo(const TClient& record, const TShared& line);
  // Writes outside the pending-line rule, unscrambled (answers to "GTT" and "GVR").
  void WriteDirect(const TConnectionPtr& connection, const std::string& line);
  void WriteFailed(const TConnectionPtr& connection);
  // The record's write failed inside a walk: it goes once the walk is over.
  void ScheduleRemoval(const TClient& record);
  void ClientFailed(const TClient& record);
  void Log(const std::string& text, int kind);

  void RelayMessage(const TClient& sender, const std::string& payload);
  void RelayWhisper(const std::string& payload, const TClient& sender, const TClient& addressee);
  void RelayPluginData(const std::string& payload, const TClient& sender);
  void ChangeNick(const TClient& record, const std::string& nick);
  void SendUserList(const TClient& record, bool withCode);
  void SendChecksum(const TClient& record);
  void DropClient(const TClient& record);
  void CloseClient(const TClient& record);
  void CloseConnection(const TConnectionPtr& connection);
  bool IsBanned(std::string_view text) const;
  std::string TopicText() const;

  // The administration operations, whoever acts.
  void ExecuteCommand(const std::string& payload, const TClient& sender);
  void CommandInfo(const TClient& sender, const std::string& argument);
  TOutcome BanBy(const TActor& actor, const std::string& entry);
  TOutcome UnbanBy(const TActor& actor, const std::string& entry);
  TOutcome KickBy(const TActor& actor, const std::string& nick);
  TOutcome SetRightsBy(const TActor& actor, const std::string& nick, Protocol::TRights rights);
  // What the two above do once the record is found; `named` is the nick as the actor gave it.
  void KickOf(const TActor& actor, const TClient& target, const std::string& named);
  TOutcome SetRightsOf(const TActor& actor, const TClient& target, const std::string& named, Protocol::TRights rights);
  void StoreTopic(const std::string& topic);
  void ToggleLockBy(const TActor& actor);
  void SetTopicBy(const TActor& actor, const std::string& topic);

  void PingCycle();
  void ChooseSuccessor();

  void RelayFile(const std::string& name, const TConnectionPtr& connection, const std::string& addressee);
  void FinishRelay(TRelay& relay, const TConnectionPtr& connection);

  // Io thread, no lock held.
  // Any thread; no lock taken.
  static std::error_code Listen(asio::ip::tcp::acceptor& listener, std::uint16_t port, int attempts);
  static std::string ListenStatus(const asio::ip::tcp::acceptor& listener, std::uint16_t port, std::error_code error);
  void MoveListener(std::shared_ptr<asio::ip::tcp::acceptor> listener);
  void DoAccept();
  void DoReceiveDatagram();
  void HandleDatagram(const asio::ip::udp::endpoint& sender);
  void SendDatagram(std::string_view text, std::uint16_t port);
  void RestartPingTimer();

  TServerConfig Config;  // TcpPort: see ConfiguredPort
  asio::io_context Io;
  asio::executor_work_guard<asio::io_context::executor_type> Work;
  asio::ip::tcp::acceptor Listener;
  asio::ip::udp::socket Discovery;
  asio::steady_timer PingTimer;
  asio::steady_timer AcceptRetry;
  asio::ip::udp::endpoint DatagramSender;
  std::array<char, 512> DatagramBuffer{};
  TDiscoveryLimiter DiscoveryAnswers;  // io thread only
  std::uint16_t UdpPort = 0;
  std::atomic<int> ListeningPort{0};   // 0 while nothing listens
  std::atomic<int> ConfiguredPort{0};  // the port last asked for
  // Microseconds of WriteBatchGapFor the room as the last broadcast found it; read by every write.
  std::atomic<std::int64_t> BatchGap{WriteBatchGapFor(0).count()};
  std::atomic<std::uint64_t> PingGeneration{0};  // a tick of an older generation is stale
  std::string HostAddress;

  mutable std::mutex Lock;
  TEngineState State;
  TLogHandler OnLog;
  bool ShuttingDown = false;
  std::vector<std::weak_ptr<TConnection>> Live;  // every accepted connection, for shutdown

  std::set<int> RelayNumbers;                                    // io thread only; outlives Relays
  std::map<const TConnection*, std::unique_ptr<TRelay>> Relays;  // io thread only
  std::thread IoThread;
};

}  // namespace ServerU
