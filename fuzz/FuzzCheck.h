#pragma once
// What a fuzz target does when a property fails: say which, then abort, so that libFuzzer keeps the
// input as a crash and the replay program fails on it.
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace Fuzz {

inline void Require(bool holds, std::string_view what)
{
  if (holds)
    return;
  std::fprintf(stderr, "property failed: %.*s\n", static_cast<int>(what.size()), what.data());
  std::abort();
}

}  // namespace Fuzz
