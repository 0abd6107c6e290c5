#include "Klient.h"

#include <random>

#include "CodePage.h"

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
      Rights(Connection && Connection->PeerIP() == "127.0.0.1" ? 2 : 1)
{}

void TKlient::SetNick(const std::string& nick)
{
  Nick = nick;
  Announced = true;
  Named = true;
}

void TKlient::Send(const TShared& line)
{
  if (!Connection)
    return;
  const bool queued = Pending ? Connection->WriteShared(Pending, line) : Connection->WriteShared(line);
  Pending = line;
  if (!queued)
    LoseConnection();
}

void TKlient::LoseConnection()
{
  const TConnectionPtr failed = std::move(Connection);
  Connection.reset();
  if (failed)
    failed->Abort();
  if (OnSendError)
    OnSendError(*this);
}

std::string TKlient::PeerIP() const
{
  return Connection ? Connection->PeerIP() : std::string(TConnection::UnknownPeer);
}

int RightsDigit(std::uint8_t rights)
{
  return rights == 1 || rights == 2 ? rights : 0;
}

std::string RightsName(std::uint8_t rights)
{
  switch (rights) {
  case 0:
    return "Admin";
  case 1:
    return Protocol::Utf8ToCp1250("Uživatel");
  case 2:
    return "Server";
  default:
    return "Unknow";
  }
}

}  // namespace ServerU
