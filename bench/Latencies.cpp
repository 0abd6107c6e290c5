#include "Latencies.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Bench {
namespace {

// A run is bounded in time, so this is never reached in practice; it only caps memory (128 MB).
constexpr std::size_t MaxSamples = 32u * 1024 * 1024;
constexpr std::size_t ReservedSamples = 1024 * 1024;

}  // namespace

TLatencies::TLatencies()
{
  Samples.reserve(ReservedSamples);
}

void TLatencies::Add(std::uint64_t nanoseconds)
{
  if (Samples.size() >= MaxSamples)
    return;
  constexpr std::uint64_t top = std::numeric_limits<std::uint32_t>::max();
  Samples.push_back(static_cast<std::uint32_t>(std::min(nanoseconds, top)));
}

double TLatencies::PercentileMs(double p)
{
  if (Samples.empty())
    return std::nan("");
  const auto last = static_cast<double>(Samples.size() - 1);
  const auto rank = static_cast<std::size_t>(std::lround(std::clamp(p, 0.0, 1.0) * last));
  std::nth_element(Samples.begin(), Samples.begin() + static_cast<std::ptrdiff_t>(rank), Samples.end());
  return static_cast<double>(Samples[rank]) / 1e6;
}

}  // namespace Bench
