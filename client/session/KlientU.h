#pragma once
// The client's chat session: the one connection of the client program to a chat server.
//
// It finds a server by broadcast, connects, takes its nick, keeps the list of the other users
// present (Users), answers and sends the keep-alive, finds a server again when it loses its own,
// and reports every change through its event slots. Messages, whispers, commands, files and
// plug-in data go out through it, each line scrambled with Key.
//
// Threads: everything runs on the GUI thread, driven by Qt's event loop. Lines are handled as they
// arrive, each acknowledged with "RPL" first; a poll timer (250 ms) counts Tick and runs the ping
// step. The waits that must give a value (a search, a connect, the user list, a topic, the version,
// a file being sent) let pending events run, so event handlers and further lines can run nested
// inside them; none of them is unbounded.
//
// Events: a slot holds a handler or nothing and is raised only when it holds one; the session comes
// first among the arguments. An error that arises while a line is handled or a tick runs (a rights
// digit that does not read, a nick not in the list) stops that line's handling and goes to OnError.
// Operations called directly throw their errors to the caller.
//
// Texts (nicks, messages, file names) are Windows-1250 byte strings, as on the wire.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QElapsedTimer>
#include <QString>

#include "ColorText.h"
#include "DateTimeText.h"
#include "LineFraming.h"
#include "ServerSearch.h"
#include "SessionConfig.h"
#include "Users.h"

class QHostInfo;
class QTcpSocket;
class QTimer;

namespace KlientU {

class TReceivedFile;

enum class TUserEventKind : int { Joined = 0, Left = 1, NickChanged = 2, RightsChanged = 3 };

// The first IPv4 address the host's own name resolves to, dotted; empty when the look-up fails.
// It waits for the name service: a window asks QHostInfo::lookupHost and reads the answer with
// FirstIPv4Address instead.
std::string LocalAddress();
std::string FirstIPv4Address(const QHostInfo& info);
// The machine's computer name; empty when it cannot be read.
std::string ComputerName();

class TKlient {
public:
  using TMessageEvent = std::function<void(TKlient&, int sender, int recipient, const std::string& text,
                                           Protocol::TColor color, const Protocol::TDateTime& time)>;
  using TStatusEvent = std::function<void(TKlient&, const std::string& text)>;
  using TNotifyEvent = std::function<void(TKlient&)>;
  using TUserEvent = std::function<void(TKlient&, int index, TUserEventKind kind)>;
  using TNickEvent = std::function<void(TKlient&, std::string& nick)>;
  using TFileEvent = std::function<void(TKlient&, const std::string& fileName)>;
  using TPluginEvent = std::function<void(TKlient&, int sender, const std::string& data)>;
  using TErrorEvent = std::function<void(TKlient&, const std::string& text)>;
  // A file moving: `done` bytes of `total` (-1 when not known, as for a file being received), the
  // file named as on the wire. Raised as bytes move, and once more with `ended` when the transfer
  // is over, whatever its outcome.
  using TFileProgressEvent =
      std::function<void(TKlient&, const std::string& fileName, std::int64_t done, std::int64_t total, bool ended)>;
  // Search progress for a bar: position of maximum (0..5 of 5 for a search of 5 s).
  using TSearchProgress = std::function<void(int position, int maximum)>;

  // Ports and broadcast address from the environment (TSessionConfig::FromEnvironment).
  TKlient();
  explicit TKlient(TSessionConfig config);
  // Disconnects without raising events.
  ~TKlient();
  TKlient(const TKlient&) = delete;
  TKlient& operator=(const TKlient&) = delete;

