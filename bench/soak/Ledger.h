#pragma once
// What the soak's clients sent and received, and the check that every message reached every user
// who was present for it exactly once and in order.
//
// Presence is judged from the clients' side only, with one clock (all clients run on one thread):
// - a receiver R is in the chat for a message m when R's welcome arrived before m was sent, since
//   the server then handled R's nick before it handled m;
// - R is still there for m when the sender had m back (the server had queued every copy) before R
//   sent its leaving "GVR": the answer to that is queued behind R's copy of m, and R reads up to it.
// A message between these bounds may or may not arrive; if it does, once and in order like any.
#include <chrono>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace Soak {

using TClock = std::chrono::steady_clock;
using TTime = TClock::time_point;

struct TReport {
  std::uint64_t Sessions = 0;
  std::uint64_t CleanLeaves = 0;
  std::uint64_t AbruptLeaves = 0;
  std::uint64_t Messages = 0;
  std::uint64_t Deliveries = 0;  // copies that arrived, re-sends not counted
  std::uint64_t Expected = 0;    // copies that had to arrive
  std::uint64_t Missing = 0;     // of those, not arrived
  std::uint64_t Duplicates = 0;  // a copy that came again, not as a re-send
  std::uint64_t OutOfOrder = 0;
  std::uint64_t Resends = 0;  // the protocol's re-sends of unacknowledged lines
  std::uint64_t NickChanges = 0;
  std::uint64_t FilesSent = 0;
  std::uint64_t FilesReceived = 0;
  std::uint64_t FilesLost = 0;
  std::uint64_t FilesDamaged = 0;
  std::uint64_t Refusals = 0;  // "DPN" for a nick nobody else had
};

class TLedger {
public:
  int NewSession(int slot);
  void Named(int session, TTime when);
  // The sequence number of the new message.
  std::uint32_t Sent(int session, TTime when);
  // A copy of `sender`'s message `seq` arrived at `receiver`; false for a copy that came again or
  // out of order.
  bool Received(int receiver, int sender, std::uint32_t seq, TTime when);
  void Resend() { ++Report.Resends; }
  void Leaving(int session, TTime when, bool clean);
  void NickChanged() { ++Report.NickChanges; }
  void Refused() { ++Report.Refusals; }

  int FileSent();
  void FileReceived(int file, bool intact);

  // The counts so far, without the check.
  const TReport& Counts() const { return Report; }
  // Runs the check over everything recorded.
  TReport Check() const;

private:
  struct TSession {
    int Slot = 0;
    TTime Named = TTime::max();
    TTime Leave = TTime::max();
    bool Clean = false;
    std::vector<TTime> Sent;                                  // by sequence number
    std::vector<TTime> Echo;                                  // when the sender had it back; max while not
    std::unordered_map<int, std::vector<std::uint32_t>> Got;  // by sending session
  };

  std::vector<TSession> Sessions;
  std::vector<int> Files;  // times each file arrived
  mutable TReport Report;
};

}  // namespace Soak
