#pragma once
// The search for chat servers by broadcast. A search listens on the client UDP port, probes the
// servers' port with "1" and takes any datagram from the servers' port as an answer; the answer's
// sender address is the server's. One search runs at a time in the whole program: a search asked
// for while one runs joins it and shares what it hears, so two never fight for the port.
// GUI thread only.
#include <memory>
#include <string>
#include <vector>

#include <QDeadlineTimer>
#include <QString>
#include <QUdpSocket>

#include "SessionConfig.h"

namespace KlientU {

enum class TSearchEnd { None, Answered, Stopped, TimedOut };

class TSearchRun {
public:
  // The run in progress, or a new one (bound and probed) that lasts config.SearchTime. A collecting
  // run probes again after each answer, up to MaxReprobes times, so that other servers get another
  // chance to be heard.
  static std::shared_ptr<TSearchRun> Join(const TSessionConfig& config, bool collecting);

  TSearchRun(const TSessionConfig& config, bool collecting);
  ~TSearchRun();
  TSearchRun(const TSearchRun&) = delete;
  TSearchRun& operator=(const TSearchRun&) = delete;

  bool Bound() const { return IsBound; }
  const QString& BindError() const { return Error; }
  bool Expired() const { return Deadline.hasExpired(); }
  std::chrono::milliseconds Remaining() const;
  std::chrono::milliseconds Length() const { return Duration; }
  // Every address that answered, once each, in the order heard; the first is the search's answer.
  const std::vector<std::string>& Answers() const { return Heard; }
  // The last answer handled ("127.0.0.1" when none).
  const std::string& FoundAddress() const { return LastAnswer; }

  static constexpr int MaxReprobes = 10;

private:
  void Probe();
  void ReadAnswers();

  TSessionConfig Config;
  bool Collecting;
  QUdpSocket Socket;
  bool IsBound = false;
  QString Error;
  std::chrono::milliseconds Duration;
  QDeadlineTimer Deadline;
  int Reprobes = 0;
  std::vector<std::string> Heard;
  std::string LastAnswer = "127.0.0.1";
};

}  // namespace KlientU
