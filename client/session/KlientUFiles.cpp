// Files: sending on a short connection of its own, receiving what follows "IFE".
#include <sys/socket.h>

#include <algorithm>
#include <functional>

#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QTcpSocket>
#include <QTimer>

#include "CodePage.h"
#include "Fields.h"
#include "LineCodes.h"
#include "KlientU.h"
#include "LocalWait.h"
#include "ReceivedFiles.h"
#include "Scramble.h"

namespace KlientU {

namespace Code = Protocol::Code;
namespace {

constexpr qint64 ChunkSize = 64 * 1024;
// Bytes handed to the socket ahead of the wire: enough to keep it busy, never the whole file.
constexpr qint64 WriteAhead = 4 * ChunkSize;

// One file going to the server: the announcing line, the bytes read from disk as the socket takes
// them, then the end of the sending side. The server takes the bytes up to that end as the file,
// relays it, and closes the connection; only then is the file known to be in its hands.
class TFileUpload {
public:
  using TProgress = std::function<void(std::int64_t sent)>;

  TFileUpload(QFile& file, std::string line, TProgress progress)
      : File(file),
        Line(std::move(line)),
        Report(std::move(progress))
  {
    QObject::connect(&Socket, &QTcpSocket::connected, &Socket, [this] { Start(); });
    QObject::connect(&Socket, &QTcpSocket::bytesWritten, &Socket, [this](qint64 written) {
      Progress = true;
      // The announcing line goes first; what follows it is the file.
      Written += written;
      Report(std::max<std::int64_t>(Written - static_cast<std::int64_t>(Line.size()), 0));
      Fill();
    });
    // A connection without a nick may be sent lines meant for every connection; they mean nothing.
    QObject::connect(&Socket, &QTcpSocket::readyRead, &Socket, [this] { Socket.readAll(); });
    QObject::connect(&Socket, &QTcpSocket::errorOccurred, &Socket, [this] { End(); });
    QObject::connect(&Socket, &QTcpSocket::disconnected, &Socket, [this] { End(); });
  }
  ~TFileUpload()
  {
    // The socket outlives the members its handlers use: it must not call them while it closes.
    QObject::disconnect(&Socket, nullptr, nullptr, nullptr);
    Socket.abort();
  }
  TFileUpload(const TFileUpload&) = delete;
  TFileUpload& operator=(const TFileUpload&) = delete;

  QTcpSocket Socket;
  bool Done = false;
  bool Succeeded = false;
  bool Progress = false;
  QString Error;

private:
  void Start()
  {
    Socket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
    Socket.write(Line.data(), static_cast<qint64>(Line.size()));
    Sending = true;
    Fill();
  }

  void Fill()
  {
    if (!Sending)
      return;
    while (Socket.bytesToWrite() < WriteAhead && !File.atEnd()) {
      const QByteArray chunk = File.read(ChunkSize);
      if (chunk.isEmpty()) {
        Fail(File.errorString());
        return;
      }
      Socket.write(chunk);
    }
    if (File.atEnd() && Socket.bytesToWrite() == 0) {
      // Half-close: the server sees the end of the file and can still close the connection
      // itself when it has relayed it.
      Sending = false;
      Drained = ::shutdown(static_cast<int>(Socket.socketDescriptor()), SHUT_WR) == 0;
      if (!Drained)
        Fail(QStringLiteral("shutdown failed"));
    }
  }

  void End()
  {
    if (Done)
      return;
    if (Drained) {
      Done = Succeeded = true;
      return;
    }
    Fail(Socket.errorString());
  }

  void Fail(const QString& error)
  {
    if (Done)
      return;
    Done = true;
    Error = error;
    Socket.abort();
  }

