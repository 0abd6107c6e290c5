#pragma once
// Many chat clients on one epoll loop in one thread, speaking the dialect of the server under test
// (our chat: each line acknowledged with "RPL", "PIG" answered with "POG"; IRC: each line answered
// with a short line). The first few of them also send messages that carry their sender, a sequence
// number and the time of writing, so each receiver can tell the latency and spot a line it has
// already seen. Messages are padded so a delivered line has the same size on every server.
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Dialect.h"
#include "Latencies.h"
#include "LineFraming.h"

namespace Bench {

struct TLoad {
  int Clients = 100;
  int Senders = 1;
  std::uint32_t Messages = 0;  // per sender; 0: the duration alone ends the sending
  double Rate = 0;             // messages per second per sender; 0: as fast as the window allows
  // Messages of one sender on their way: written but not yet read back by the sender itself.
  // Without this bound a fast sender would pile up the engine's queues until it drops clients.
  int Window = 8;
  std::chrono::milliseconds Duration{4000};
  int JoinBatch = 100;
  // Bytes of a delivered message line without its terminator; 0: no padding.
  std::size_t LineSize = 0;
};

struct TFanoutResult {
  double JoinSeconds = 0;  // from the first connect to the last client's "LCS"
  double Seconds = 0;      // from the first message written to the last copy read
  std::uint64_t Sent = 0;
  std::uint64_t Delivered = 0;   // first copies read, summed over all clients
  std::uint64_t Duplicates = 0;  // copies a client read again (the engine's re-sent pending line)
  std::uint64_t Missing = 0;     // copies not read by the end of the run
  int Dropped = 0;               // connections the engine closed, joining included
  double P50Ms = 0;
  double P99Ms = 0;
  double MaxMs = 0;
};

class TClientFleet {
public:
  TClientFleet(std::uint16_t port, const TLoad& load, const TDialect& dialect);
  ~TClientFleet();
  TClientFleet(const TClientFleet&) = delete;
  TClientFleet& operator=(const TClientFleet&) = delete;

  // Connects the clients batch by batch, each batch joined before the next, then waits for the
  // join announcements to die down and measures the size of a delivered line for the padding.
  // False when the server does not keep up within limits.
  bool Join();
  // Sends for the load's duration or message count, then waits (bounded) for the last copies.
  TFanoutResult Measure();
  // The same at another rate (messages per second per sender; 0: window-bound), on the same
  // clients: every run after the first starts where the previous one left the sequence numbers.
  TFanoutResult Measure(double rate, std::chrono::milliseconds duration, int window);
  // Connections the server has closed so far.
  int Dropped() const { return DroppedCount; }
  double JoinTime() const { return JoinSeconds; }
  // Whether the server sends a message back to its sender: how many copies one message makes.
  std::uint64_t Recipients() const;
  // Reads until the server has been quiet for a moment (bounded).
  void Settle();

private:
  struct TClient {
    int Fd = -1;
    int Index = 0;
    bool Joined = false;
    bool Watching = false;  // EPOLLOUT armed: the socket would not take all of Out
    Protocol::TLineReader Reader;
    std::string Out;
    std::vector<std::uint32_t> LastSeq;  // per sender: the highest sequence number read
  };
  struct TSender {
    int Client = 0;
    std::uint32_t Sent = 0;
    std::uint32_t Echoed = 0;      // highest sequence number read back by the sender's observer
    std::uint32_t SentBefore = 0;  // by earlier runs
    std::uint64_t FirstDueNs = 0;
  };

  void Connect(int index);
  bool JoinBatch(int from, int to);
  void Poll(int timeoutMs);
  void Read(TClient& client);
  void HandleLine(TClient& client, std::string_view line, std::uint64_t readNs);
  void HandleMessage(TClient& client, std::string_view text, std::size_t lineSize, std::uint64_t readNs);
  bool Calibrate();
  std::string Padded(std::string text) const;
  int Observer(const TSender& sender) const;
  void Flush(TClient& client);
  void WatchWrites(TClient& client, bool on);
  void Drop(TClient& client);
  void StartSenders(std::uint64_t startNs);
  bool PumpSenders(std::uint64_t nowNs, std::uint64_t endNs);
  bool Finished(const TSender& sender, std::uint64_t nowNs, std::uint64_t endNs) const;
  bool MaySend(const TSender& sender, std::uint64_t nowNs) const;
  void Send(int senderIndex);
  bool AllDelivered() const;
  TFanoutResult Result();
  std::uint64_t NowNs() const;

  std::uint16_t Port;
  TLoad Load;
  const TDialect& Dialect;
  int Epoll = -1;
  const std::chrono::steady_clock::time_point Epoch = std::chrono::steady_clock::now();
  std::vector<TClient> Clients;
  std::vector<TSender> Senders;
  std::vector<char> ReadBuffer;
  std::string Line;
  int JoinedCount = 0;
  double JoinSeconds = 0;
  std::uint64_t LastLineNs = 0;
  std::size_t Overhead = 0;         // delivered line size less the text's
  std::size_t CalibrationSize = 0;  // delivered size of the calibration line; 0 until read

  // The measured run.
  std::uint64_t StartNs = 0;
  std::uint64_t LastDeliveryNs = 0;
  std::uint64_t SentBefore = 0;  // messages of earlier runs
  std::uint64_t Delivered = 0;
  std::uint64_t Duplicates = 0;
  int DroppedCount = 0;
  int DroppedBefore = 0;
  TLatencies Latencies;
};

}  // namespace Bench
