/*
 * Starts a test program with fork and execve, joins its standard input and output to pipes, and
 * can run it inside a given network namespace; the object keeps the process id, the pipe ends and
 * the exit status. ReadLine buffers the output and splits it into lines, and the WaitFor methods
 * build on ReadLine under one shared deadline. Running reaps the child with waitpid and records
 * the status that Wait and the destructor rely on. The destructor kills a child that is still
 * running, reaps it and closes both pipes. RunCommand runs a separate command to its end with
 * posix_spawnp.
 */
#include "ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <stdexcept>
#include <thread>

namespace Testing {

// The namespace file is opened before the fork, so a bad path throws in the parent; only the child
// enters the namespace, with setns.
TChildProcess::TChildProcess(const std::string& program, const std::vector<std::string>& arguments,
                             const std::map<std::string, std::string>& environment, const std::string& networkNamespace)
{
  int namespaceFd = -1;
  if (!networkNamespace.empty()) {
    namespaceFd = ::open(networkNamespace.c_str(), O_RDONLY | O_CLOEXEC);
    if (namespaceFd < 0)
      throw std::runtime_error("cannot open " + networkNamespace);
  }
  const pid_t parent = ::getpid();
  int input[2];
  int output[2];
  // With O_CLOEXEC every original pipe end closes at execve. Only the copies that dup2 places on
  // standard input and output lack the flag, so only they reach the program.
  if (::pipe2(input, O_CLOEXEC) != 0 || ::pipe2(output, O_CLOEXEC) != 0)
    throw std::runtime_error("pipe failed");
  // Everything the child needs is built before the fork: after it, only async-signal-safe calls.
  std::vector<std::string> words{program};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (auto& word : words)
    argv.push_back(word.data());
  argv.push_back(nullptr);
  // Merging into a map gives a variable set in both places the caller's value and sorts the result
  // by name; entries without '=' are dropped.
  std::map<std::string, std::string> merged;
  for (char** entry = environ; *entry; ++entry) {
    const std::string text(*entry);
    const std::size_t equals = text.find('=');
    if (equals != std::string::npos)
      merged[text.substr(0, equals)] = text.substr(equals + 1);
  }
  for (const auto& [name, value] : environment)
    merged[name] = value;
  std::vector<std::string> pairs;
  for (const auto& [name, value] : merged)
    pairs.push_back(name + "=" + value);
  std::vector<char*> envp;
  for (auto& pair : pairs)
    envp.push_back(pair.data());
  envp.push_back(nullptr);
  Pid = ::fork();
  if (Pid < 0)
    throw std::runtime_error("fork failed");
  if (Pid == 0) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent)
      ::_exit(127);
    // A failed setns exits with 126, which is distinct from the 127 of a failed execve; Wait
    // reports these codes.
    if (namespaceFd >= 0 && ::setns(namespaceFd, CLONE_NEWNET) != 0)
      ::_exit(126);
    ::dup2(input[0], STDIN_FILENO);
    ::dup2(output[1], STDOUT_FILENO);
    ::execve(program.c_str(), argv.data(), envp.data());
    ::_exit(127);
  }
  // The parent closes its copies of the child's ends. The child then sees end of input after
  // CloseInput, and ReadLine sees end of output once the child exits.
  if (namespaceFd >= 0)
    ::close(namespaceFd);
  ::close(input[0]);
  ::close(output[1]);
  Input = input[1];
  Output = output[0];
}

// Killing and then reaping leaves no zombie, and Wait's default limit of five seconds bounds how
// long the destructor takes.
TChildProcess::~TChildProcess()
{
  if (Running()) {
    ::kill(Pid, SIGKILL);
    Wait();
  }
  CloseInput();
  if (Output >= 0)
    ::close(Output);
}

void TChildProcess::Write(const std::string& text)
{
  const char* data = text.data();
  std::size_t left = text.size();
  // write may take only part of the text, so the loop goes on from where it stopped; a return of 0
  // or less throws.
  while (left > 0) {
    const ssize_t written = ::write(Input, data, left);
    if (written <= 0)
      throw std::runtime_error("the program's input is closed");
    data += written;
    left -= static_cast<std::size_t>(written);
  }
}

void TChildProcess::CloseInput()
{
  if (Input >= 0)
    ::close(Input);
  Input = -1;
}

// Whole lines already in Buffer are returned at once, without waiting. Otherwise poll waits for
// the time left and each read appends up to 4096 bytes. A read of 0 bytes or an error ends with
// nullopt and leaves any partial line in Buffer.
std::optional<std::string> TChildProcess::ReadLine(std::chrono::milliseconds timeout)
{
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    if (const std::size_t end = Buffer.find('\n'); end != std::string::npos) {
      std::string line = Buffer.substr(0, end);
      Buffer.erase(0, end + 1);
      Seen.push_back(line);
      return line;
    }
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0)
      return std::nullopt;
    pollfd wait{Output, POLLIN, 0};
    // A poll timeout or interruption goes back to the top, where the deadline check ends the loop.
    if (::poll(&wait, 1, static_cast<int>(left.count())) <= 0)
      continue;
    char chunk[4096];
    const ssize_t got = ::read(Output, chunk, sizeof chunk);
    if (got <= 0)
      return std::nullopt;
    Buffer.append(chunk, static_cast<std::size_t>(got));
  }
}

std::optional<std::string> TChildProcess::WaitFor(const std::function<bool(const std::string&)>& wanted,
                                                  std::chrono::milliseconds timeout)
{
  // The deadline covers the whole search, not each line, so lines that do not match use up the
  // same timeout.
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0)
      return std::nullopt;
    const auto next = ReadLine(left);
    if (!next)
      return std::nullopt;
    if (wanted(*next))
      return next;
  }
}

bool TChildProcess::WaitForLine(const std::string& line, std::chrono::milliseconds timeout)
{
  return WaitFor([&](const std::string& next) { return next == line; }, timeout).has_value();
}

std::optional<std::string> TChildProcess::WaitForPrefix(const std::string& prefix, std::chrono::milliseconds timeout)
{
  return WaitFor([&](const std::string& next) { return next.starts_with(prefix); }, timeout);
}

void TChildProcess::Signal(int signal)
{
  if (Running())
    ::kill(Pid, signal);
}

// Status is set once waitpid reaps the child, and after that Running answers false without calling
// waitpid again. A child killed by signal 9 gets 137.
bool TChildProcess::Running()
{
  if (Status || Pid <= 0)
    return false;
  int status = 0;
  if (::waitpid(Pid, &status, WNOHANG) == Pid) {
    Status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return false;
  }
  return true;
}

// Calls Running every 10 ms until the child ends or the time is up; nullopt means the child is
// still running.
std::optional<int> TChildProcess::Wait(std::chrono::milliseconds timeout)
{
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (Running() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return Status;
}

// The words are copied because argv needs non-const char pointers. posix_spawnp looks the first
// word up in PATH, and a nonzero exit or a death by signal throws with the joined command line.
void RunCommand(const std::vector<std::string>& words)
{
  std::vector<std::string> copy = words;
  std::vector<char*> argv;
  for (auto& word : copy)
    argv.push_back(word.data());
  argv.push_back(nullptr);
  std::string line;
  for (const auto& word : words)
    line += (line.empty() ? "" : " ") + word;
  pid_t pid = -1;
  if (::posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
    throw std::runtime_error("cannot run: " + line);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    throw std::runtime_error("failed: " + line);
}

}  // namespace Testing
