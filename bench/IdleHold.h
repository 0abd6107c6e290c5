#pragma once
// Many idle TCP connections to one server: how many it takes and keeps, and whether it still
// serves a fresh client meanwhile.
#include <chrono>
#include <cstdint>
#include <vector>

namespace Bench {

struct TIdleResult {
  int Opened = 0;  // connections made
  int Held = 0;    // still open at the end of the hold
};

// Opens `count` connections that say nothing, keeps them `hold` long, then counts the ones the
// server has not closed. The connections stay open until `Release`.
class TIdleHold {
public:
  TIdleHold(std::uint16_t port, int count);
  ~TIdleHold();
  TIdleHold(const TIdleHold&) = delete;
  TIdleHold& operator=(const TIdleHold&) = delete;

  TIdleResult Hold(std::chrono::milliseconds hold);
  void Release();

private:
  std::uint16_t Port;
  int Count;
  int Epoll = -1;
  int Opened = 0;
  int Closed = 0;
  std::vector<int> Fds;
};

}  // namespace Bench
