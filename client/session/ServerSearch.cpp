#include "ServerSearch.h"

#include <algorithm>

#include <QHostAddress>
#include <QNetworkDatagram>

namespace KlientU {
namespace {

std::weak_ptr<TSearchRun>& Current()
{
  static std::weak_ptr<TSearchRun> run;
  return run;
}

}  // namespace

std::shared_ptr<TSearchRun> TSearchRun::Join(const TSessionConfig& config, bool collecting)
{
  if (auto run = Current().lock(); run && !run->Expired()) {
    run->Collecting = run->Collecting || collecting;
    return run;
  }
  auto run = std::make_shared<TSearchRun>(config, collecting);
  Current() = run;
  return run;
}

TSearchRun::TSearchRun(const TSessionConfig& config, bool collecting)
    : Config(config),
      Collecting(collecting),
      Duration(config.SearchTime),
      Deadline(config.SearchTime)
{
  // Shared, so that another program on this machine may search at the same time; servers
  // broadcast their answers, so both hear them.
  IsBound = Socket.bind(QHostAddress::AnyIPv4, Config.ClientUdpPort,
                        QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint);
  if (!IsBound)
    Error = Socket.errorString();
  QObject::connect(&Socket, &QUdpSocket::readyRead, &Socket, [this] { ReadAnswers(); });
  Probe();
}

TSearchRun::~TSearchRun() = default;

std::chrono::milliseconds TSearchRun::Remaining() const
{
  return std::chrono::milliseconds(std::max<qint64>(0, Deadline.remainingTime()));
}

void TSearchRun::Probe()
{
  // A probe that cannot be sent is like one nobody answers.
  Socket.writeDatagram("1", 1, QHostAddress(QString::fromStdString(Config.BroadcastAddress)), Config.ServerUdpPort);
}

void TSearchRun::ReadAnswers()
{
  while (Socket.hasPendingDatagrams()) {
    const QNetworkDatagram datagram = Socket.receiveDatagram(512);
    // Only the sender counts: servers answer, announce themselves and broadcast their address
    // from their port, and every such datagram names a server.
    if (!datagram.isValid() || datagram.senderPort() != Config.ServerUdpPort)
      continue;
    bool isIpv4 = false;
    const quint32 ipv4 = datagram.senderAddress().toIPv4Address(&isIpv4);
    if (!isIpv4)
      continue;
    LastAnswer = QHostAddress(ipv4).toString().toStdString();
    if (std::find(Heard.begin(), Heard.end(), LastAnswer) == Heard.end())
      Heard.push_back(LastAnswer);
    if (Collecting && Reprobes < MaxReprobes && !Expired()) {
      ++Reprobes;
      Probe();
    }
  }
}

}  // namespace KlientU
