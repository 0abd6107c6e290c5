// The host's own names for the status bar.
#include <QHostAddress>
#include <QHostInfo>
#include <QSysInfo>

#include "KlientU.h"

namespace KlientU {

// Empty on a failed lookup or when only non-IPv4 addresses came back; otherwise the first IPv4
// address in the resolver's order.
std::string FirstIPv4Address(const QHostInfo& info)
{
  if (info.error() != QHostInfo::NoError)
    return {};
  for (const QHostAddress& address : info.addresses())
    if (address.protocol() == QAbstractSocket::IPv4Protocol)
      return address.toString().toStdString();
  return {};
}

std::string LocalAddress()
{
  // QHostInfo::fromName looks the name up synchronously, so the caller waits for the resolver.
  return FirstIPv4Address(QHostInfo::fromName(QHostInfo::localHostName()));
}

std::string ComputerName()
{
  return QSysInfo::machineHostName().toStdString();
}

}  // namespace KlientU
