// The ping cycle, failed writes and the choice of a successor.
#include "ServerU.h"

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
        PingAll();
      } catch (const std::exception& e) {
        ListenerStatus(std::string("Ping cycle failed: ") + e.what());
      }
    });
  });
}

void TServer::PingAll()
{
  std::lock_guard lock(Lock);
  ++PingGeneration;  // stops the timer: a tick queued meanwhile does nothing
  try {
    Broadcast("PIG");
    for (const auto& record : Clients.Snapshot()) {
      if (record->Removed || ++record->MissedPings <= MaxMissedPings)
        continue;
      if (record->Named)
        Announce(TNotice::PingTimeOut, record->Nick, -1);
      // Only the record goes; its connection stays open and is treated as one without a record.
      if (const int index = Clients.IndexOf(record.get()); index != -1)
        DropClient(index);
    }
  } catch (...) {
    RestartPingTimer();
    throw;
  }
  RestartPingTimer();
  ChooseSuccessor();
  for (const auto& record : Clients.Snapshot())
    if (const int index = Clients.IndexOf(record.get()); index != -1)
      SendChecksum(index);
}

void TServer::ClientFailed(TItemKlient&, int index)
{
  std::lock_guard lock(Lock);
  const auto record = Clients.Record(index);
  if (record->Named)
    Announce(TNotice::ConnectError, record->Nick, -1);
  if (const int now = Clients.IndexOf(record.get()); now != -1)
    DropClient(now);
}

void TServer::ChooseSuccessor()
{
  std::lock_guard lock(Lock);
  const auto records = Clients.Snapshot();
  for (const auto& record : records)
    if (record->Successor)
      return;
  for (const auto& record : records) {
    // A client on this machine cannot take over when this machine's server goes; an address that
    // cannot be read counts as this machine's.
    const std::string ip = record->PeerIP();
    if (record->CanHost && ip != "127.0.0.1" && ip != TConnection::UnknownPeer) {
      record->Successor = true;
      Unicast("SPS", Clients.IndexOf(record.get()));
      return;
    }
  }
}

}  // namespace ServerU
