// Which search datagrams are answered: bursts per sender, the overall bound, the window sliding
// past, and the table of senders staying bounded however many addresses send.
#include <algorithm>
#include <deque>
#include <map>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DiscoveryLimiter.h"

namespace {

using ServerU::TDiscoveryLimiter;
using ServerU::TDiscoveryLimits;
using namespace std::chrono_literals;
using TTime = TDiscoveryLimiter::TClock::time_point;

constexpr std::uint32_t Ann = 0x0A000001;  // 10.0.0.1
constexpr std::uint32_t Bob = 0x0A000002;
constexpr std::uint32_t Cyril = 0x0A000003;
constexpr std::uint32_t Dana = 0x0A000004;
constexpr std::uint32_t Eva = 0x0A000005;
constexpr std::uint32_t Spoofed = 0xC0A80000;  // 192.168.0.0 and up

TTime At(int ms)
{
  return TTime{} + std::chrono::milliseconds(ms);
}

// `Datagrams` datagrams at one time, taking turns among `Spread` addresses from `Sender` up.
struct TStep {
  std::uint32_t Sender;
  int AtMs;
  int Datagrams;
  int Answered;         // how many of them are answered
  int Spread = 1;       // distinct addresses
  int Remembered = -1;  // senders in the table afterwards; -1: not checked
};

struct TLimiterCase {
  std::string Name;
  TDiscoveryLimits Limits;
  std::vector<TStep> Steps;
};

void PrintTo(const TLimiterCase& c, std::ostream* os)
{
  *os << c.Name;
}

const TDiscoveryLimits Defaults{};
// The overall bound out of the way, to look at one sender or at the table alone.
const TDiscoveryLimits ManyInAll{5s, 11, 10000, 10000};
const TDiscoveryLimits FourSenders{5s, 11, 10000, 4};

class DiscoveryLimiterCases : public ::testing::TestWithParam<TLimiterCase> {};

TEST_P(DiscoveryLimiterCases, AnswerWhatTheLimitsAllow)
{
  const TLimiterCase& c = GetParam();
  TDiscoveryLimiter limiter(c.Limits);
  for (std::size_t i = 0; i < c.Steps.size(); ++i) {
    const TStep& step = c.Steps[i];
    SCOPED_TRACE("step " + std::to_string(i + 1) + " at " + std::to_string(step.AtMs) + " ms");
    int answered = 0;
    for (int n = 0; n < step.Datagrams; ++n)
      answered += limiter.Answer(step.Sender + static_cast<std::uint32_t>(n % step.Spread), At(step.AtMs));
    EXPECT_EQ(answered, step.Answered);
    if (step.Remembered >= 0) {
      EXPECT_EQ(limiter.Senders(), static_cast<std::size_t>(step.Remembered));
    }
    EXPECT_LE(limiter.Senders(), c.Limits.MaxSenders);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, DiscoveryLimiterCases,
    ::testing::Values(
        TLimiterCase{"OneSearchIsAnsweredInFull", Defaults, {{Ann, 0, 11, 11, 1, 1}}},
        TLimiterCase{
            "BurstBeyondASearchIsDropped", Defaults, {{Ann, 0, 11, 11}, {Ann, 10, 1000, 0}, {Ann, 4999, 1, 0}}},
        TLimiterCase{"BurstIsAnsweredAgainOnceTheWindowHasPassed",
                     Defaults,
                     {{Ann, 0, 11, 11}, {Ann, 5000, 20, 11}, {Ann, 9999, 1, 0}, {Ann, 10000, 1, 1}}},
        // The window slides: answers leave it one by one, as old as they are.
        TLimiterCase{"AnswersLeaveTheWindowOneByOne",
                     Defaults,
                     {{Ann, 0, 6, 6},
                      {Ann, 3000, 10, 5},
                      {Ann, 4999, 3, 0},
                      {Ann, 5000, 10, 6},
                      {Ann, 7999, 1, 0},
                      {Ann, 8000, 10, 5}}},
        // Probes refused in between do not push the next answer further off.
        TLimiterCase{"RefusedProbesCountForNothing",
                     Defaults,
                     {{Ann, 0, 11, 11}, {Ann, 1000, 500, 0}, {Ann, 4000, 500, 0}, {Ann, 5000, 11, 11}}},
        TLimiterCase{"EachSenderHasABurstOfItsOwn",
                     Defaults,
                     {{Ann, 0, 1000, 11},
                      {Bob, 0, 11, 11},
                      {Cyril, 100, 12, 11, 1, 3},
                      {Ann, 200, 1, 0},
                      {Dana, 300, 1, 1, 1, 4}}},
        TLimiterCase{"OverallBoundHoldsAcrossSenders",
                     Defaults,
                     {{Ann, 0, 11, 11},
                      {Bob, 0, 11, 11},
                      {Cyril, 0, 11, 11},
                      {Dana, 0, 11, 11},
                      {Eva, 0, 1, 0},
                      {Eva, 4999, 100, 0},
                      {Eva, 5000, 1, 1, 1, 1}}},
        TLimiterCase{"OverallBoundSlidesToo",
                     Defaults,
                     {{Ann, 0, 11, 11},
                      {Bob, 1000, 11, 11},
                      {Cyril, 2000, 11, 11},
                      {Dana, 3000, 11, 11},
                      {Eva, 3000, 5, 0},
                      {Eva, 5000, 20, 11},
                      {Ann, 5500, 20, 0},
                      {Ann, 6000, 20, 11}}},
        // Addresses spoofed by the thousand: the bound holds and the table stays small.
        TLimiterCase{"FloodFromManyAddressesIsBounded",
                     Defaults,
                     {{Spoofed, 0, 100000, 44, 100000, 44},
                      {Spoofed, 2500, 100000, 0, 100000, 44},
                      {Spoofed + 200000, 5000, 100000, 44, 100000, 44}}},
        TLimiterCase{"FullTableRefusesNewcomers",
                     FourSenders,
                     {{Ann, 0, 12, 8, 6, 4}, {Eva, 4999, 1, 0, 1, 4}, {Ann, 4999, 11, 9, 1, 4}}},
        // Entries expire with their newest answer, and the room goes to whoever comes next.
        TLimiterCase{"ExpiredSendersMakeRoom",
                     FourSenders,
                     {{Ann, 0, 4, 4, 4, 4},
                      {Ann, 3000, 1, 1},
                      {Eva, 5000, 3, 3, 3, 4},
                      {Spoofed, 7999, 1, 0, 1, 4},
                      {Spoofed, 8000, 3, 1, 3, 4}}},
        TLimiterCase{"NoBurstAllowedMeansNoAnswer", TDiscoveryLimits{5s, 0, 44, 64}, {{Ann, 0, 5, 0, 1, 0}}},
        TLimiterCase{"NoAnswersInAllMeansNoAnswer", TDiscoveryLimits{5s, 11, 0, 64}, {{Ann, 0, 5, 0, 1, 0}}},
        TLimiterCase{"ManySendersEachGetTheirBurst", ManyInAll, {{Spoofed, 0, 5000, 5000, 500, 500}}}),
    [](const auto& info) { return info.param.Name; });

// A plain model of the rules, which remembers every answer: a datagram is answered when its
// sender had fewer than PerSender answers within the window, all senders fewer than InAll, and
// the sender is remembered or fewer than MaxSenders are. Random traffic from a few dozen
// addresses, bursts and pauses mixed, must be answered exactly as the model answers it.
class TModel {
public:
  explicit TModel(TDiscoveryLimits limits) : Limits(limits) {}

  bool Answer(std::uint32_t sender, TTime now)
  {
    const auto inWindow = [&](TTime t) { return t + Limits.Window > now; };
    for (auto it = Times.begin(); it != Times.end();) {
      auto& times = it->second;
      times.erase(std::remove_if(times.begin(), times.end(), [&](TTime t) { return !inWindow(t); }), times.end());
      it = times.empty() ? Times.erase(it) : std::next(it);
    }
    std::size_t all = 0;
    for (const auto& [address, times] : Times)
      all += times.size();
    const auto found = Times.find(sender);
    const std::size_t mine = found == Times.end() ? 0 : found->second.size();
    if (all >= Limits.InAll || mine >= Limits.PerSender || (found == Times.end() && Times.size() >= Limits.MaxSenders))
      return false;
    Times[sender].push_back(now);
    return true;
  }

  std::size_t Senders() const { return Times.size(); }

private:
  TDiscoveryLimits Limits;
  std::map<std::uint32_t, std::vector<TTime>> Times;
};

struct TRandomCase {
  std::string Name;
  TDiscoveryLimits Limits;
  int Addresses;
};

void PrintTo(const TRandomCase& c, std::ostream* os)
{
  *os << c.Name;
}

class DiscoveryLimiterAgainstModel : public ::testing::TestWithParam<TRandomCase> {};

TEST_P(DiscoveryLimiterAgainstModel, AnswersAsTheModelDoes)
{
  const TRandomCase& c = GetParam();
  TDiscoveryLimiter limiter(c.Limits);
  TModel model(c.Limits);
  std::mt19937 random(20240601);
  std::uniform_int_distribution<int> address(0, c.Addresses - 1);
  std::uniform_int_distribution<int> pause(0, 99);
  int ms = 0;
  int answered = 0;
  for (int n = 0; n < 20000; ++n) {
    // Mostly bursts at one time and short steps, now and then a pause of a good part of the window.
    const int roll = pause(random);
    ms += roll < 60 ? 0 : roll < 98 ? 7 : 1500;
    const std::uint32_t sender = Spoofed + static_cast<std::uint32_t>(address(random));
    const bool expected = model.Answer(sender, At(ms));
    ASSERT_EQ(limiter.Answer(sender, At(ms)), expected)
        << "datagram " << n << " from " << (sender - Spoofed) << " at " << ms << " ms";
    ASSERT_EQ(limiter.Senders(), model.Senders()) << "datagram " << n;
    answered += expected;
  }
  // The traffic reached the limits and also got answers, or the comparison proved little.
  EXPECT_GT(answered, 100);
  EXPECT_LT(answered, 20000 / 2);
}

INSTANTIATE_TEST_SUITE_P(Traffic, DiscoveryLimiterAgainstModel,
                         ::testing::Values(TRandomCase{"DefaultsFewAddresses", Defaults, 3},
                                           TRandomCase{"DefaultsManyAddresses", Defaults, 40},
                                           TRandomCase{"SmallTable", TDiscoveryLimits{5s, 11, 44, 5}, 40},
                                           TRandomCase{"ShortWindow", TDiscoveryLimits{1s, 3, 10, 8}, 12}),
                         [](const auto& info) { return info.param.Name; });

}  // namespace