  // ---- connection
  // Drops any connection, opens one to host:port (bounded by Config.ConnectTimeout), raises
  // OnStatus "Connected to " + host on success, starts the poll timer exactly then, and sends
  // "STN" + Nick (when set) and "RCS" + whether OnServerLost holds a handler.
  bool Connect(const std::string& host, int port);
  // Connect to the address FindServer gives, on Config.TcpPort. A call made while one runs returns
  // at once: the running one connects.
  void SearchAndConnect();
  // Stops the poll timer, closes the connection, empties Users.
  void Disconnect();
  bool IsConnected() const;
  // The host and port of the last Connect.
  std::string Host() const { return HostName; }
  int Port() const { return PortNumber; }

  // ---- lines
  // Scrambles the line with Key and writes it with CR LF; while closed nothing is sent.
  void SendLine(const std::string& line);
  // The next line, unscrambled with Key, waiting at most 50 ms; empty on time-out or close. Lines
  // arrive by themselves; this is for a caller that takes the connection's lines itself.
  std::string ReadLine();
  // Acts on one line received (already unscrambled).
  void HandleLine(const std::string& line);
  // The poll timer's handler: counts Tick and runs the ping step.
  void PollTick();
  // Asks for the user list ("GL2") until "USL" comes, the connection closes or Config.RefreshLimit
  // passes, asking again every Config.RefreshRetry; rebuilds Users and raises OnUsersChanged.
  void RefreshUsers();

  // ---- operations
  void SetNick(const std::string& nick);
  // Recipient -1: to everybody; else a whisper to Users.Item(recipient) (which throws for an index
  // outside Users before anything is sent). An empty text sends nothing.
  void SendMessage(const std::string& text, int recipient);
  void SendCommand(const std::string& text);
  // Sends the file to Users.Item(recipient) on a short connection of its own: "SFE" + name +
  // "$#@" + nick, then the bytes, then the end of that connection. Returns when the server has
  // taken the whole file, so a line sent afterwards reaches the recipient after it. A path with no
  // file does nothing.
  // The path is the file system's (a file dialog's); the name sent is its last component in
  // Windows-1250. Throws std::runtime_error when the transfer fails or is refused.
  void SendFile(const QString& path, int recipient);
  void SendPluginData(const std::string& data, int recipient);
  // The topic of the server at host (port Port()), on a short connection of its own; empty on any
  // failure. Bounded by Config.AnswerTimeout.
  std::string QueryTopic(const std::string& host);
  // The server's version text ("2.30"), empty when none comes within Config.AnswerTimeout. Chat
  // lines that arrive first are handled as usual.
  std::string QueryVersion();

  // ---- search
  // One search: the address of the first server that answered, or "127.0.0.1" when none did
  // within Config.SearchTime or StopSearch ended it. Clears SearchStopped.
  std::string FindServer();
  // A search of Config.SearchTime collecting every server that answers; appends each address not
  // yet in `list` and not "127.0.0.1". Either argument may be absent. Throws std::runtime_error when
  // the search port cannot be bound.
  void FindServers(std::vector<std::string>* list, const TSearchProgress& progress = {});
  // Ends a running FindServer at its next check, or the next one when none runs.
  void StopSearch() { SearchStopped = true; }
  // How the last FindServer ended.
  TSearchEnd LastSearch() const { return LastSearchEnd; }

  // The count of Users plus the sum of their nick lengths, to compare with "LCS".
  int UsersChecksum() const;

  // The connection's handlers: empties Users; raises OnStatus with a status report.
  void ClearUsers();
  void ForwardStatus(const std::string& text);

  // The path of a received file named `fileName` (as OnFileReceived gives it).
  QString ReceivedFilePath(const std::string& fileName) const;

