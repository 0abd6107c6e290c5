#pragma once
// Which search datagrams the server answers. Every answer is a broadcast that each machine on the
// LAN receives, so a host probing as fast as it can would otherwise make the server flood the
// whole network. Pure: no sockets, no clock of its own (the caller passes the time in), no lock.
// One thread at a time; the engine keeps it on its io thread, under the engine lock.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <list>
#include <unordered_map>
#include <vector>

namespace ServerU {

struct TDiscoveryLimits {
  // The span every count below is taken over (a sliding window, not fixed slices of time).
  std::chrono::steady_clock::duration Window = std::chrono::seconds(5);
  // A client's search lasts 5 s: it probes once and again after each answer it takes, up to 10
  // times, so one searching address needs 11 answers within the window and never more.
  std::size_t PerSender = 11;
  // Answers to all senders together. Four complete searches at the same moment is more than a LAN
  // of people opening the search window by hand ever makes, and a search that gets fewer answers
  // still finds this server (its first answer is enough). 44 in 5 s keeps a flood from spoofed
  // addresses down to about 9 broadcasts a second, which no machine on the LAN notices.
  std::size_t InAll = 44;
  // Senders remembered at most. Only answered senders are kept, and only while an answer of theirs
  // lies within the window, so InAll already keeps the table below it; the cap bounds the memory
  // whatever the other limits are set to.
  std::size_t MaxSenders = 64;
};

class TDiscoveryLimiter {
public:
  using TClock = std::chrono::steady_clock;

  explicit TDiscoveryLimiter(TDiscoveryLimits limits = {});

  // True when the datagram from `sender` (an IPv4 address, host byte order) is to be answered; the
  // answer is then counted. A datagram left unanswered counts for nothing, so a flooding sender's
  // dropped probes never push its own or anyone's next answer further off. `now` never goes back.
  bool Answer(std::uint32_t sender, TClock::time_point now);

  // Senders currently remembered.
  std::size_t Senders() const { return BySender.size(); }
  const TDiscoveryLimits& Limits() const { return Config; }

private:
  // The times of the last `capacity` answers, oldest first, in a ring.
  class TAnswerTimes {
  public:
    explicit TAnswerTimes(std::size_t capacity) : Times(capacity) {}
    // Whether another answer at `now` keeps within `capacity` answers per `window`.
    bool HasRoom(TClock::time_point now, TClock::duration window) const;
    void Add(TClock::time_point now);
    TClock::time_point Newest() const { return Times[(Oldest + Used - 1) % Times.size()]; }

  private:
    std::vector<TClock::time_point> Times;
    std::size_t Oldest = 0;
    std::size_t Used = 0;
  };
  struct TSender {
    std::uint32_t Address;
    TAnswerTimes Answers;
  };

  // Forgets the senders whose newest answer has left the window.
  void Expire(TClock::time_point now);

  TDiscoveryLimits Config;
  TAnswerTimes AllAnswers;
  // Least recently answered first, so expiry only ever looks at the front.
  std::list<TSender> ByAge;
  std::unordered_map<std::uint32_t, std::list<TSender>::iterator> BySender;
};

}  // namespace ServerU
