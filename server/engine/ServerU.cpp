#include "ServerU.h"

#include <chrono>
#include <future>
#include <stdexcept>

#include "BooleanText.h"
#include "DateTimeText.h"
#include "Fields.h"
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
      HostAddress(LocalAddress())
{
  std::error_code error;
  Discovery.open(asio::ip::udp::v4(), error);
  if (!error)
    Discovery.set_option(asio::socket_base::broadcast(true), error);
  if (!error)
    Discovery.bind({asio::ip::address_v4::any(), Config.ServerUdpPort}, error);
  if (error)
    throw std::runtime_error("Cannot bind UDP port " + std::to_string(Config.ServerUdpPort) +
                             " for server discovery: " + error.message());
  UdpPort = Discovery.local_endpoint().port();
  SendDatagram("Activate", Config.ClientUdpPort);

  // Without a listener the engine still runs; the operator can move it to a free port.
  StartListening(11);
  Clients.OnClientError = [this](TItemKlient& registry, int index) { ClientFailed(registry, index); };

  DoReceiveDatagram();
  RestartPingTimer();
  IoThread = std::thread([this] {
    // A handler that throws must not take the io thread, and with it the whole chat, down.
    for (;;) {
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
  std::vector<TConnectionPtr> open;
  {
    std::lock_guard lock(Lock);
    Broadcast("SDW");
    ShuttingDown = true;
    for (const auto& weak : Live)
      if (auto connection = weak.lock()) {
        connection->Close();
        open.push_back(std::move(connection));
      }
  }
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
  for (const auto& connection : open)
    while (!connection->Closed() && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
  Work.reset();
  Io.stop();
  IoThread.join();
  open.clear();
  std::lock_guard lock(Lock);
  Relays.clear();
  Clients.Clear();
}

// ---- listener

std::error_code TServer::StartListening(int attempts)
{
  const asio::ip::tcp::endpoint endpoint(asio::ip::address_v4::any(), static_cast<std::uint16_t>(Config.TcpPort));
  std::error_code error;
  for (int attempt = 0; attempt < attempts; ++attempt) {
    error.clear();
    Listener.close(error);
    Listener.open(endpoint.protocol(), error);
    if (!error)
      Listener.set_option(asio::socket_base::reuse_address(true), error);
    if (!error)
      Listener.bind(endpoint, error);
    if (!error)
      Listener.listen(asio::socket_base::max_listen_connections, error);
    if (!error) {
      ListeningPort = Listener.local_endpoint().port();
      std::lock_guard lock(Lock);
      ListenerStatus("Listening on TCP port " + std::to_string(ListeningPort.load()));
      DoAccept();
      return {};
    }
  }
  std::error_code ignored;
  Listener.close(ignored);
  ListeningPort = 0;
  std::lock_guard lock(Lock);
  ListenerStatus("Cannot listen on TCP port " + std::to_string(Config.TcpPort) + ": " + error.message());
  return error;
}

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
      if (!ShuttingDown)
        ListenerConnect(std::move(socket));
    }
    DoAccept();
  });
}

int TServer::GetPort() const
{
  const int port = ListeningPort;
  return port != 0 ? port : Config.TcpPort;
}

void TServer::SetPort(int port)
{
  if (port < 0 || port > 65535)
    throw std::invalid_argument("Not a port number: " + std::to_string(port));
  const auto move = [this, port] {
    std::lock_guard lock(Lock);
    std::error_code ignored;
    Listener.close(ignored);
    ListeningPort = 0;
    // The read side of each connection then ends and runs the usual disconnect handling.
    for (const auto& weak : Live)
      if (auto connection = weak.lock())
        connection->Abort();
    Config.TcpPort = static_cast<std::uint16_t>(port);
    if (const std::error_code error = StartListening(1))
      throw std::system_error(error, "Cannot listen on TCP port " + std::to_string(port));
  };
  if (Io.get_executor().running_in_this_thread()) {
    move();
    return;
  }
  // The listener belongs to the io thread; wait there for the outcome.
  auto done = std::make_shared<std::promise<void>>();
  auto outcome = done->get_future();
  asio::post(Io, [move, done] {
    try {
      move();
      done->set_value();
    } catch (...) {
      done->set_exception(std::current_exception());
    }
  });
  outcome.get();
}

void TServer::ListenerConnect(TConnection::TSocket socket)
{
  auto connection = std::make_shared<TConnection>(std::move(socket), static_cast<TConnectionEvents&>(*this), Config);
  if (IsBanned(connection->PeerIP()) || Locked) {
    connection->Abort();
    return;
  }
  std::erase_if(Live, [](const auto& weak) { return weak.expired(); });
  Live.push_back(connection);
  Log("Connect:" + connection->PeerIP(), 1);
  Clients.Add(connection);
  connection->Start();
}