  QFile& File;
  std::string Line;
  TProgress Report;
  std::int64_t Written = 0;
  bool Sending = false;
  bool Drained = false;
};

}  // namespace

void TKlient::SendFile(const QString& path, int recipient)
{
  const QFileInfo info(path);
  if (!info.isFile())
    return;
  const std::string nick = Users.Item(recipient).Nick;
  const std::string name = Protocol::Utf8ToCp1250(info.fileName().toStdString());
  const auto failed = [&](const QString& reason) {
    return std::runtime_error("File " + name + " was not sent: " + reason.toStdString());
  };
  if (!IsConnected())
    throw failed(QStringLiteral("not connected"));
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    throw failed(file.errorString());

  const std::string line = Protocol::FrameLine(Protocol::Scramble(
      Code::File + name + std::string(Protocol::Separator) + nick, Key, Protocol::TDirection::Forward));
  const std::int64_t size = file.size();
  std::int64_t sent = 0;
  TFileUpload upload(file, line, [&](std::int64_t now) {
    sent = now;
    Raise(OnSendProgress, name, sent, size, false);
  });
  // Lines sent before the file reach the server before it.
  Connection->flush();
  if (!Config.SourceAddress.empty())
    upload.Socket.bind(QHostAddress(QString::fromStdString(Config.SourceAddress)));
  upload.Socket.connectToHost(QString::fromLatin1(HostName.data(), static_cast<qsizetype>(HostName.size())),
                              static_cast<quint16>(PortNumber));
  // Bounded by progress, not by size: a large file takes as long as it takes.
  QString failure;
  while (!WaitFor([&] { return upload.Done; }, Config.FileStallLimit)) {
    if (!std::exchange(upload.Progress, false)) {
      upload.Socket.abort();
      failure = QStringLiteral("no progress");
      break;
    }
  }
  if (failure.isEmpty() && !upload.Succeeded)
    failure = upload.Error;
  // The end is told however the sending ended.
  Raise(OnSendProgress, name, sent, size, true);
  if (!failure.isEmpty())
    throw failed(failure);
}

void TKlient::ReceiveFile(const std::string& payload)
{
  const Protocol::TFields fields = Protocol::SplitField(payload);
  Receiving = std::make_unique<TReceivedFile>(ReceivedFolder, fields.First);
  ReceivedBytes = 0;
  Raise(OnReceiveProgress, Receiving->WireName(), ReceivedBytes, std::int64_t{-1}, false);
  // The file starts right behind its line, often in the same read.
  const std::string rest = Reader.TakeRest();
  FeedFile(rest.data(), static_cast<qint64>(rest.size()));
  QuietTimer->start(Config.FileQuietGap);
}

void TKlient::FeedFile(const char* data, qint64 size)
{
  if (!Receiving)
    return;
  Receiving->Append(data, size);
  if (size > 0) {
    QuietTimer->start(Config.FileQuietGap);
    ReceivedBytes += size;
    Raise(OnReceiveProgress, Receiving->WireName(), ReceivedBytes, std::int64_t{-1}, false);
  }
}

void TKlient::FileQuietCheck()
{
  if (!Receiving)
    return;
  // Bytes waiting unread came while this thread was busy, not after a quiet gap.
  if (Connection->bytesAvailable() > 0) {
    const QByteArray bytes = Connection->readAll();
    FeedFile(bytes.constData(), bytes.size());
    return;
  }
  FinishFile();
}

void TKlient::FinishFile()
{
  QuietTimer->stop();
  const std::unique_ptr<TReceivedFile> file = std::move(Receiving);
  const std::string name = file->Commit();
  try {
    ReceiveEnded(file->WireName());
    if (name.empty())
      RaiseError("File " + file->WireName() + " was not received");
    else
      Raise(OnFileReceived, name);
  } catch (const std::exception& e) {
    RaiseError(e.what());
  }
  // The announcement may come again right behind the file, without a file of its own.
  AfterFile = true;
  // The lines that follow the file.
  if (IsConnected() && Connection->bytesAvailable() > 0)
    ReadyRead();
  else
    SchedulePump();
}

void TKlient::AbandonFile()
{
  QuietTimer->stop();
  if (const std::unique_ptr<TReceivedFile> file = std::move(Receiving))
    ReceiveEnded(file->WireName());
}

void TKlient::ReceiveEnded(const std::string& name)
{
  Raise(OnReceiveProgress, name, ReceivedBytes, std::int64_t{-1}, true);
}

}  // namespace KlientU
