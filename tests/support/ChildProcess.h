#pragma once
// A program started for a test, with its standard input and output on pipes. The process is
// killed and reaped when the object goes, whatever the test did.
#include <sys/types.h>

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace Testing {

class TChildProcess {
public:
  // Starts `program` with `arguments`; `environment` is added to (and overrides) this process's.
  // With `networkNamespace` (a path such as /proc/PID/ns/net) the program runs in that network
  // namespace. The program is killed when the test process dies, however it dies.
  TChildProcess(const std::string& program, const std::vector<std::string>& arguments,
                const std::map<std::string, std::string>& environment = {}, const std::string& networkNamespace = {});
  ~TChildProcess();
  TChildProcess(const TChildProcess&) = delete;
  TChildProcess& operator=(const TChildProcess&) = delete;

  void Write(const std::string& text);
  void CloseInput();
  // The next line of standard output without its newline; nullopt on timeout or end of output.
  std::optional<std::string> ReadLine(std::chrono::milliseconds timeout = std::chrono::seconds(3));
  // Reads lines until one equals `line` (true) or the time is up.
  bool WaitForLine(const std::string& line, std::chrono::milliseconds timeout = std::chrono::seconds(3));
  // Reads lines until one starts with `prefix` and returns it; nullopt when the time is up.
  std::optional<std::string> WaitForPrefix(const std::string& prefix,
                                           std::chrono::milliseconds timeout = std::chrono::seconds(3));
  // Reads lines until one is `wanted` and returns it; nullopt when the time is up.
  std::optional<std::string> WaitFor(const std::function<bool(const std::string&)>& wanted,
                                     std::chrono::milliseconds timeout);
  // Every line read so far.
  const std::vector<std::string>& Lines() const { return Seen; }

  void Signal(int signal);
  // The exit status once the process ended within the time (a signal death as 128 + signal).
  std::optional<int> Wait(std::chrono::milliseconds timeout = std::chrono::seconds(5));
  bool Running();

private:
  pid_t Pid = -1;
  int Input = -1;
  int Output = -1;
  std::string Buffer;
  std::vector<std::string> Seen;
  std::optional<int> Status;
};

// Runs a command to its end (for tools such as ip); throws with the command line when it fails.
void RunCommand(const std::vector<std::string>& words);

}  // namespace Testing
