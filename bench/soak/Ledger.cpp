/*
 * Records every soak session, message and file, then checks the record at the end. Sessions are
 * indexed in order of creation. A message is identified by its sender session and sequence number,
 * which index that session's Sent and Echo times. For each sender, a receiver keeps the sequence
 * numbers it accepted, in increasing order. Check derives lost files, duplicates and missing
 * messages from these records, and it expects a message only from receivers that left cleanly.
 */
#include "Ledger.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace Soak {

int TLedger::NewSession(int slot)
{
  // The returned index is the session number used by every other call; Slot records which
  // simulated client it belongs to.
  Sessions.emplace_back().Slot = slot;
  ++Report.Sessions;
  return static_cast<int>(Sessions.size()) - 1;
}

void TLedger::Named(int session, TTime when)
{
  Sessions[session].Named = when;
}

std::uint32_t TLedger::Sent(int session, TTime when)
{
  TSession& s = Sessions[session];
  s.Sent.push_back(when);
  // TTime::max() marks a message not yet echoed back to its sender; Check relies on this both for
  // Missing and as the sorted tail of Echo.
  s.Echo.push_back(TTime::max());
  ++Report.Messages;
  return static_cast<std::uint32_t>(s.Sent.size() - 1);
}

bool TLedger::Received(int receiver, int sender, std::uint32_t seq, TTime when)
{
  // A sender or sequence number that was never recorded is rejected without being counted
  // anywhere.
  if (sender < 0 || sender >= static_cast<int>(Sessions.size()) || seq >= Sessions[sender].Sent.size())
    return false;
  if (receiver == sender)
    Sessions[sender].Echo[seq] = when;
  auto& got = Sessions[receiver].Got[sender];
  // Keeps each receiver's list strictly increasing, which the binary searches in Check need. With
  // {3,5} stored, seq 5 counts as a duplicate and seq 4 counts as out of order, and neither is
  // appended.
  if (!got.empty() && got.back() >= seq) {
    if (std::find(got.begin(), got.end(), seq) != got.end())
      ++Report.Duplicates;
    else
      ++Report.OutOfOrder;
    return false;
  }
  got.push_back(seq);
  ++Report.Deliveries;
  return true;
}

void TLedger::Leaving(int session, TTime when, bool clean)
{
  TSession& s = Sessions[session];
  // Only the first leave of a session counts, so a clean "GVR" followed by the close is not
  // counted twice.
  if (s.Leave != TTime::max())
    return;
  s.Leave = when;
  s.Clean = clean;
  ++(clean ? Report.CleanLeaves : Report.AbruptLeaves);
}

int TLedger::FileSent()
{
  // Each entry counts the receipts of one file; 0 until it arrives.
  Files.push_back(0);
  ++Report.FilesSent;
  return static_cast<int>(Files.size()) - 1;
}

void TLedger::FileReceived(int file, bool intact)
{
  if (file < 0 || file >= static_cast<int>(Files.size()))
    return;
  // Unknown file numbers are ignored, so a damaged name cannot index out of range.
  ++Files[file];
  ++Report.FilesReceived;
  if (!intact)
    ++Report.FilesDamaged;
}

TReport TLedger::Check() const
{
  TReport report = Report;
  // A file never received is lost; a file received more than once adds one duplicate, however many
  // extra copies arrived.
  report.FilesLost = static_cast<std::uint64_t>(std::count(Files.begin(), Files.end(), 0));
  report.Duplicates +=
      static_cast<std::uint64_t>(std::count_if(Files.begin(), Files.end(), [](int n) { return n > 1; }));
  for (const TSession& session : Sessions)
    if (session.Clean)
      // Its leaving "GVR" was answered, so every message it sent had come back to it before.
      report.Missing += static_cast<std::uint64_t>(std::count(session.Echo.begin(), session.Echo.end(), TTime::max()));
  for (const TSession& receiver : Sessions) {
    // A receiver that went without its "GVR" may not have read what was on its way.
    if (!receiver.Clean || receiver.Named == TTime::max())
      continue;
    for (std::size_t s = 0; s < Sessions.size(); ++s) {
      const TSession& sender = Sessions[s];
      // Skips senders whose messages all fall outside the receiver's stay.
      if (sender.Sent.empty() || sender.Sent.front() >= receiver.Leave || sender.Sent.back() <= receiver.Named)
        continue;
      // Sent times grow with the number; so do echo times, a never-echoed tail being last.
      const auto first = std::upper_bound(sender.Sent.begin(), sender.Sent.end(), receiver.Named) - sender.Sent.begin();
      const auto last = std::lower_bound(sender.Echo.begin(), sender.Echo.end(), receiver.Leave) - sender.Echo.begin();
      if (last <= first)
        continue;
      report.Expected += static_cast<std::uint64_t>(last - first);
      const auto found = receiver.Got.find(static_cast<int>(s));
      std::uint64_t arrived = 0;
      if (found != receiver.Got.end()) {
        const auto& got = found->second;
        // The receiver's sorted list yields the accepted numbers inside [first, last) from two
        // binary searches.
        arrived =
            static_cast<std::uint64_t>(std::lower_bound(got.begin(), got.end(), static_cast<std::uint32_t>(last)) -
                                       std::lower_bound(got.begin(), got.end(), static_cast<std::uint32_t>(first)));
      }
      report.Missing += static_cast<std::uint64_t>(last - first) - arrived;
      // Setting SOAK_DEBUG prints each shortfall with the receiver's list and the sender's times,
      // in milliseconds, with -1 for never.
      if (arrived != static_cast<std::uint64_t>(last - first) && std::getenv("SOAK_DEBUG")) {
        const auto ms = [&](TTime t) {
          return t == TTime::max() ? -1.0 : std::chrono::duration<double, std::milli>(t.time_since_epoch()).count();
        };
        std::fprintf(stderr, "receiver %td (named %.1f leave %.1f) sender %zu range [%td,%td) got:",
                     &receiver - Sessions.data(), ms(receiver.Named), ms(receiver.Leave), s, first, last);
        if (found != receiver.Got.end())
          for (auto seq : found->second)
            std::fprintf(stderr, " %u", seq);
        std::fprintf(stderr, "\n  sent/echo:");
        for (std::size_t i = 0; i < sender.Sent.size(); ++i)
          std::fprintf(stderr, " %zu:%.1f/%.1f", i, ms(sender.Sent[i]), ms(sender.Echo[i]));
        std::fprintf(stderr, "\n");
      }
    }
  }
  return report;
}

}  // namespace Soak
