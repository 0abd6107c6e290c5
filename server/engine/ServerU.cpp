/*
 * Runs the chat engine on one io thread that drives an asio io_context: a TCP listener whose
 * accepted connections become records in State.Clients, and a UDP socket that announces the server
 * and answers discovery probes. Each line read reaches ConnectionLine, is unscrambled with
 * State.Key, parsed, and handed by its code through the table in Dispatch to one handler. Output
 * is scrambled and framed by Unicast, Broadcast and BroadcastExcept; a failed write detaches the
 * record's connection, and the record is then removed at once or by a posted task. Shared state is
 * touched under Lock, and once the destructor sets ShuttingDown the line, accept, datagram and
 * disconnect handlers stop acting on it.
 */
#include "ServerU.h"

#include <algorithm>
#include <chrono>
#include <stdexcept>

#include "BooleanText.h"
#include "DateTimeText.h"
#include "Fields.h"
#include "LineCodes.h"
#include "Scramble.h"
#include "TextCase.h"

namespace ServerU {

TServer::TServer(TServerConfig config)
    : Config(std::move(config)),
      Work(Io.get_executor()),
      Listener(Io),
      Discovery(Io),
      PingTimer(Io),
      AcceptRetry(Io),
      ConfiguredPort(Config.TcpPort),
      HostAddress(LocalAddress())
{
  // The discovery socket must bind, or the constructor throws before any thread is started; a busy
  // TCP port is only reported.
  std::error_code error;
  Discovery.open(asio::ip::udp::v4(), error);
  if (!error)
    Discovery.set_option(asio::socket_base::broadcast(true), error);
  if (!error)
    Discovery.bind({asio::ip::address_v4::any(), Config.ServerUdpPort}, error);
  if (error)
    throw std::runtime_error("Cannot bind UDP port " + std::to_string(Config.ServerUdpPort) +
                             " for server discovery: " + error.message());
  // Read back because ServerUdpPort 0 binds any free port.
  UdpPort = Discovery.local_endpoint().port();
  SendDatagram(Protocol::ServerStarted, Config.ClientUdpPort);

  // Without a listener the engine still runs; the operator can move it to a free port.
  const std::error_code listening = Listen(Listener, Config.TcpPort, 11);
  // Up to 11 bind attempts; only a bound listener gets ListeningPort and starts accepting,
  // otherwise ListeningPort stays 0 and GetPort reports the configured port.
  if (!listening) {
    ListeningPort = Listener.local_endpoint().port();
    DoAccept();
  }
  {
    std::lock_guard lock(Lock);
    ListenerStatus(ListenStatus(Listener, Config.TcpPort, listening));
  }

  DoReceiveDatagram();
  RestartPingTimer();
  IoThread = std::thread([this] {
    // A handler that throws must not take the io thread, and with it the whole chat, down.
    for (;;) {
      // After a handler throws, run() is called again on the same context and goes on with the
      // handlers still pending; only a normal return ends the thread.
      try {
        Io.run();
        return;
      } catch (const std::exception& e) {
        std::lock_guard lock(Lock);
        ListenerStatus(std::string("Internal error: ") + e.what());
      }
    }
  });
}

TServer::~TServer()
{
  // Strong references keep each connection alive through the wait below, whatever the io thread
  // lets go of meanwhile.
  std::vector<TConnectionPtr> open;
  {
    std::lock_guard lock(Lock);
    // The shutdown line goes to the named clients before ShuttingDown is set and before each
    // connection is closed, so it is queued ahead of the close.
    Broadcast(std::string(Protocol::Code::Shutdown));
    ShuttingDown = true;
    for (const auto& weak : Live)
      if (auto connection = weak.lock()) {
        connection->Close();
        open.push_back(std::move(connection));
      }
  }
  // Sockets and timers belong to the io thread, so they are closed by a task run there.
  asio::post(Io, [this] {
    std::error_code ignored;
    Listener.close(ignored);
    Discovery.close(ignored);
    PingTimer.cancel();
    AcceptRetry.cancel();
  });
  // Close() flushes each queue and gives up after ShutdownFlushLimit; wait a little longer than
  // that for the io thread to get there.
  const auto deadline = std::chrono::steady_clock::now() + ShutdownFlushLimit + std::chrono::milliseconds(200);
  // With the default limit the wait ends at most 2.2 s after it began, polling every 5 ms, even if
  // a connection never reports Closed.
  for (const auto& connection : open)
    while (!connection->Closed() && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
  // Work is dropped, the context stopped and the thread joined before anything its handlers use is
  // freed; relays and records are cleared only after that.
  Work.reset();
  Io.stop();
  IoThread.join();
  open.clear();
  std::lock_guard lock(Lock);
  Relays.clear();
  State.Clients.Clear();
}

void TServer::SetLogHandler(TLogHandler handler)
{
  std::lock_guard lock(Lock);
  OnLog = std::move(handler);
}

// ---- listener

std::error_code TServer::Listen(asio::ip::tcp::acceptor& listener, std::uint16_t port, int attempts)
{
  const asio::ip::tcp::endpoint endpoint(asio::ip::address_v4::any(), port);
  std::error_code error;
  // Each attempt starts from a closed acceptor. The last attempt's error is returned, and on
  // failure the acceptor is left closed, so its is_open() is false.
  for (int attempt = 0; attempt < attempts; ++attempt) {
    error.clear();
    listener.close(error);
    listener.open(endpoint.protocol(), error);
    if (!error)
      listener.set_option(asio::socket_base::reuse_address(true), error);
    if (!error)
      listener.bind(endpoint, error);
    if (!error)
      listener.listen(asio::socket_base::max_listen_connections, error);
    if (!error)
      return {};
  }
  std::error_code ignored;
  listener.close(ignored);
  return error;
}

std::string TServer::ListenStatus(const asio::ip::tcp::acceptor& listener, std::uint16_t port, std::error_code error)
{
  if (error)
    return "Cannot listen on TCP port " + std::to_string(port) + ": " + error.message();
  // The port is read back from the acceptor, so a request for port 0 is reported with the port
  // actually bound.
  return "Listening on TCP port " + std::to_string(listener.local_endpoint().port());
}

// One accept is armed at a time; each completion arms the next, except after the listener was
// closed.
void TServer::DoAccept()
{
  Listener.async_accept(Io, [this](std::error_code error, TConnection::TSocket socket) {
    if (error == asio::error::operation_aborted || !Listener.is_open())
      return;
    if (error) {
      // Out of descriptors and the like: try again shortly rather than spin.
      AcceptRetry.expires_after(std::chrono::milliseconds(100));
      AcceptRetry.async_wait([this](std::error_code e) {
        if (!e && Listener.is_open())
          DoAccept();
      });
      return;
    }
    {
      std::lock_guard lock(Lock);
      // A connection accepted during shutdown is not registered; its socket is freed when the
      // handler returns.
      if (!ShuttingDown)
        ListenerConnect(std::move(socket));
    }
    DoAccept();
  });
}

int TServer::GetPort() const
{
  const int port = ListeningPort;
  return port != 0 ? port : ConfiguredPort.load();
}

void TServer::SetPort(int port)
{
  if (port < 0 || port > 65535)
    throw std::invalid_argument("Not a port number: " + std::to_string(port));
  const auto wanted = static_cast<std::uint16_t>(port);
  // The same port stays bound: only the clients are let go.
  std::shared_ptr<asio::ip::tcp::acceptor> listener;
  // Port 0 always binds a new acceptor on a free port, and a different port binds a new one with a
  // single attempt. Asking for the port already listened on keeps the listener: listening on 2000,
  // SetPort(2000) only drops the clients.
  if (port == 0 || port != ListeningPort) {
    listener = std::make_shared<asio::ip::tcp::acceptor>(Io);
    const std::error_code error = Listen(*listener, wanted, 1);
    // Logged by the io thread: this thread may not take the engine lock (a log handler calls
    // from under it), and it waits for nothing there.
    asio::post(Io, [this, status = ListenStatus(*listener, wanted, error)] {
      std::lock_guard lock(Lock);
      ListenerStatus(status);
    });
    // On failure the old listener and ConfiguredPort are left as they were.
    if (error)
      throw std::system_error(error, "Cannot listen on TCP port " + std::to_string(port));
    ListeningPort = listener->local_endpoint().port();
  }
  ConfiguredPort = port;
  // The swap itself runs on the io thread, which owns Listener.
  asio::post(Io, [this, listener] { MoveListener(listener); });
}

void TServer::MoveListener(std::shared_ptr<asio::ip::tcp::acceptor> listener)
{
  std::lock_guard lock(Lock);
  if (ShuttingDown)
    return;
  // A null listener means the port stays the same, and only the connections are aborted.
  if (listener) {
    std::error_code ignored;
    Listener.close(ignored);
    Listener = std::move(*listener);
    DoAccept();
  }
  // The read side of each connection then ends and runs the usual disconnect handling.
  for (const auto& weak : Live)
    if (auto connection = weak.lock())
      connection->Abort();
}

void TServer::ListenerConnect(TConnection::TSocket socket)
{
  auto connection = std::make_shared<TConnection>(std::move(socket), static_cast<TConnectionEvents&>(*this), Config);
  // A banned address or a locked server gets its socket aborted and no record.
  if (IsBanned(connection->PeerIP()) || State.Locked) {
    connection->Abort();
    return;
  }
  // Expired entries are pruned on each accept, so Live holds little more than the connections
  // still alive.
  std::erase_if(Live, [](const auto& weak) { return weak.expired(); });
  Live.push_back(connection);
  Log("Connect:" + connection->PeerIP(), 1);
  State.Clients.Add(connection, Config.NickNumber);
  connection->Start();
}

void TServer::ListenerStatus(const std::string& text)
{
  Log(text, 4);
}

void TServer::ListenerDisconnect(const TConnectionPtr& connection)
{
  // No record is found when it was already removed, or when a failed write made it drop its
  // connection; that record is removed through the write-failure path instead.
  if (const TClient record = State.Clients.FindConnection(connection.get()))
    DropClient(record);
}

// ---- connection events

void TServer::ConnectionLine(const TConnectionPtr& connection, const std::string& line)
{
  std::lock_guard lock(Lock);
  if (ShuttingDown)
    return;
  // Any exception from handling the line, such as OnCanHost's for a bad Boolean, aborts the
  // connection and drops its client.
  try {
    ListenerExecute(connection, line);
  } catch (const std::exception&) {
    FailConnection(connection);
  }
}

void TServer::FailConnection(const TConnectionPtr& connection)
{
  connection->Abort();
  DisconnectQuietly(connection);
}

void TServer::DisconnectQuietly(const TConnectionPtr& connection)
{
  try {
    ListenerDisconnect(connection);
  } catch (const std::exception& e) {
    // The connection is closed either way; an error here must not reach the io thread.
    ListenerStatus(std::string("Disconnect handling failed: ") + e.what());
  }
}

void TServer::ConnectionEnded(const TConnectionPtr& connection, std::error_code error)
{
  // Relays is keyed by the sending connection; once extracted, the relay and its file are freed at
  // the end of this block, whatever happens inside it.
  if (auto relay = Relays.extract(connection.get())) {
    // Only a sender that closed cleanly has sent a whole file; after an error the bytes are dropped.
    std::lock_guard lock(Lock);
    if (!ShuttingDown && error == asio::error::eof && !relay.mapped()->Failed) {
      try {
        FinishRelay(*relay.mapped(), connection);
      } catch (const std::exception& e) {
        ListenerStatus(std::string("File relay failed: ") + e.what());
      }
    }
  }
  // Close rather than abort: what is queued still goes out, such as a file the sender sent itself.
  connection->Close();
  std::lock_guard lock(Lock);
  if (!ShuttingDown)
    DisconnectQuietly(connection);
}

void TServer::ConnectionWriteFailed(const TConnectionPtr& connection)
{
  std::lock_guard lock(Lock);
  if (ShuttingDown)
    return;
  const TClient record = State.Clients.FindConnection(connection.get());
  if (!record) {
    connection->Abort();
    return;
  }
  // No walk is running here: the record goes at once.
  record->LoseConnection();
  ClientFailed(record);
}

// Unlike ConnectionWriteFailed, this runs from line handling with Lock already held, so the record
// is only detached here and removed by a posted task.
void TServer::WriteFailed(const TConnectionPtr& connection)
{
  const TClient record = State.Clients.FindConnection(connection.get());
  if (!record) {
    connection->Abort();
    return;
  }
  record->LoseConnection();
  ScheduleRemoval(record);
}

// The task checks Removed, so a record removed meanwhile by a disconnect or any other path is not
// dropped or announced twice.
void TServer::ScheduleRemoval(const TClient& record)
{
  asio::post(Io, [this, record] {
    std::lock_guard lock(Lock);
    if (!ShuttingDown && !record->Removed)
      ClientFailed(record);
  });
}

// Only a record that took a nick is announced to the others; an unnamed one is dropped silently.
void TServer::ClientFailed(const TClient& record)
{
  if (record->Named)
    Announce(TNotice::ConnectError, record->Nick, nullptr);
  DropClient(record);
}

// ---- one line

void TServer::ListenerExecute(const TConnectionPtr& connection, const std::string& read)
{
  // A topic probe is answered before anything is unscrambled, so it works whatever our key.
  if (Protocol::SameTextAscii(read, Protocol::Code::Topic))
    WriteDirect(connection, TopicText());
  // The ban is checked on every line, so a peer banned after connecting is closed on its next
  // line, though it still gets the topic answer above.
  if (IsBanned(connection->PeerIP())) {
    CloseConnection(connection);
    return;
  }
  const std::string line = Protocol::Scramble(read, State.Key, Protocol::TDirection::Back);
  const Protocol::TLine parsed = Protocol::ParseLine(line);
  // Texts for the log are built only when somebody reads them: this runs for every line read.
  if (OnLog)
    Log(connection->PeerIP() + " : " + line, 0);
  // The record is null for a connection whose record is gone; Dispatch decides by code what that
  // means.
  Dispatch(connection, State.Clients.FindConnection(connection.get()), parsed.Code, parsed.Payload);
}

struct TServer::TDispatchRow {
  // NamedRecord drops the line silently unless its record took a nick; Record closes a connection
  // that has no record; Nothing runs the handler even without a record.
  enum TNeeds { NamedRecord, Record, Nothing };
  std::string_view Code;
  TNeeds Needs;
  THandler Handler;
};

void TServer::Dispatch(const TConnectionPtr& connection, const TClient& record, const std::string& code,
                       const std::string& payload)
{
  namespace C = Protocol::Code;
  using R = TDispatchRow;
  static constexpr R Rows[] = {
      {C::Message, R::NamedRecord, &TServer::OnMessage},
      {C::Acknowledge, R::Record, &TServer::OnAcknowledge},
      {C::OldList, R::Record, &TServer::OnOldList},
      {C::List, R::Record, &TServer::OnList},
      {C::SetNick, R::Record, &TServer::OnNick},
      {C::Whisper, R::NamedRecord, &TServer::OnWhisper},
      {C::Command, R::Record, &TServer::OnCommand},
      {C::Pong, R::Record, &TServer::OnPong},
      {C::File, R::Record, &TServer::OnFile},
      {C::CanHost, R::Record, &TServer::OnCanHost},
      {C::Ping, R::Record, &TServer::OnPing},
      {C::Topic, R::Nothing, &TServer::OnTopic},
      {C::PluginData, R::Record, &TServer::OnPluginData},
      {C::Version, R::Nothing, &TServer::OnVersion},
  };
  // Codes are matched exactly, and a code in no row is ignored: a message line before the sender
  // has a nick is dropped, while a pong from a connection whose record was removed closes that
  // connection.
  for (const R& row : Rows) {
    if (row.Code != code)
      continue;
    if (row.Needs == R::NamedRecord && (!record || !record->Named))
      return;
    if (row.Needs == R::Record && !record) {
      // A line from a connection whose record was removed (ping time-out, the operator).
      connection->Close();
      return;
    }
    (this->*row.Handler)(connection, record, payload);
    return;
  }
}

void TServer::OnMessage(const TConnectionPtr&, const TClient& record, const std::string& payload)
{
  RelayMessage(record, payload);
}

void TServer::OnAcknowledge(const TConnectionPtr&, const TClient& record, const std::string&)
{
  record->Acknowledge();
}

void TServer::OnOldList(const TConnectionPtr&, const TClient& record, const std::string&)
{
  SendUserList(record, false);
}

void TServer::OnList(const TConnectionPtr&, const TClient& record, const std::string&)
{
  SendUserList(record, true);
}

void TServer::OnNick(const TConnectionPtr&, const TClient& record, const std::string& payload)
{
  ChangeNick(record, payload);
}

void TServer::OnWhisper(const TConnectionPtr&, const TClient& record, const std::string& payload)
{
  // The addressee is looked up by the payload's first field and is null when no nick matches.
  RelayWhisper(payload, record, State.Clients.FindNick(Protocol::SplitField(payload).First));
}

void TServer::OnCommand(const TConnectionPtr&, const TClient& record, const std::string& payload)
{
  ExecuteCommand(payload, record);
}

void TServer::OnPong(const TConnectionPtr&, const TClient& record, const std::string&)
{
  record->MissedPings = 0;
}

void TServer::OnFile(const TConnectionPtr& connection, const TClient&, const std::string& payload)
{
  const Protocol::TFields fields = Protocol::SplitField(payload);
  RelayFile(fields.First, connection, fields.Rest);
}

void TServer::OnCanHost(const TConnectionPtr&, const TClient& record, const std::string& payload)
{
  const auto value = Protocol::ReadBoolean(payload);
  if (!value)
    throw std::invalid_argument("'" + payload + "' is not a valid Boolean value");
  record->CanHost = *value;
}

void TServer::OnPing(const TConnectionPtr&, const TClient& record, const std::string&)
{
  // Answered through Unicast, so this pong is scrambled, unlike the topic and version answers
  // written directly.
  Unicast(std::string(Protocol::Code::Pong), record);
}

void TServer::OnTopic(const TConnectionPtr& connection, const TClient&, const std::string&)
{
  WriteDirect(connection, TopicText());
}

void TServer::OnPluginData(const TConnectionPtr&, const TClient& record, const std::string& payload)
{
  RelayPluginData(payload, record);
}

void TServer::OnVersion(const TConnectionPtr& connection, const TClient&, const std::string&)
{
  WriteDirect(connection, std::string(ServerVersion));
}

// ---- sending

void TServer::Log(const std::string& text, int kind)
{
  if (OnLog)
    OnLog(text, kind);
}

// The stored topic carries one character on each side, which is cut off: "(Hi)" gives "Hi", and a
// topic shorter than two characters gives an empty text.
std::string TServer::TopicText() const
{
  const std::string& topic = State.Topic;
  return topic.size() >= 2 ? topic.substr(1, topic.size() - 2) : std::string();
}

// The line is framed but not scrambled, so the peer can read it whatever its key.
void TServer::WriteDirect(const TConnectionPtr& connection, const std::string& line)
{
  if (!connection->Write(Protocol::FrameLine(line)))
    WriteFailed(connection);
}

void TServer::SendTo(const TClient& record, const TShared& line)
{
  if (!record->Send(line))
    ScheduleRemoval(record);
}

void TServer::Walk(const std::string& scrambled, const TKlient* except, bool namedOnly)
{
  const auto& records = State.Clients.Records();
  // BatchGap is sized from the number of records about to be written to.
  BatchGap.store(WriteBatchGapFor(static_cast<int>(records.size())).count(), std::memory_order_relaxed);
  // Framed once into one shared buffer that every addressed record sends.
  const TShared line = MakeShared(Protocol::FrameLine(scrambled));
  // A failed write only marks its record, so the registry holds still while it is walked.
  for (const TClient& record : records)
    if (record.get() != except && (record->Named || !namedOnly))
      SendTo(record, line);
}

void TServer::Unicast(const std::string& line, const TClient& record)
{
  // A handle kept past its removal gets nothing.
  if (record->Removed)
    return;
  if (OnLog)
    Log("Unicast to " + record->PeerIP() + " : " + line, 2);
  SendTo(record, MakeShared(Protocol::FrameLine(Protocol::Scramble(line, State.Key, Protocol::TDirection::Forward))));
}

void TServer::Broadcast(const std::string& line)
{
  if (OnLog)
    Log("Broadcast: " + line, 2);
  // Broadcast reaches only named records; BroadcastExcept also reaches unnamed ones and skips only
  // `except`.
  Walk(Protocol::Scramble(line, State.Key, Protocol::TDirection::Forward), nullptr, true);
}

void TServer::BroadcastExcept(const std::string& line, const TKlient* except)
{
  if (OnLog)
    Log("Broadcast-" + (except ? except->Nick : std::string()) + ":" + line, 2);
  Walk(Protocol::Scramble(line, State.Key, Protocol::TDirection::Forward), except, false);
}

void TServer::Notice(const std::string& text, const TClient& record)
{
  const std::string sep(Protocol::Separator);
  const std::string system(Protocol::SystemNick);
  const std::string tail = text + sep + "clRed" + sep + Protocol::WriteDateTime(Protocol::DateTimeNow());
  // A null record sends the notice to every named client as a message from the system nick;
  // otherwise it is a whisper to that record alone, with the colour name and current time
  // appended.
  if (!record)
    Broadcast(Protocol::Code::Message + system + ":" + tail);
  else
    Unicast(Protocol::Code::Whisper + system + sep + record->Nick + sep + tail, record);
}

bool TServer::IsBanned(std::string_view text) const
{
  // Each entry is compared whole with the text, with case folded.
  return std::any_of(State.BanList.begin(), State.BanList.end(),
                     [&](const std::string& entry) { return Protocol::SameTextAnsi(entry, text); });
}

// ---- discovery

void TServer::SendDatagram(std::string_view text, std::uint16_t port)
{
  std::error_code error;
  const auto address = asio::ip::make_address_v4(Config.BroadcastAddress, error);
  if (!error)
    Discovery.send_to(asio::buffer(text.data(), text.size()), asio::ip::udp::endpoint(address, port), 0, error);
  // A network without a route for the broadcast is not worth failing over: nobody would hear it.
}

void TServer::BroadcastDatagram(const std::string& text, std::uint16_t port)
{
  // The discovery socket belongs to the io thread, which may be receiving on it right now.
  asio::post(Io, [this, text, port] { SendDatagram(text, port); });
}

void TServer::DoReceiveDatagram()
{
  // DatagramSender is a member the completion reads, and each receive overwrites it; the next
  // receive is armed only after the handler ran.
  Discovery.async_receive_from(asio::buffer(DatagramBuffer), DatagramSender,
                               [this](std::error_code error, std::size_t) {
                                 if (error == asio::error::operation_aborted || !Discovery.is_open())
                                   return;
                                 if (!error) {
                                   std::lock_guard lock(Lock);
                                   if (!ShuttingDown)
                                     HandleDatagram(DatagramSender);
                                 }
                                 // Armed again after errors other than cancellation too, so one
                                 // bad datagram does not end discovery.
                                 DoReceiveDatagram();
                               });
}

void TServer::HandleDatagram(const asio::ip::udp::endpoint& sender)
{
  // A locked server ignores probes as well as refusing connections.
  if (State.Locked)
    return;
  // Only probes sent from the client UDP port by an unbanned address are answered, and only as
  // often as DiscoveryAnswers allows for that IPv4 address; the answer is broadcast to the client
  // port, not sent to the sender.
  const std::string ip = sender.address().to_string();
  Log("UDP incomming msg from " + ip, 4);
  // Each answer is a broadcast to the whole LAN, so a host probing flat out must not get one per probe.
  if (sender.port() == Config.ClientUdpPort && !IsBanned(ip) &&
      DiscoveryAnswers.Answer(sender.address().to_v4().to_uint(), std::chrono::steady_clock::now()))
    SendDatagram(Protocol::ServerAnswer, Config.ClientUdpPort);
}

}  // namespace ServerU
