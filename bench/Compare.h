#pragma once
// Our server side by side with the IRC servers: the same clients, room and load for each, servers
// run in turn (ours, ngircd, inspircd, ours, ...) for several rounds, medians printed at the end.
#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

namespace Bench {

struct TCompareOptions {
  std::vector<int> Sizes{100, 1000};
  int Senders = 4;
  int Rounds = 3;
  // One paced step of the rate ladder, and the flat-out run.
  std::chrono::milliseconds Step{1500};
  // The ladder of delivered lines/s: starts here, grows by the factor until a step fails, then
  // halves the last gap this many times.
  double LadderStart = 20'000;
  double LadderFactor = 1.5;
  int Refinements = 2;
  std::size_t LineSize = 200;
  int IdleConnections = 10'000;
  std::chrono::milliseconds IdleHold{3000};
  std::string Ours = "auto";
  std::string Only;  // when set, only the server of this name
  double P99LimitMs = 50;
  // The clients' process may use this share of one core in a run; above it the run is discarded.
  double GeneratorLimit = 0.95;
};

TCompareOptions QuickCompareOptions();

// Prints the table to stdout, progress to stderr. Returns 0 when every server ran every round.
int RunComparison(const TCompareOptions& options);

}  // namespace Bench
