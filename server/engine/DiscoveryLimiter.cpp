#include "DiscoveryLimiter.h"

#include <iterator>

namespace ServerU {

bool TDiscoveryLimiter::TAnswerTimes::HasRoom(TClock::time_point now, TClock::duration window) const
{
  if (Times.empty())
    return false;
  // Full, the ring's oldest answer is the one a new answer would push past the limit.
  return Used < Times.size() || Times[Oldest] + window <= now;
}

void TDiscoveryLimiter::TAnswerTimes::Add(TClock::time_point now)
{
  if (Used < Times.size()) {
    Times[(Oldest + Used) % Times.size()] = now;
    ++Used;
  } else {
    Times[Oldest] = now;
    Oldest = (Oldest + 1) % Times.size();
  }
}

TDiscoveryLimiter::TDiscoveryLimiter(TDiscoveryLimits limits) : Config(limits), AllAnswers(limits.InAll)
{
  BySender.reserve(Config.MaxSenders);
}

void TDiscoveryLimiter::Expire(TClock::time_point now)
{
  while (!ByAge.empty() && ByAge.front().Answers.Newest() + Config.Window <= now) {
    BySender.erase(ByAge.front().Address);
    ByAge.pop_front();
  }
}

bool TDiscoveryLimiter::Answer(std::uint32_t sender, TClock::time_point now)
{
  Expire(now);
  // The overall bound first: under a flood it refuses most datagrams before any lookup.
  if (!AllAnswers.HasRoom(now, Config.Window))
    return false;
  auto found = BySender.find(sender);
  if (found == BySender.end()) {
    // A full table refuses newcomers rather than forgetting someone: a flooder that also sent from
    // other addresses could otherwise push its own entry out and start its count afresh.
    if (BySender.size() >= Config.MaxSenders || Config.PerSender == 0)
      return false;
    ByAge.push_back({sender, TAnswerTimes(Config.PerSender)});
    found = BySender.emplace(sender, std::prev(ByAge.end())).first;
  } else if (!found->second->Answers.HasRoom(now, Config.Window)) {
    return false;
  }
  found->second->Answers.Add(now);
  ByAge.splice(ByAge.end(), ByAge, found->second);
  AllAnswers.Add(now);
  return true;
}

}  // namespace ServerU
