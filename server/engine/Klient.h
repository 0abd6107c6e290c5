#pragma once
// The server's record of one accepted connection.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "Connection.h"
#include "Rights.h"

namespace ServerU {

class TKlient {
public:
  // The server-made nick's number comes from `nickNumber`, or at random (0-49) when it is empty.
  explicit TKlient(TConnectionPtr connection, const std::function<int()>& nickNumber = {});

  // Takes the nick and with it a place in the chat; never undone.
  void SetNick(const std::string& nick);
  // Writes the pending line again when there is one, then `line` (scrambled and framed), which
  // becomes the pending line. False when the write failed: the record has then let go of its
  // connection and closed it, and its owner removes it once the walk in progress is over. Never
  // throws; without a connection nothing happens and the answer is true.
  [[nodiscard]] bool Send(const TShared& line);
  void Acknowledge() { Pending.reset(); }
  // Lets go of the connection and closes it at once.
  void LoseConnection();

  // Peer address, or "Fail thread" without a connection.
  std::string PeerIP() const;

  TConnectionPtr Connection;  // not owned: the io thread's; empty once a write failed
  // The registry's serial number for the record, never given twice by one registry: the host's
  // windows name a record by it, as a position would name whoever holds it now.
  std::uint64_t Id = 0;
  std::string Nick;
  TShared Pending;  // as it went out; empty once acknowledged
  Protocol::TRights Rights;
  bool Named = false;
  bool Announced = false;
  std::int32_t MissedPings = 0;
  bool CanHost = false;
  bool Successor = false;
  // Set when the registry lets go of the record: a handle kept past that (a walk's snapshot, a
  // removal posted for later) sees that it is gone.
  bool Removed = false;
};

// A record as the engine passes it around: it stays valid however the registry changes meanwhile.
using TClient = std::shared_ptr<TKlient>;

}  // namespace ServerU