void TServer::ListenerStatus(const std::string& text)
{
  Log(text, 4);
}

void TServer::ListenerDisconnect(const TConnectionPtr& connection)
{
  const int index = Clients.IndexOfConnection(connection.get());
  if (index != -1)
    DropClient(index);
}

// ---- connection events

void TServer::ConnectionLine(const TConnectionPtr& connection, const std::string& line)
{
  std::lock_guard lock(Lock);
  if (ShuttingDown)
    return;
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
  if (!ShuttingDown)
    WriteFailed(connection);
}

void TServer::WriteFailed(const TConnectionPtr& connection)
{
  const int index = Clients.IndexOfConnection(connection.get());
  if (index == -1)
    connection->Abort();
  else
    Clients.Item(index).LoseConnection();
}

// ---- one line

void TServer::ListenerExecute(const TConnectionPtr& connection, const std::string& read)
{
  // A topic probe is answered before anything is unscrambled, so it works whatever our key.
  if (Protocol::SameTextAscii(read, "GTT"))
    WriteDirect(connection, TopicText());
  if (IsBanned(connection->PeerIP())) {
    CloseClient(connection);
    return;
  }
  const std::string line = Protocol::Scramble(read, Key, Protocol::TDirection::Back);
  const Protocol::TLine parsed = Protocol::ParseLine(line);
  // Texts for the log are built only when somebody reads them: this runs for every line read.
  if (OnLog)
    Log(connection->PeerIP() + " : " + line, 0);
  Dispatch(connection, Clients.IndexOfConnection(connection.get()), parsed.Code, parsed.Payload);
}

struct TServer::TDispatchRow {
  enum TNeeds { NamedRecord, Record, Nothing };
  std::string_view Code;
  TNeeds Needs;
  void (TServer::*Handler)(const TConnectionPtr&, int, const std::string&);
};

void TServer::Dispatch(const TConnectionPtr& connection, int index, const std::string& code, const std::string& payload)
{
  using R = TDispatchRow;
  static constexpr R Rows[] = {
      {"MSG", R::NamedRecord, &TServer::OnMessage}, {"RPL", R::Record, &TServer::OnAcknowledge},
      {"GTL", R::Record, &TServer::OnOldList},      {"GL2", R::Record, &TServer::OnList},
      {"STN", R::Record, &TServer::OnNick},         {"SPT", R::NamedRecord, &TServer::OnWhisper},
      {"CMD", R::Record, &TServer::OnCommand},      {"POG", R::Record, &TServer::OnPong},
      {"SFE", R::Record, &TServer::OnFile},         {"RCS", R::Record, &TServer::OnCanHost},
      {"PIG", R::Record, &TServer::OnPing},         {"GTT", R::Nothing, &TServer::OnTopic},
      {"CBE", R::Record, &TServer::OnPluginData},   {"GVR", R::Nothing, &TServer::OnVersion},
  };
  for (const R& row : Rows) {
    if (row.Code != code)
      continue;
    if (row.Needs == R::NamedRecord && (index == -1 || !Clients.Item(index).Named))
      return;
    if (row.Needs == R::Record && index == -1) {
      // A line from a connection whose record was removed (ping time-out, the operator).
      connection->Close();
      return;
    }
    (this->*row.Handler)(connection, index, payload);
    return;
  }
}

void TServer::OnMessage(const TConnectionPtr&, int index, const std::string& payload)
{
  RelayMessage(index, payload);
}

void TServer::OnAcknowledge(const TConnectionPtr&, int index, const std::string&)
{
  Clients.Item(index).Acknowledge();
}

void TServer::OnOldList(const TConnectionPtr&, int index, const std::string&)
{
  SendUserList(index, false);
}

void TServer::OnList(const TConnectionPtr&, int index, const std::string&)
{
  SendUserList(index, true);
}

void TServer::OnNick(const TConnectionPtr&, int index, const std::string& payload)
{
  ChangeNick(index, payload);
}

void TServer::OnWhisper(const TConnectionPtr&, int index, const std::string& payload)
{
  RelayWhisper(payload, index, Clients.IndexOfNick(Protocol::SplitField(payload).First));
}

void TServer::OnCommand(const TConnectionPtr&, int index, const std::string& payload)
{
  ExecuteCommand(payload, index);
}

void TServer::OnPong(const TConnectionPtr&, int index, const std::string&)
{
  Clients.Item(index).MissedPings = 0;
}

