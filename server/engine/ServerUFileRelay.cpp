// File relay: the sender's bytes go to a temporary file as they arrive; when the sender closes,
// the addressee's queue gets "IFE" and the file streamed from disk, so no file is held in memory.
#include "ServerU.h"

#include "Fields.h"
#include "LineCodes.h"

namespace ServerU {

void TServer::RelayFile(const std::string& name, const TConnectionPtr& connection, const std::string& addressee)
{
  auto relay = std::make_unique<TRelay>();
  relay->File = std::make_unique<TRelayFile>(Config.RelayFolder, RelayNumbers);
  relay->Name = name;
  relay->Addressee = addressee;
  Relays[connection.get()] = std::move(relay);
  // Everything after the "SFE" line, up to the close, is the file; no line of it is handled.
  connection->SwitchToRaw();
}

void TServer::ConnectionRaw(const TConnectionPtr& connection, std::string_view bytes)
{
  const auto relay = Relays.find(connection.get());
  if (relay == Relays.end() || relay->second->Failed)
    return;
  if (!relay->second->File->Append(bytes)) {
    relay->second->Failed = true;
    connection->Abort();
  }
}

void TServer::FinishRelay(TRelay& relay, const TConnectionPtr& connection)
{
  const TClient addressee = State.Clients.FindNick(relay.Addressee);
  const TClient sender = State.Clients.FindConnection(connection.get());
  if (!addressee || !sender)
    return;  // the file is discarded with the relay
  Unicast(Protocol::Code::IncomingFile + relay.Name + std::string(Protocol::Separator) + sender->Nick, addressee);
  if (!addressee->Removed && addressee->Connection) {
    addressee->Connection->WriteFile(relay.File->Finish());
    // Written again in front of the next line, the announcement would come without its bytes and
    // the receiver would take that line for a file.
    addressee->Acknowledge();
  }
}

}  // namespace ServerU
