// The session's connection: connecting, closing, writing lines and taking the lines that arrive.
#include "KlientU.h"

#include <QDebug>
#include <QDir>
#include <QHostAddress>
#include <QTcpSocket>
#include <QTimer>

#include "BooleanText.h"
#include "Fields.h"
#include "LineCodes.h"
#include "LineReactions.h"
#include "LocalWait.h"
#include "ReceivedFiles.h"
#include "Scramble.h"

namespace KlientU {

namespace Code = Protocol::Code;

TKlient::TKlient() : TKlient(TSessionConfig::FromEnvironment()) {}

TKlient::TKlient(TSessionConfig config)
    : Config(std::move(config)),
      Connection(std::make_unique<QTcpSocket>()),
      PollTimer(std::make_unique<QTimer>()),
      ReceivedFolder(DefaultReceivedFolder()),
      QuietTimer(std::make_unique<QTimer>())
{
  PortNumber = Config.TcpPort;
  PollTimer->setInterval(Config.PollInterval);
  QObject::connect(PollTimer.get(), &QTimer::timeout, PollTimer.get(), [this] {
    // Errors must not leave a timer handler into Qt's event loop.
    try {
      PollTick();
    } catch (const std::exception& e) {
      RaiseError(e.what());
    }
  });
  QuietTimer->setSingleShot(true);
  QObject::connect(QuietTimer.get(), &QTimer::timeout, QuietTimer.get(), [this] { FileQuietCheck(); });
  BindConnection();
}

TKlient::~TKlient()
{
  // The owner is going away: no event may reach it from here on.
  QObject::disconnect(Connection.get(), nullptr, nullptr, nullptr);
  PollTimer->stop();
  QuietTimer->stop();
  Receiving.reset();
  Connection->abort();
}

void TKlient::BindConnection()
{
  QTcpSocket* socket = Connection.get();
  QObject::connect(socket, &QTcpSocket::connected, socket, [this] { ClearUsers(); });
  QObject::connect(socket, &QTcpSocket::disconnected, socket, [this] { ClearUsers(); });
  QObject::connect(socket, &QTcpSocket::stateChanged, socket,
                   [this](QAbstractSocket::SocketState state) { StateChanged(state); });
  QObject::connect(socket, &QTcpSocket::readyRead, socket, [this] { ReadyRead(); });
}

void TKlient::StateChanged(int state)
{
  switch (state) {
  case QAbstractSocket::HostLookupState:
    ForwardStatus("Resolving hostname " + HostName + ".");
    break;
  case QAbstractSocket::ConnectingState:
    ForwardStatus("Connecting to " + HostName + ".");
    break;
  case QAbstractSocket::ConnectedState:
    ForwardStatus("Connected.");
    break;
  case QAbstractSocket::ClosingState:
    ForwardStatus("Disconnecting.");
    break;
  case QAbstractSocket::UnconnectedState:
    // A file whose connection ends is complete as far as it came.
    if (Receiving)
      FinishFile();
    ForwardStatus("Disconnected.");
    Raise(OnDisconnected);
    break;
  default:
    break;
  }
}

void TKlient::ClearUsers()
{
  Users.Clear();
}

void TKlient::ForwardStatus(const std::string& text)
{
  Raise(OnStatus, text);
}

bool TKlient::Connect(const std::string& host, int port)
{
  Disconnect();
  HostName = host;
  PortNumber = port;
  const std::uint64_t generation = ++Generation;
  if (!Config.SourceAddress.empty())
    Connection->bind(QHostAddress(QString::fromStdString(Config.SourceAddress)));
  Connection->connectToHost(QString::fromLatin1(host.data(), static_cast<qsizetype>(host.size())),
                            static_cast<quint16>(port));
  // Another Connect or a Disconnect made meanwhile (a handler nested in this wait) wins.
  WaitFor(
      [&] {
        const auto state = Connection->state();
        return Generation != generation || state == QAbstractSocket::ConnectedState ||
               state == QAbstractSocket::UnconnectedState;
      },
      Config.ConnectTimeout);
  if (Generation != generation)
    return false;
  const bool opened = Connection->state() == QAbstractSocket::ConnectedState;
  if (!opened) {
    Connection->abort();
    PollTimer->stop();
    return false;
  }
  Connection->setSocketOption(QAbstractSocket::LowDelayOption, 1);
  Raise(OnStatus, "Connected to " + host);
  if (Generation != generation)
    return IsConnected();
  PollTimer->setInterval(Config.PollInterval);
  PollTimer->start();
  if (!Nick.empty())
    SendLine(Code::SetNick + Nick);
  SendLine(Code::CanHost + Protocol::WriteBoolean(static_cast<bool>(OnServerLost)));
  return true;
}

void TKlient::SearchAndConnect()
{
  if (InSearchAndConnect)
    return;
  InSearchAndConnect = true;
  try {
    const std::string address = FindServer();
    Connect(address, Config.TcpPort);
  } catch (...) {
    InSearchAndConnect = false;
    throw;
  }
  InSearchAndConnect = false;
}

void TKlient::Disconnect()
{
  ++Generation;
  PollTimer->stop();
  AbandonFile();
  if (Connection->state() == QAbstractSocket::ConnectedState)
    Connection->flush();  // lines already sent still go out
  Connection->abort();
  ResetReading();
  Users.Clear();
}

bool TKlient::IsConnected() const
{
  return Connection->state() == QAbstractSocket::ConnectedState;
}

void TKlient::ResetReading()
{
  Reader = Protocol::TLineReader();
  LastWire.clear();
  AfterFile = false;
  Jammed = false;
}

bool TKlient::WriteLine(QTcpSocket& socket, const std::string& line) const
{
  const std::string bytes = Protocol::FrameLine(Protocol::Scramble(line, Key, Protocol::TDirection::Forward));
  return socket.write(bytes.data(), static_cast<qint64>(bytes.size())) == static_cast<qint64>(bytes.size());
}

void TKlient::SendLine(const std::string& line)
{
  if (!IsConnected())
    return;
  if (!WriteLine(*Connection, line))
    throw std::runtime_error("Socket error: " + Connection->errorString().toStdString());
}

std::string TKlient::ReadLine()
{
  // The lines are taken here instead of by the pump meanwhile.
  ++PumpHolds;
  std::string wire;
  bool got = false;
  WaitFor(
      [&] {
        if (!got && !Jammed && !Receiving && Reader.Next(wire) == Protocol::TLineReader::TStatus::Line)
          got = true;
        return got || !IsConnected();
      },
      std::chrono::milliseconds(50));
  --PumpHolds;
  if (PumpHolds == 0 && Reader.Buffered() > 0)
    SchedulePump();
  return got ? Protocol::Scramble(wire, Key, Protocol::TDirection::Back) : std::string();
}

void TKlient::ReadyRead()
{
  const QByteArray bytes = Connection->readAll();
  if (Receiving) {
    FeedFile(bytes.constData(), bytes.size());
    return;
  }
  if (Jammed)
    return;
  Reader.Feed(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
  SchedulePump();
}

void TKlient::SchedulePump()
{
  // Lines are handled from an event of their own, not inside the socket's readyRead: Qt does not
  // raise readyRead again while it is being handled, and a line's handling may wait for the lines
  // that follow it (the user list, the version).
  if (PumpScheduled)
    return;
  PumpScheduled = true;
  QMetaObject::invokeMethod(
      Connection.get(),
      [this] {
        PumpScheduled = false;
        Pump();
      },
      Qt::QueuedConnection);
}

void TKlient::Pump()
{
  const std::uint64_t generation = Generation;
  std::string wire;
  // Handlers may run nested waits that take further lines; each line is still taken once, in the
  // order it came. A line handled here may also end the connection or start a file.
  while (PumpHolds == 0 && !Receiving && !Jammed && Generation == generation) {
    switch (Reader.Next(wire)) {
    case Protocol::TLineReader::TStatus::NeedMore:
      return;
    case Protocol::TLineReader::TStatus::TooLong:
      // Nothing after an over-long line can be read as lines again: the connection is given up,
      // and the next ping step finds a server anew.
      Jammed = true;
      Connection->abort();
      return;
    case Protocol::TLineReader::TStatus::Line:
      TakeLine(wire);
      break;
    }
  }
}

bool TKlient::IsResend(const std::string& wire, const std::string& code)
{
  // The server writes a line not yet acknowledged again right ahead of its next line; lines sent
  // in a burst therefore come twice, and the line announcing a file comes again after the file
  // when another line was queued before the announcement was acknowledged. An exact repeat of the
  // line just taken, right behind it, is that copy, once (a real repeat that close is a double
  // message, which the window drops anyway). Keep-alive lines may come twice: they change nothing.
  if (code == Code::Ping || code == Code::Pong) {
    LastWire.clear();
    return false;
  }
  const bool resend = wire == LastWire && !LastWasResend &&
                      (AfterFile || (LastWireTime.isValid() && LastWireTime.elapsed() < ResendWindowMs));
  LastWasResend = resend;
  AfterFile = false;
  LastWire = wire;
  LastWireTime.start();
  return resend;
}

void TKlient::TakeLine(const std::string& wire)
{
  LineSinceTick = true;
  try {
    const std::string line = Protocol::Scramble(wire, Key, Protocol::TDirection::Back);
    // The version answer comes unscrambled and outside the pending-line rule: it is neither
    // unscrambled nor acknowledged.
    if (VersionWaiters > 0 && !VersionAnswer && !IsServerLine(line)) {
      VersionAnswer = wire;
      return;
    }
    SendLine(Code::Acknowledge);
    const Protocol::TLine parsed = Protocol::ParseLine(line);
    if (IsResend(wire, parsed.Code))
      return;
    if (parsed.Code == Code::UserList) {
      if (RefreshWaiters > 0)
        TakeUserList(parsed.Payload);
      return;
    }
    HandleLine(line);
  } catch (const std::exception& e) {
    RaiseError(e.what());
  }
}

void TKlient::RaiseError(const std::string& text)
{
  if (OnError)
    OnError(*this, text);
  else
    qWarning("chat session: %s", text.c_str());
}

void TKlient::RefreshUsers()
{
  if (!IsConnected())
    return;
  const std::uint64_t generation = Generation;
  const std::uint64_t taken = ListsTaken;
  // A refresh already waiting has asked; this one waits for the same answer.
  if (RefreshWaiters == 0)
    SendLine("GL2");
  ++RefreshWaiters;
  const auto waiting = [&] { return ListsTaken == taken && Generation == generation && IsConnected(); };
  const QDeadlineTimer limit(Config.RefreshLimit);
  try {
    while (waiting() && !limit.hasExpired()) {
      const auto slice = std::min<std::chrono::milliseconds>(
          Config.RefreshRetry, std::chrono::milliseconds(std::max<qint64>(1, limit.remainingTime())));
      if (!WaitFor([&] { return !waiting(); }, slice) && waiting() && !limit.hasExpired())
        SendLine("GL2");
    }
  } catch (...) {
    --RefreshWaiters;
    throw;
  }
  --RefreshWaiters;
}

void TKlient::TakeUserList(const std::string& payload)
{
  ++ListsTaken;
  Users.Items = ParseUserList(payload, Nick);
  Raise(OnUsersChanged);
}

int TKlient::UsersChecksum() const
{
  return KlientU::UsersChecksum(Users);
}

std::string TKlient::QueryVersion()
{
  if (!IsConnected())
    return {};
  if (VersionWaiters == 0) {
    VersionAnswer.reset();
    SendLine(Code::Version);
  }
  ++VersionWaiters;
  const std::uint64_t generation = Generation;
  WaitFor([&] { return VersionAnswer.has_value() || Generation != generation || !IsConnected(); },
          Config.AnswerTimeout);
  --VersionWaiters;
  return VersionAnswer.value_or(std::string());
}

std::string TKlient::QueryTopic(const std::string& host)
{
  QTcpSocket probe;
  Protocol::TLineReader reader;
  std::optional<std::string> topic;
  bool ended = false;
  QObject::connect(&probe, &QTcpSocket::connected, &probe, [&] { probe.write("GTT\r\n"); });
  QObject::connect(&probe, &QTcpSocket::readyRead, &probe, [&] {
    const QByteArray bytes = probe.readAll();
    reader.Feed(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    std::string line;
    if (!topic && reader.Next(line) == Protocol::TLineReader::TStatus::Line)
      topic = line;
  });
  QObject::connect(&probe, &QTcpSocket::errorOccurred, &probe, [&] { ended = true; });
  probe.connectToHost(QString::fromLatin1(host.data(), static_cast<qsizetype>(host.size())),
                      static_cast<quint16>(PortNumber));
  WaitFor([&] { return topic.has_value() || ended; }, Config.AnswerTimeout);
  probe.abort();
  return topic.value_or(std::string());
}

QString TKlient::ReceivedFilePath(const std::string& fileName) const
{
  return QDir(ReceivedFolder).filePath(FileSystemName(fileName));
}

}  // namespace KlientU