void TServer::OnFile(const TConnectionPtr& connection, int, const std::string& payload)
{
  const Protocol::TFields fields = Protocol::SplitField(payload);
  RelayFile(fields.First, connection, fields.Rest);
}

void TServer::OnCanHost(const TConnectionPtr&, int index, const std::string& payload)
{
  const auto value = Protocol::ReadBoolean(payload);
  if (!value)
    throw std::invalid_argument("'" + payload + "' is not a valid Boolean value");
  Clients.Item(index).CanHost = *value;
}

void TServer::OnPing(const TConnectionPtr&, int index, const std::string&)
{
  Unicast("POG", index);
}

void TServer::OnTopic(const TConnectionPtr& connection, int, const std::string&)
{
  WriteDirect(connection, TopicText());
}

void TServer::OnPluginData(const TConnectionPtr&, int index, const std::string& payload)
{
  RelayPluginData(payload, index);
}

void TServer::OnVersion(const TConnectionPtr& connection, int, const std::string&)
{
  WriteDirect(connection, std::string(ServerVersion));
}

// ---- sending

void TServer::Log(const std::string& text, int kind)
{
  if (OnLog)
    OnLog(text, kind);
}

std::string TServer::TopicText() const
{
  return Topic.size() >= 2 ? Topic.substr(1, Topic.size() - 2) : std::string();
}

void TServer::WriteDirect(const TConnectionPtr& connection, const std::string& line)
{
  if (!connection->Write(Protocol::FrameLine(line)))
    WriteFailed(connection);
}

void TServer::Walk(const std::string& scrambled, const TKlient* except, bool namedOnly)
{
  BatchGap.store(WriteBatchGapFor(Clients.Count()).count(), std::memory_order_relaxed);
  const TShared line = MakeShared(Protocol::FrameLine(scrambled));
  for (const auto& record : Clients.Snapshot())
    if (!record->Removed && record.get() != except && (record->Named || !namedOnly))
      record->Send(line);
}

void TServer::Unicast(const std::string& line, int index)
{
  std::lock_guard lock(Lock);
  TKlient& record = Clients.Item(index);
  if (OnLog)
    Log("Unicast to " + record.PeerIP() + " : " + line, 2);
  record.Send(MakeShared(Protocol::FrameLine(Protocol::Scramble(line, Key, Protocol::TDirection::Forward))));
}

void TServer::Broadcast(const std::string& line)
{
  std::lock_guard lock(Lock);
  if (OnLog)
    Log("Broadcast: " + line, 2);
  Walk(Protocol::Scramble(line, Key, Protocol::TDirection::Forward), nullptr, true);
}

void TServer::BroadcastExcept(const std::string& line, int index)
{
  std::lock_guard lock(Lock);
  const TKlient& except = Clients.Item(index);
  if (OnLog)
    Log("Broadcast-" + except.Nick + ":" + line, 2);
  Walk(Protocol::Scramble(line, Key, Protocol::TDirection::Forward), &except, false);
}

void TServer::SystemNotice(const std::string& text, int index)
{
  std::lock_guard lock(Lock);
  const std::string tail = text + "$#@clRed$#@" + Protocol::WriteDateTime(Protocol::DateTimeNow());
  if (index == -1)
    Broadcast("MSGSystem:" + tail);
  else
    Unicast("SPTSystem$#@" + Clients.Item(index).Nick + "$#@" + tail, index);
}

void TServer::SetKey(const std::string& key)
{
  std::lock_guard lock(Lock);
  Announce(TNotice::KeyChanged, "", -1);
  Key = key;
}

bool TServer::IsBanned(std::string_view text) const
{
  std::lock_guard lock(Lock);
  for (const auto& entry : BanList)
    if (Protocol::SameTextAnsi(entry, text))
      return true;
  return false;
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
  Discovery.async_receive_from(asio::buffer(DatagramBuffer), DatagramSender,
                               [this](std::error_code error, std::size_t) {
                                 if (error == asio::error::operation_aborted || !Discovery.is_open())
                                   return;
                                 if (!error) {
                                   std::lock_guard lock(Lock);
                                   if (!ShuttingDown)
                                     HandleDatagram(DatagramSender);
                                 }
                                 DoReceiveDatagram();
                               });
}

void TServer::HandleDatagram(const asio::ip::udp::endpoint& sender)
{
  if (Locked)
    return;
  const std::string ip = sender.address().to_string();
  Log("UDP incomming msg from " + ip, 4);
  if (sender.port() == Config.ClientUdpPort && !IsBanned(ip))
    SendDatagram("SERVER", Config.ClientUdpPort);
}

}  // namespace ServerU
