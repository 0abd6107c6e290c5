#pragma once
// Where a session finds servers and how it paces itself: ports, broadcast address and timings.
#include <chrono>
#include <cstdint>
#include <string>

namespace KlientU {

using namespace std::chrono_literals;

struct TSessionConfig {
  std::uint16_t TcpPort = 2000;        // the chat port SearchAndConnect and the successor use
  std::uint16_t ServerUdpPort = 2001;  // where servers listen for probes and answer from
  std::uint16_t ClientUdpPort = 2002;  // where a search listens
  std::string BroadcastAddress = "255.255.255.255";
  // Address the chat connection leaves from; empty lets the system choose. A host with several
  // addresses (and a test that plays several hosts on loopback) names one.
  std::string SourceAddress;

  std::chrono::milliseconds PollInterval = 250ms;
  int PingTicks = 40;      // a ping step every this many ticks
  int MaxMissedPongs = 6;  // more misses in a row than this: search and connect anew
  std::chrono::milliseconds SearchTime = 5000ms;
  std::chrono::milliseconds ConnectTimeout = 10000ms;
  // Bound of the waits for one answer: a topic, the version.
  std::chrono::milliseconds AnswerTimeout = 3000ms;
  // The user list is asked for again at this pace while no answer comes, and given up after the
  // limit (or when the connection closes).
  std::chrono::milliseconds RefreshRetry = 2000ms;
  std::chrono::milliseconds RefreshLimit = 10000ms;
  // A received file ends when no byte has come for this long; the server holds the next line
  // back for longer (about a second), so the two never run into each other.
  std::chrono::milliseconds FileQuietGap = 500ms;
  // A file being sent that makes no progress for this long has failed.
  std::chrono::milliseconds FileStallLimit = 30000ms;

  // Defaults overridden by CHAT_TCP_PORT, CHAT_SERVER_UDP_PORT, CHAT_CLIENT_UDP_PORT and
  // CHAT_BROADCAST_ADDRESS, the variables the server library reads too. A variable that is not a
  // port number is an error (std::invalid_argument).
  static TSessionConfig FromEnvironment();
};

}  // namespace KlientU
