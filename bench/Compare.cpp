/*
 * Compares the fanout of our chat server, the first peer, with other servers. For each round, peer
 * and room size, TSampler starts a fresh server process in a scratch folder, joins a fleet, takes
 * one flat-out run, then climbs a ladder of paced runs until a step fails, and refines the result
 * by halving. Timed wraps every run in CPU readings of the server and of this process, turning
 * counters into rates and CPU per line. The samples of all rounds are reduced to median, low and
 * high and printed as one table per room size, each followed by a matched-rate test at the best
 * peer's flat-out rate. A legend and an optional idle-connection test follow, and the exit code is
 * 1 when anything threw.
 */
#include "Compare.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <map>
#include <stdexcept>
#include <sys/resource.h>
#include <thread>

#include "ClientFleet.h"
#include "IdleHold.h"
#include "Peers.h"
#include "ServerProcess.h"

namespace Bench {
namespace {

using namespace std::chrono_literals;

// NaN marks a figure that was not measured; Spread drops it, and Cell prints "-" when nothing
// remains.
constexpr double Missing = std::numeric_limits<double>::quiet_NaN();
// A paced sender that falls this far behind its schedule means the server did not take the rate.
constexpr double ScheduleShare = 0.9;
constexpr int FlatOutWindow = 8;
// Paced runs must not be held back by the window: the server has to keep up by itself.
constexpr int PacedWindow = 1 << 20;
// Bounds the ladder of a server that never fails (20 000 * 1.5^15 is about 9 million lines/s).
constexpr int MaxLadderSteps = 16;

// User plus system CPU seconds of this process, which runs the clients.
double SelfCpuSeconds()
{
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
  };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

double Now()
{
  // Seconds on the steady clock; only differences are used.
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// One measured run on a joined fleet.
struct TRun {
  TFanoutResult Result;
  double Rate = 0;             // delivered lines/s
  double UsPerLine = 0;        // server CPU per delivered line
  double KernelUsPerLine = 0;  // the kernel's part of it
  double Generator = 0;        // the clients' process, share of one core
  // Checks only drops and losses; Step checks p99 separately.
  bool Clean() const { return Result.Dropped == 0 && Result.Missing == 0; }
};

// CPU per line divides server CPU by delivered lines, so 1.5 s over 300 000 lines gives 5 us/line.
// Rate divides by Result.Seconds, from the first write to the last read, not by the wall time.
TRun Timed(const TServerProcess& server, const std::function<TFanoutResult()>& measure)
{
  TRun run;
  const TProcessUsage before = server.Usage();
  const double selfBefore = SelfCpuSeconds();
  const double start = Now();
  run.Result = measure();
  // The wall time is at least 1 ms, so Generator never divides by zero.
  const double wall = std::max(1e-3, Now() - start);
  const TProcessUsage after = server.Usage();
  const double serverCpu = after.CpuSeconds - before.CpuSeconds;
  const double serverKernel = after.SystemSeconds - before.SystemSeconds;
  // This share of one core is compared against GeneratorLimit; 0.8 s of CPU in 1 s of wall time
  // gives 0.8.
  run.Generator = (SelfCpuSeconds() - selfBefore) / wall;
  const auto delivered = static_cast<double>(run.Result.Delivered);
  run.Rate = run.Result.Seconds > 0 ? delivered / run.Result.Seconds : 0;
  run.UsPerLine = delivered > 0 ? 1e6 * serverCpu / delivered : Missing;
  run.KernelUsPerLine = delivered > 0 ? 1e6 * serverKernel / delivered : Missing;
  return run;
}

// One server, one room size, one round.
struct TSample {
  double JoinSeconds = Missing;
  double CleanRate = Missing;  // best paced step with p99 under the limit and nothing lost
  double CleanP99 = Missing;
  double CleanUsPerLine = Missing;
  double MaxRate = Missing;  // flat out
  double P50 = Missing, P99 = Missing, MaxMs = Missing;
  double Lost = Missing, Duplicates = Missing;
  double UsPerLine = Missing;
  double KernelUsPerLine = Missing;
  double KbPerClient = Missing;
  double Generator = 0;         // highest share seen
  bool GeneratorBound = false;  // some run was discarded for it
};

// Builds one TSample for one peer and room size; Take and PacedAt each start a server of their
// own.
class TSampler {
public:
  TSampler(const TCompareOptions& options, const TPeer& peer, int clients)
      : Options(options),
        Peer(peer),
        Clients(clients)
  {}

  TSample Take()
  {
    InJoinedRoom([&](const TServerProcess& server, TClientFleet& fleet, long rssBefore) {
      Sample.JoinSeconds = fleet.JoinTime();
      // RSS growth from just after the server starts to the joined fleet, spread over the clients.
      Sample.KbPerClient = static_cast<double>(server.Usage().RssKb - rssBefore) / Clients;
      // Flat out first: the ladder's last step may overload a server until it drops clients, which
      // would leave no fleet to measure with.
      FlatOut(server, fleet);
      // The ladder runs only when flat out dropped nobody.
      if (fleet.Dropped() == 0)
        Ladder(server, fleet);
    });
    return Sample;
  }

  // One paced run at `target` delivered lines/s in a fresh room, after one unmeasured run at the
  // same rate: the ladder's steps all run in a room that has carried load, and a fresh room's first
  // second measures its sockets and heap growing as well. Missing when the clients' process was
  // the limit.
  TRun PacedAt(double target)
  {
    TRun run;
    InJoinedRoom([&](const TServerProcess& server, TClientFleet& fleet, long) {
      Paced(server, fleet, target);
      fleet.Settle();
      run = Paced(server, fleet, target);
      ReportPaced(target, run, "");
    });
    if (run.Generator > Options.GeneratorLimit)
      run.Rate = run.UsPerLine = run.KernelUsPerLine = run.Result.P99Ms = Missing;
    return run;
  }

private:
  // The scratch folder, server and fleet are locals, so they live only while the body runs. A
  // failed join throws, and the caller catches it.
  void InJoinedRoom(const std::function<void(const TServerProcess&, TClientFleet&, long rssBefore)>& body)
  {
    TScratchFolder folder;
    const std::uint16_t port = FreePort();
    TServerProcess server(Peer.Command(folder.Path(), port), port);
    std::this_thread::sleep_for(200ms);
    const long rssBefore = server.Usage().RssKb;
    const auto dialect = Peer.MakeDialect();
    TLoad load;
    load.Clients = Clients;
    load.Senders = Options.Senders;
    load.LineSize = Options.LineSize;
    TClientFleet fleet(port, load, *dialect);
    if (!fleet.Join())
      throw std::runtime_error("the clients did not all join in time");
    body(server, fleet, rssBefore);
  }

  // The senders together offer `target` delivered lines/s for one step.
  TRun Paced(const TServerProcess& server, TClientFleet& fleet, double target) const
  {
    // target counts delivered lines, so it is divided by the copies per message and by the
    // senders. For example, 100 000 lines/s, 99 recipients and 2 senders give about 505 messages/s
    // per sender.
    const double perSender = target / static_cast<double>(fleet.Recipients()) / Options.Senders;
    return Timed(server, [&] { return fleet.Measure(perSender, Options.Step, PacedWindow); });
  }

  void ReportPaced(double target, const TRun& run, const char* suffix) const
  {
    std::fprintf(
        stderr,
        "  %-12s %5d clients: %9.0f lines/s offered, %9.0f delivered, p99 %7.2f ms, lost %llu, cpu %.2f us/line%s\n",
        Peer.Name.c_str(), Clients, target, run.Rate, run.Result.P99Ms,
        static_cast<unsigned long long>(run.Result.Missing), run.UsPerLine, suffix);
  }

  // A paced step at `target` delivered lines/s: true when it passed.
  bool Step(const TServerProcess& server, TClientFleet& fleet, double target, bool& stop)
  {
    const TRun run = Paced(server, fleet, target);
    Sample.Generator = std::max(Sample.Generator, run.Generator);
    // Lets leftover copies of this step go by before the next step is measured.
    fleet.Settle();
    if (run.Generator > Options.GeneratorLimit) {
      Sample.GeneratorBound = true;
      stop = true;
      return false;
    }
    // Messages all senders should write in one step. At 100 000 lines/s, 99 recipients and a 0.8 s
    // step this is about 808, and the step fails when fewer than about 727 were sent.
    const double offered =
        target / static_cast<double>(fleet.Recipients()) * std::chrono::duration<double>(Options.Step).count();
    const bool passed = run.Clean() && run.Result.P99Ms < Options.P99LimitMs &&
                        static_cast<double>(run.Result.Sent) >= ScheduleShare * offered;
    ReportPaced(target, run, passed ? "" : "  (fails)");
    // After any drop the ladder stops, because later steps would run on a fleet that has lost
    // clients.
    stop = fleet.Dropped() != 0;
    // The negated comparison is also true while CleanRate is still NaN, so the first step that
    // passes records itself.
    if (passed && !(run.Rate <= Sample.CleanRate)) {
      Sample.CleanRate = run.Rate;
      Sample.CleanP99 = run.Result.P99Ms;
      Sample.CleanUsPerLine = run.UsPerLine;
    }
    return passed;
  }

  void Ladder(const TServerProcess& server, TClientFleet& fleet)
  {
    // Each step multiplies the target by LadderFactor until a step fails, a stop is raised or
    // MaxLadderSteps is reached. Starting at 20 000 with factor 1.5, the steps are 20 000, 30 000,
    // 45 000; if 45 000 fails, the refinements try 37 500, then 33 750 or 41 250.
    double passed = 0;
    double failed = 0;
    bool stop = false;
    int steps = 0;
    for (double target = Options.LadderStart; !stop && steps < MaxLadderSteps;
         target *= Options.LadderFactor, ++steps) {
      if (!Step(server, fleet, target, stop)) {
        failed = target;
        break;
      }
      passed = target;
    }
    // Halving runs only when there is both a passed and a failed target.
    for (int i = 0; i < Options.Refinements && !stop && failed > 0 && passed > 0; ++i) {
      const double middle = (passed + failed) / 2;
      (Step(server, fleet, middle, stop) ? passed : failed) = middle;
    }
  }

  void FlatOut(const TServerProcess& server, TClientFleet& fleet)
  {
    // Rate 0 with window 8: each sender writes as fast as its echoes allow, for one step.
    const TRun run = Timed(server, [&] { return fleet.Measure(0, Options.Step, FlatOutWindow); });
    Sample.Generator = std::max(Sample.Generator, run.Generator);
    std::fprintf(stderr,
                 "  %-12s %5d clients: flat out %9.0f lines/s, p99 %7.2f ms, cpu %.2f us/line, clients' cpu %.0f%%\n",
                 Peer.Name.c_str(), Clients, run.Rate, run.Result.P99Ms, run.UsPerLine, 100 * run.Generator);
    // The figures are kept only when the clients' process was not the limit.
    if (run.Generator > Options.GeneratorLimit) {
      Sample.GeneratorBound = true;
      return;
    }
    const TFanoutResult& r = run.Result;
    Sample.MaxRate = run.Rate;
    Sample.P50 = r.P50Ms;
    Sample.P99 = r.P99Ms;
    Sample.MaxMs = r.MaxMs;
    Sample.Lost = static_cast<double>(r.Missing);
    Sample.Duplicates = static_cast<double>(r.Duplicates);
    Sample.UsPerLine = run.UsPerLine;
    Sample.KernelUsPerLine = run.KernelUsPerLine;
  }

  const TCompareOptions& Options;
  const TPeer& Peer;
  int Clients;
  TSample Sample;
};

// ---- idle connections

struct TIdleSample {
  TIdleResult Idle;
  bool Served = false;  // a fresh client joined while they were held
  double KbPerConnection = Missing;
};

// Starts a fresh server, holds options.IdleConnections idle connections for IdleHold and reads
// RSS, then checks whether a two-client fleet still joins.
TIdleSample HoldIdle(const TCompareOptions& options, const TPeer& peer)
{
  TScratchFolder folder;
  const std::uint16_t port = FreePort();
  TServerProcess server(peer.Command(folder.Path(), port), port);
  std::this_thread::sleep_for(200ms);
  const long rssBefore = server.Usage().RssKb;
  TIdleHold hold(port, options.IdleConnections);
  TIdleSample sample;
  sample.Idle = hold.Hold(options.IdleHold);
  const long rssHeld = server.Usage().RssKb;
  const auto dialect = peer.MakeDialect();
  TLoad load;
  load.Clients = 2;
  TClientFleet fleet(port, load, *dialect);
  sample.Served = fleet.Join();
  // The memory per connection is computed only when some connection was held.
  if (sample.Idle.Held > 0)
    sample.KbPerConnection = static_cast<double>(rssHeld - rssBefore) / sample.Idle.Held;
  return sample;
}

// ---- figures over the rounds

struct TSpread {
  double Median = Missing, Low = Missing, High = Missing;
  int Count = 0;
};

// Takes the values by copy and removes NaN first. For example, {3, 1, NaN, 2, 4} sorts to 1, 2, 3,
// 4, which gives median 2.5, low 1 and high 4.
TSpread Spread(std::vector<double> values)
{
  std::erase_if(values, [](double v) { return std::isnan(v); });
  TSpread spread;
  spread.Count = static_cast<int>(values.size());
  if (values.empty())
    return spread;
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  spread.Median = n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
  spread.Low = values.front();
  spread.High = values.back();
  return spread;
}

// A figure as "median (low-high)", scaled and with `digits` decimals.
std::string Cell(const TSpread& s, double scale, int digits)
{
  if (s.Count == 0)
    return "-";
  char text[64];
  // For example, median 2.5, low 1 and high 4 with 1 digit print "2.5 (1.0-4.0)"; equal low and
  // high print the median alone.
  if (s.Count == 1 || s.Low == s.High)
    std::snprintf(text, sizeof text, "%.*f", digits, s.Median * scale);
  else
    std::snprintf(text, sizeof text, "%.*f (%.*f-%.*f)", digits, s.Median * scale, digits, s.Low * scale, digits,
                  s.High * scale);
  return text;
}

// Field points into TSample; Scale converts units, so 1e-3 turns lines/s into klines/s.
struct TColumn {
  const char* Title;
  double TSample::*Field;
  double Scale;
  int Digits;
  bool HigherIsBetter;
};

constexpr TColumn Columns[] = {
    {"join s", &TSample::JoinSeconds, 1, 2, false},
    {"clean klines/s", &TSample::CleanRate, 1e-3, 0, true},
    {"clean p99 ms", &TSample::CleanP99, 1, 1, false},
    {"clean us/line", &TSample::CleanUsPerLine, 1, 2, false},
    {"max klines/s", &TSample::MaxRate, 1e-3, 0, true},
    {"p50 ms", &TSample::P50, 1, 2, false},
    {"p99 ms", &TSample::P99, 1, 2, false},
    {"max ms", &TSample::MaxMs, 1, 1, false},
    {"lost", &TSample::Lost, 1, 0, false},
    {"dups", &TSample::Duplicates, 1, 0, false},
    {"cpu us/line", &TSample::UsPerLine, 1, 2, false},
    {"kernel us/line", &TSample::KernelUsPerLine, 1, 2, false},
    {"KB/client", &TSample::KbPerClient, 1, 1, false},
};

using TSamples = std::map<std::string, std::vector<TSample>>;  // by peer name, one per round

// Collects one field over the rounds of one peer.
TSpread Column(const std::vector<TSample>& samples, double TSample::*field)
{
  std::vector<double> values;
  for (const auto& sample : samples)
    values.push_back(sample.*field);
  return Spread(values);
}

// Prints one row per column and one cell per peer, then the clients' CPU row with the count of
// discarded runs, then ratio lines of our median over each peer's.
void PrintSize(int clients, const std::vector<TPeer>& peers, const TSamples& samples)
{
  std::printf("\n%d clients in one room\n", clients);
  std::printf("%-16s", "");
  for (const auto& peer : peers)
    std::printf(" | %-22s", peer.Name.c_str());
  std::printf("\n");
  for (const TColumn& column : Columns) {
    std::printf("%-16s", column.Title);
    for (const auto& peer : peers)
      std::printf(" | %-22s", Cell(Column(samples.at(peer.Name), column.Field), column.Scale, column.Digits).c_str());
    std::printf("\n");
  }
  std::printf("%-16s", "clients' cpu %");
  for (const auto& peer : peers) {
    const auto spread = Column(samples.at(peer.Name), &TSample::Generator);
    int bound = 0;
    for (const auto& sample : samples.at(peer.Name))
      bound += sample.GeneratorBound ? 1 : 0;
    std::string text = Cell(spread, 100, 0);
    if (bound > 0)
      text += " [" + std::to_string(bound) + " discarded]";
    std::printf(" | %-22s", text.c_str());
  }
  std::printf("\n");
  // Ours against each peer, medians of the rounds.
  const auto& ours = samples.at(peers.front().Name);
  // Starts at 1 because index 0 is ours.
  for (std::size_t p = 1; p < peers.size(); ++p) {
    std::printf("ours/%-11s", peers[p].Name.c_str());
    bool first = true;
    for (const TColumn& column : Columns) {
      // Lost and dups get no ratio.
      if (column.Field == &TSample::Lost || column.Field == &TSample::Duplicates)
        continue;
      const double a = Column(ours, column.Field).Median;
      const double b = Column(samples.at(peers[p].Name), column.Field).Median;
      // A peer median of 0 prints NaN instead of dividing.
      std::printf("%s%s %.2f", first ? " " : ", ", column.Title, b != 0 ? a / b : Missing);
      first = false;
    }
    std::printf("\n");
  }
}

// The best peer's flat-out rate, offered paced to it and to ours in fresh rooms, alternately:
// whether ours carries as many lines/s with a p99 no worse, on the same work for both. (Flat out,
// each server runs at its own rate, and p99 grows with the lines a faster server has in flight.)
int RunMatchedRate(const TCompareOptions& options, int clients, const std::vector<TPeer>& peers,
                   const TSamples& samples)
{
  const TPeer* best = nullptr;
  double rate = 0;
  // Picks the peer with the highest median flat-out rate, leaving ours out. NaN medians never
  // compare greater, so a peer with no measured rate is never picked.
  for (std::size_t p = 1; p < peers.size(); ++p) {
    const double median = Column(samples.at(peers[p].Name), &TSample::MaxRate).Median;
    if (median > rate) {
      rate = median;
      best = &peers[p];
    }
  }
  // With no such peer, nothing is printed and no failure is counted.
  if (best == nullptr)
    return 0;
  const std::vector<const TPeer*> pair{&peers.front(), best};
  std::map<const TPeer*, std::vector<TRun>> runs;
  int failures = 0;
  for (int round = 1; round <= options.Rounds; ++round)
    for (const TPeer* peer : pair) {
      std::fprintf(stderr, "matched rate, round %d: %s, %d clients\n", round, peer->Name.c_str(), clients);
      try {
        // PacedAt starts a fresh server; when it throws, the run is counted as a failure and left
        // out of the table.
        runs[peer].push_back(TSampler(options, *peer, clients).PacedAt(rate));
      } catch (const std::exception& e) {
        std::fprintf(stderr, "  %s: %s\n", peer->Name.c_str(), e.what());
        ++failures;
      }
    }
  const auto spread = [&](const TPeer* peer, const std::function<double(const TRun&)>& field) {
    std::vector<double> values;
    for (const TRun& run : runs[peer])
      values.push_back(field(run));
    return Spread(values);
  };
  std::printf("\nat %s's flat-out rate, %.0fk lines/s, paced, %d clients\n", best->Name.c_str(), rate / 1000, clients);
  std::printf("%-16s", "");
  for (const TPeer* peer : pair)
    std::printf(" | %-22s", peer->Name.c_str());
  std::printf("\n");
  const auto row = [&](const char* title, const std::function<double(const TRun&)>& field, double scale, int digits) {
    std::printf("%-16s", title);
    for (const TPeer* peer : pair)
      std::printf(" | %-22s", Cell(spread(peer, field), scale, digits).c_str());
    std::printf("\n");
  };
  row(
      "klines/s", [](const TRun& r) { return r.Rate; }, 1e-3, 0);
  row(
      "p99 ms", [](const TRun& r) { return r.Result.P99Ms; }, 1, 2);
  row(
      "lost", [](const TRun& r) { return static_cast<double>(r.Result.Missing); }, 1, 0);
  row(
      "cpu us/line", [](const TRun& r) { return r.UsPerLine; }, 1, 2);
  row(
      "kernel us/line", [](const TRun& r) { return r.KernelUsPerLine; }, 1, 2);
  // A run in which the clients' process was the limit has no figures; say how many.
  std::printf("%-16s", "discarded");
  for (const TPeer* peer : pair)
    std::printf(" | %-22zu", static_cast<std::size_t>(
                                 std::ranges::count_if(runs[peer], [](const TRun& r) { return std::isnan(r.Rate); })));
  std::printf("\n");
  const auto p99 = [](const TRun& r) { return r.Result.P99Ms; };
  const double ours = spread(pair[0], p99).Median;
  const double theirs = spread(pair[1], p99).Median;
  // A peer p99 of 0 prints NaN instead of dividing.
  std::printf("ours/%-11s p99 ms %.2f\n", best->Name.c_str(), theirs != 0 ? ours / theirs : Missing);
  return failures;
}

void PrintLegend(const TCompareOptions& o)
{
  std::printf(
      "\nEach cell: median over the rounds (lowest-highest). %d senders; a delivered message line is %zu\n"
      "bytes on every server. clean: the highest paced rate (delivered lines/s) with p99 under %.0f ms and\n"
      "nothing lost or dropped, its p99 and the server's cpu per line there. max, p50/p99/max ms, lost,\n"
      "dups, cpu us/line: the flat-out run (each sender at most %d messages ahead of their delivery).\n"
      "dups: lines a client read twice (our server re-sends a line not yet acknowledged). cpu: server\n"
      "user+sys per delivered line; kernel: its sys part. KB/client: (RSS with N clients - RSS with\n"
      "none)/N. clients' cpu: the load generator's share of one core; a run above %.0f%% is discarded.\n"
      "ours/peer: ratios of the medians (below 1 is better for ours except for klines/s). \"at <peer>'s\n"
      "flat-out rate\": that rate offered paced to ours and to that peer, each in a fresh room, once\n"
      "per round.\n",
      o.Senders, o.LineSize, o.P99LimitMs, FlatOutWindow, 100 * o.GeneratorLimit);
}

}  // namespace

TCompareOptions QuickCompareOptions()
{
  // One round, shorter steps, factor 2, one refinement and a 1 s idle hold; every other option
  // keeps its default.
  TCompareOptions options;
  options.Rounds = 1;
  options.Step = 800ms;
  options.LadderFactor = 2;
  options.Refinements = 1;
  options.IdleHold = 1000ms;
  return options;
}

int RunComparison(const TCompareOptions& options)
{
  auto peers = Peers(options.Ours);
  // Keeps only the peer named by Only; when none matches, the list is empty and the run stops with
  // an error.
  if (!options.Only.empty())
    std::erase_if(peers, [&](const TPeer& peer) { return peer.Name != options.Only; });
  if (peers.empty())
    throw std::runtime_error("no server named " + options.Only);
  std::printf("fanout --compare: %zu servers, %d round(s), rooms of", peers.size(), options.Rounds);
  for (const int size : options.Sizes)
    std::printf(" %d", size);
  std::printf(" clients, on loopback in a private network namespace\n");
  std::fflush(stdout);
  std::map<int, TSamples> bySize;
  int failures = 0;
  // Rounds are the outer loop, so the rounds of one peer are spread among the runs of the others.
  for (int round = 1; round <= options.Rounds; ++round)
    for (const TPeer& peer : peers)
      for (const int clients : options.Sizes) {
        std::fprintf(stderr, "round %d: %s, %d clients\n", round, peer.Name.c_str(), clients);
        // A round that throws still pushes this default sample, so samples.at in PrintSize finds
        // every peer even when all of its rounds failed.
        TSample sample;
        try {
          sample = TSampler(options, peer, clients).Take();
        } catch (const std::exception& e) {
          std::fprintf(stderr, "  %s: %s\n", peer.Name.c_str(), e.what());
          ++failures;
        }
        bySize[clients][peer.Name].push_back(sample);
      }
  for (const int clients : options.Sizes) {
    PrintSize(clients, peers, bySize[clients]);
    std::fflush(stdout);
    // The matched-rate runs for a room size follow its table and add their failures.
    failures += RunMatchedRate(options, clients, peers, bySize[clients]);
  }
  PrintLegend(options);
  if (options.IdleConnections > 0) {
    std::printf("\n%d idle connections held %.1f s:\n", options.IdleConnections,
                std::chrono::duration<double>(options.IdleHold).count());
    for (const TPeer& peer : peers) {
      try {
        const TIdleSample idle = HoldIdle(options, peer);
        std::printf("  %-12s opened %5d, held %5d, a new client %s, %.1f KB per connection\n", peer.Name.c_str(),
                    idle.Idle.Opened, idle.Idle.Held, idle.Served ? "joined" : "did NOT join", idle.KbPerConnection);
      } catch (const std::exception& e) {
        std::printf("  %-12s failed: %s\n", peer.Name.c_str(), e.what());
        ++failures;
      }
      std::fflush(stdout);
    }
  }
  // The exit code is 1 when any sample, matched run or idle test threw.
  return failures == 0 ? 0 : 1;
}

}  // namespace Bench
