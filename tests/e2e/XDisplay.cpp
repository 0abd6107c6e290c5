#include "XDisplay.h"

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace Testing {

namespace {

using namespace std::chrono_literals;

std::string Quoted(const std::string& word)
{
  std::string quoted = "'";
  for (const char c : word)
    quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

}  // namespace

std::string TXDisplay::Which(const std::string& program)
{
  const char* path = std::getenv("PATH");
  std::istringstream folders(path != nullptr ? path : "/usr/bin:/bin");
  std::string folder;
  while (std::getline(folders, folder, ':')) {
    const std::string candidate = folder + "/" + program;
    if (!folder.empty() && ::access(candidate.c_str(), X_OK) == 0)
      return candidate;
  }
  return {};
}

std::optional<std::string> TXDisplay::Unavailable()
{
  for (const char* program : {"Xvfb", "xdotool", "xwd", "xwdtopnm", "pnmtopng", "pnmpaste", "timeout"})
    if (Which(program).empty())
      return std::string(program) + " is not installed (scripts/install-deps installs it)";
  return std::nullopt;
}

TXDisplay::TXDisplay(TLan& lan, int host)
{
  // The display's unix socket in /tmp/.X11-unix is reachable from every namespace that shares the
  // file system, so the test's own tools reach a display started on a host. Xvfb's own choice of a
  // free number (-displayfd) looks only at its namespace's abstract sockets, so hosts would all
  // take the same number: the number is chosen here, among those no lock file or socket claims.
  const int first = 100 + static_cast<int>(::getpid() % 400) * 4 + host;
  for (int number = first; number < first + 200; number += 7) {
    const std::string name = std::to_string(number);
    if (std::filesystem::exists("/tmp/.X" + name + "-lock") || std::filesystem::exists("/tmp/.X11-unix/X" + name))
      continue;
    Display = ":" + name;
    Server = lan.Start(host, Which("Xvfb"), {Display, "-nolisten", "tcp", "-screen", "0", "1024x768x24", "-nocursor"});
    const auto until = std::chrono::steady_clock::now() + 20s;
    while (Server->Running() && std::chrono::steady_clock::now() < until) {
      if (Run({"sh", "-c", "xdotool getdisplaygeometry 2>/dev/null"}))
        return;
      std::this_thread::sleep_for(50ms);
    }
    Server.reset();
  }
  Display.clear();
  throw std::runtime_error("no X display could be started on host " + std::to_string(host));
}

TXDisplay::~TXDisplay()
{
  if (!Server)
    return;
  Server->Signal(SIGTERM);
  if (!Server->Wait(5s)) {
    // Killed instead (by the child's destructor): its files would block the number for good.
    Server.reset();
    const std::string number = Display.substr(1);
    std::error_code ignored;
    std::filesystem::remove("/tmp/.X" + number + "-lock", ignored);
    std::filesystem::remove("/tmp/.X11-unix/X" + number, ignored);
  }
}

std::optional<std::string> TXDisplay::Run(const std::vector<std::string>& words)
{
  std::string command = "DISPLAY=" + Display;
  for (const std::string& word : words)
    command += " " + Quoted(word);
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr)
    return std::nullopt;
  std::string output;
  std::array<char, 65536> buffer{};
  for (std::size_t got; (got = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0;)
    output.append(buffer.data(), got);
  const int status = ::pclose(pipe);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return std::nullopt;
  return output;
}

std::optional<std::string> TXDisplay::WaitForWindow(const std::string& title, std::chrono::seconds timeout)
{
  const auto found = Run(
      {"timeout", std::to_string(timeout.count()), "xdotool", "search", "--sync", "--onlyvisible", "--name", title});
  if (!found)
    return std::nullopt;
  // The first line: a program's own windows come in the order they were made.
  std::string id = found->substr(0, found->find('\n'));
  return id.empty() ? std::nullopt : std::optional(id);
}

std::pair<int, int> TXDisplay::Size(const std::string& window)
{
  const std::string shell = Run({"xdotool", "getwindowgeometry", "--shell", window}).value_or("");
  int width = 0, height = 0;
  if (const std::size_t at = shell.find("WIDTH="); at != std::string::npos)
    std::sscanf(shell.c_str() + at, "WIDTH=%d\nHEIGHT=%d", &width, &height);
  return {width, height};
}

std::string TXDisplay::WindowTitles()
{
  return Run({"xdotool", "search", "--onlyvisible", "--name", ".", "getwindowname", "%@"}).value_or("(none)");
}

bool TXDisplay::WaitUntilGone(const std::string& title, std::chrono::seconds timeout)
{
  const auto until = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < until) {
    if (!Run({"xdotool", "search", "--onlyvisible", "--name", title}))
      return true;  // xdotool fails when nothing matches
    std::this_thread::sleep_for(100ms);
  }
  return false;
}

void TXDisplay::Click(const std::string& window, int x, int y, int count, int button)
{
  if (!Run({"xdotool", "mousemove", "--sync", "--window", window, std::to_string(x), std::to_string(y), "click",
            "--repeat", std::to_string(count), std::to_string(button)}))
    throw std::runtime_error("xdotool could not click in window " + window);
}

void TXDisplay::Type(const std::string& text)
{
  if (!Run({"xdotool", "type", "--delay", "30", text}))
    throw std::runtime_error("xdotool could not type");
}

void TXDisplay::Key(const std::string& keys)
{
  if (!Run({"xdotool", "key", "--delay", "30", keys}))
    throw std::runtime_error("xdotool could not press " + keys);
}

std::string TXDisplay::Capture(const std::string& window)
{
  auto pixels = Run({"xwd", "-silent", window == "root" ? "-root" : "-id", window == "root" ? "-screen" : window});
  if (!pixels)
    // A window can vanish between the search and the capture.
    return {};
  return *pixels;
}

std::string TXDisplay::Settled(const std::string& window, std::chrono::seconds timeout)
{
  const auto until = std::chrono::steady_clock::now() + timeout;
  std::string last = Capture(window);
  while (std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(150ms);
    std::string now = Capture(window);
    if (now == last)
      return now;
    last = std::move(now);
  }
  return last;
}

bool TXDisplay::WaitForChange(const std::string& window, const std::string& before, std::chrono::seconds timeout)
{
  const auto until = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < until) {
    if (Capture(window) != before)
      return true;
    std::this_thread::sleep_for(20ms);
  }
  return false;
}

void TXDisplay::Screenshot(const std::filesystem::path& file)
{
  Settled();
  std::filesystem::create_directories(file.parent_path());
  // The root window's image leaves windows of another depth (Qt gives dialogs a 32-bit visual)
  // undefined, black on Xvfb; each visible window is captured on its own and pasted at its place,
  // in the order they were made, which is their stacking order as no window manager restacks them.
  const std::string work = Quoted(file.string() + ".pnm");
  const std::string script = "set -e; xwd -silent -root | xwdtopnm 2>/dev/null > " + work +
                             "; for w in $(xdotool search --onlyvisible --name . 2>/dev/null); do"
                             "  eval $(xdotool getwindowgeometry --shell $w);"
                             "  xwd -silent -id $w 2>/dev/null | xwdtopnm 2>/dev/null > " +
                             work +
                             ".w || continue;"
                             "  pnmpaste " +
                             work + ".w $X $Y " + work + " > " + work + ".p 2>/dev/null && mv " + work + ".p " + work +
                             " || true;"
                             " done; pnmtopng " +
                             work + " > " + Quoted(file.string()) + "; rm -f " + work + " " + work + ".w " + work +
                             ".p";
  Run({"sh", "-c", script});
}

}  // namespace Testing
