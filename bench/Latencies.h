#pragma once
// Latency samples of one run and their percentiles.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace Bench {

class TLatencies {
public:
  TLatencies();
  // Nanoseconds; values past about 4.3 s are kept as 4.3 s.
  void Add(std::uint64_t nanoseconds);
  std::size_t Count() const { return Samples.size(); }
  void Clear() { Samples.clear(); }
  // p in [0, 1]; NaN when there are no samples.
  double PercentileMs(double p);

private:
  std::vector<std::uint32_t> Samples;
};

}  // namespace Bench