  // ---- fields
  TSessionConfig Config;
  std::unique_ptr<QTcpSocket> Connection;
  TUsers Users;
  std::string Nick;
  bool Successor = false;
  std::unique_ptr<QTimer> PollTimer;
  TMessageEvent OnMessage;
  TStatusEvent OnStatus;
  TNotifyEvent OnUsersChanged;
  TUserEvent OnUserEvent;
  TNickEvent OnNickRequired;
  TFileEvent OnFileReceived;
  TNotifyEvent OnServerLost;
  Protocol::TColor Color = 0;
  std::int32_t MissedPongs = 0;
  std::int32_t Tick = 0;
  TPluginEvent OnPluginData;
  std::string LastText;
  std::string Key;
  bool SearchStopped = false;
  TErrorEvent OnError;
  // The connection has ended (closed here or by the server, or a connect failed); Users is empty
  // or about to be.
  TNotifyEvent OnDisconnected;
  TFileProgressEvent OnSendProgress;
  TFileProgressEvent OnReceiveProgress;
  // Where received files go; DefaultReceivedFolder() unless changed.
  QString ReceivedFolder;

private:
  template <typename Slot, typename... Args>
  void Raise(const Slot& slot, Args&&... args)
  {
    if (slot)
      slot(*this, std::forward<Args>(args)...);
  }
  void BindConnection();
  void StateChanged(int state);
  // Data arrived on the chat connection.
  void ReadyRead();
  void SchedulePump();
  // Takes every complete line from what has arrived, up to a file.
  void Pump();
  void TakeLine(const std::string& wire);
  bool IsResend(const std::string& wire, const std::string& code);
  void RaiseError(const std::string& text);
  void ResetReading();
  bool WriteLine(QTcpSocket& socket, const std::string& line) const;

  // Line reactions, one per code; each takes the line's payload.
  void OnMessageLine(const std::string& payload);
  void OnWhisperLine(const std::string& payload);
  void OnNickChangeLine(const std::string& payload);
  void OnLeftLine(const std::string& payload);
  void OnJoinedLine(const std::string& payload);
  void OnNickRefusedLine(const std::string& payload);
  void OnPingLine(const std::string& payload);
  void OnPongLine(const std::string& payload);
  void OnFileLine(const std::string& payload);
  void OnShutdownLine(const std::string& payload);
  void OnSuccessorLine(const std::string& payload);
  void OnRightsLine(const std::string& payload);
  void OnChecksumLine(const std::string& payload);
  void OnPluginLine(const std::string& payload);
  void TakeUserList(const std::string& payload);

  // Keep-alive.
  void PingStep();
  void Recover();

  // Files.
  void ReceiveFile(const std::string& payload);
  void FeedFile(const char* data, qint64 size);
  void FileQuietCheck();
  void FinishFile();
  void AbandonFile();
  void ReceiveEnded(const std::string& name);

  std::string HostName = "127.0.0.1";
  int PortNumber = 2000;
  Protocol::TLineReader Reader;
  std::uint64_t Generation = 0;  // changes with every Connect and Disconnect
  bool LineSinceTick = false;
  bool PingOutstanding = false;
  bool Jammed = false;  // an over-long line: nothing more is read on this connection
  int PumpHolds = 0;    // ReadLine takes lines itself meanwhile
  bool PumpScheduled = false;
  std::string LastWire;  // the last line taken, as it came
  QElapsedTimer LastWireTime;
  bool LastWasResend = false;
  bool AfterFile = false;  // the next line may be the file's announcement again
  static constexpr qint64 ResendWindowMs = 1000;
  bool InSearchAndConnect = false;
  bool InRecovery = false;
  TSearchEnd LastSearchEnd = TSearchEnd::None;

  // The user list asked for: waiters and the lists taken so far.
  int RefreshWaiters = 0;
  std::uint64_t ListsTaken = 0;
  // The version asked for: the unscrambled answer, taken apart from the chat lines.
  int VersionWaiters = 0;
  std::optional<std::string> VersionAnswer;

  // A file being received: everything that arrives goes into it until a quiet gap.
  std::unique_ptr<TReceivedFile> Receiving;
  std::int64_t ReceivedBytes = 0;
  std::unique_ptr<QTimer> QuietTimer;
  bool BytesSinceQuietCheck = false;
};

}  // namespace KlientU
