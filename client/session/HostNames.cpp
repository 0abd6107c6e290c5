// The host's own names for the status bar.
#include <QHostAddress>
#include <QHostInfo>
#include <QSysInfo>

#include "KlientU.h"

namespace KlientU {

std::string LocalAddress()
{
  const QHostInfo info = QHostInfo::fromName(QHostInfo::localHostName());
  if (info.error() != QHostInfo::NoError)
    return {};
  for (const QHostAddress& address : info.addresses())
    if (address.protocol() == QAbstractSocket::IPv4Protocol)
      return address.toString().toStdString();
  return {};
}

std::string ComputerName()
{
  return QSysInfo::machineHostName().toStdString();
}

}  // namespace KlientU
