// The ping cycle and the choice of a successor.
#include "ServerU.h"

#include <algorithm>

#include "LineCodes.h"

namespace ServerU {

void TServer::RestartPingTimer()
{
  // The timer belongs to the io thread; a restart from the owner's thread is handed over to it.
  asio::dispatch(Io, [this] {
    const std::uint64_t generation = ++PingGeneration;
    PingTimer.expires_after(Config.PingInterval);
    PingTimer.async_wait([this, generation](std::error_code error) {
      if (error)
        return;
      std::lock_guard lock(Lock);
      // A tick that was already queued when the timer was restarted is stale.
      if (generation != PingGeneration || ShuttingDown)
        return;
      try {
        PingCycle();
      } catch (const std::exception& e) {
        ListenerStatus(std::string("Ping cycle failed: ") + e.what());
      }
    });
  });
}

void TServer::PingAll()
{
  std::lock_guard lock(Lock);
  PingCycle();
}

void TServer::PingCycle()
{
  ++PingGeneration;  // stops the timer: a tick queued meanwhile does nothing
  try {
    Broadcast(std::string(Protocol::Code::Ping));
    // A copy: the walk drops records as it goes.
    const std::vector<TClient> records = State.Clients.Records();
    for (const TClient& record : records) {
      if (record->Removed || ++record->MissedPings <= MaxMissedPings)
        continue;
      if (record->Named)
        Announce(TNotice::PingTimeOut, record->Nick, nullptr);
      // Only the record goes; its connection stays open and is treated as one without a record.
      DropClient(record);
    }
  } catch (...) {
    RestartPingTimer();
    throw;
  }
  RestartPingTimer();
  ChooseSuccessor();
  for (const TClient& record : State.Clients.Records())
    SendChecksum(record);
}

void TServer::ChooseSuccessor()
{
  const auto& records = State.Clients.Records();
  if (std::any_of(records.begin(), records.end(), [](const TClient& r) { return r->Successor; }))
    return;
  for (const TClient& record : records) {
    // A client on this machine cannot take over when this machine's server goes; an address that
    // cannot be read counts as this machine's.
    const std::string ip = record->PeerIP();
    if (record->CanHost && ip != Protocol::LoopbackAddress && ip != TConnection::UnknownPeer) {
      record->Successor = true;
      Unicast(std::string(Protocol::Code::Successor), record);
      return;
    }
  }
}

}  // namespace ServerU
