/*
 * Builds a client record with a server-made nick and rights chosen by its peer address. It sends
 * lines through the record's connection and keeps the last one sent as pending until acknowledged.
 * After a failed write the record drops its connection, so later sends do nothing and report
 * success.
 */
#include "Klient.h"

#include <random>
#include <utility>

#include "LineCodes.h"

namespace ServerU {
namespace {

std::string ServerMadeNick(const std::function<int()>& number)
{
  if (number)
    return "Unknow" + std::to_string(number());
  thread_local std::mt19937 generator{std::random_device{}()};
  return "Unknow" + std::to_string(std::uniform_int_distribution<int>(0, 49)(generator));
}

}  // namespace

TKlient::TKlient(TConnectionPtr connection, const std::function<int()>& nickNumber)
    : Connection(std::move(connection)),
      Nick(ServerMadeNick(nickNumber)),
      Rights(Connection && Connection->PeerIP() == Protocol::LoopbackAddress ? Protocol::TRights::Server
                                                                             : Protocol::TRights::User)
{}

void TKlient::SetNick(const std::string& nick)
{
  Nick = nick;
  Announced = true;
  Named = true;
}

bool TKlient::Send(const TShared& line)
{
  if (!Connection)
    return true;
  const bool queued = Pending ? Connection->WriteShared(Pending, line) : Connection->WriteShared(line);
  Pending = line;
  if (!queued)
    LoseConnection();
  return queued;
}

void TKlient::LoseConnection()
{
  // Exchange empties Connection first, so a second call finds nothing and aborts nothing.
  if (const TConnectionPtr failed = std::exchange(Connection, nullptr))
    failed->Abort();
}

std::string TKlient::PeerIP() const
{
  return Connection ? Connection->PeerIP() : std::string(TConnection::UnknownPeer);
}

}  // namespace ServerU
