#pragma once
// The server's record of one accepted connection.
#include <cstdint>
#include <functional>
#include <string>

#include "Connection.h"

namespace ServerU {

class TKlient {
public:
  // The server-made nick's number comes from `nickNumber`, or at random (0-49) when it is empty.
  explicit TKlient(TConnectionPtr connection, const std::function<int()>& nickNumber = {});

  // Takes the nick and with it a place in the chat; never undone.
  void SetNick(const std::string& nick);
  // Writes the pending line again when there is one, then `line` (scrambled and framed), which
  // becomes the pending line. A write that fails clears Connection, closes it and raises
  // OnSendError; it never throws. Nothing happens without a connection.
  void Send(const TShared& line);
  void Acknowledge() { Pending.reset(); }
  // A write to the connection failed: lets go of it, closes it and raises OnSendError.
  void LoseConnection();

  // Peer address, or "Fail thread" without a connection.
  std::string PeerIP() const;

  TConnectionPtr Connection;  // not owned: the io thread's; empty once a write failed
  std::string Nick;
  TShared Pending;  // as it went out; empty once acknowledged
  std::function<void(TKlient&)> OnSendError;
  std::uint8_t Rights;
  bool Named = false;
  bool Announced = false;
  std::int32_t MissedPings = 0;
  bool CanHost = false;
  bool Successor = false;
  // Set when the registry lets go of the record, so a walk over a snapshot can skip it.
  bool Removed = false;
};

// Rights 1 and 2 are written as themselves; anything else reads as admin.
int RightsDigit(std::uint8_t rights);
// "Admin", "Uživatel", "Server", else "Unknow" (Windows-1250).
std::string RightsName(std::uint8_t rights);

}  // namespace ServerU
