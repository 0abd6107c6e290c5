#pragma once
// An X display of its own for one LAN host (Xvfb, started on the host), and a person's hands and
// eyes on it: xdotool for the keyboard and the mouse, xwd for what the screen shows. Nothing here
// talks to the program on the display; everything goes through the X server as a person's input
// would.
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "LanFixture.h"

namespace Testing {

class TXDisplay {
public:
  // The programs a display needs, or the first one missing.
  static std::optional<std::string> Unavailable();
  // Full path of `program` found on PATH, or empty.
  static std::string Which(const std::string& program);

  TXDisplay(TLan& lan, int host);
  // Ends Xvfb with a signal it handles, so that it takes its lock file and socket along.
  ~TXDisplay();
  TXDisplay(const TXDisplay&) = delete;
  TXDisplay& operator=(const TXDisplay&) = delete;
  // ":N"
  const std::string& Name() const { return Display; }

  // The id of a visible window whose title matches `title` (a regular expression), waiting for it;
  // nullopt when none showed in the time.
  std::optional<std::string> WaitForWindow(const std::string& title, std::chrono::seconds timeout);
  // The window's width and height.
  std::pair<int, int> Size(const std::string& window);
  // The titles of the visible windows, one a line: what a failure message shows.
  std::string WindowTitles();
  bool WaitUntilGone(const std::string& title, std::chrono::seconds timeout);
  // The pointer to (x, y) inside `window`, and a click (twice for a double click).
  void Click(const std::string& window, int x, int y, int count = 1, int button = 1);
  // Keystrokes to whatever has the keyboard.
  void Type(const std::string& text);
  void Key(const std::string& keys);
  // The window's pixels as xwd gives them (the screen for "root").
  std::string Capture(const std::string& window = "root");
  // The window's pixels once two captures in a row agree: the program finished painting.
  std::string Settled(const std::string& window = "root", std::chrono::seconds timeout = std::chrono::seconds(5));
  // Waits until the window no longer shows `before`; true when it changed in time.
  bool WaitForChange(const std::string& window, const std::string& before, std::chrono::seconds timeout);
  // The screen as a PNG file, once painted.
  void Screenshot(const std::filesystem::path& file);

  // Runs a command with DISPLAY set to this display; its standard output, or nullopt when it failed.
  std::optional<std::string> Run(const std::vector<std::string>& words);

private:
  std::unique_ptr<TChildProcess> Server;
  std::string Display;
};

}  // namespace Testing
