#pragma once
// The command line of `chat` and the check for a desktop, as pure functions of the arguments and
// the environment.
#include <optional>
#include <string>
#include <vector>

namespace App {

struct TOptions {
  bool Help = false;
  bool Version = false;
  std::string SettingsPath;  // empty: the default place
  std::string PlugInFolder;  // empty: the default place
  std::string Error;         // not empty: the command line is wrong, this says why
};

// Reads the arguments after the program's name: "--settings FILE" (or "--settings=FILE"),
// "--plugins DIR" (or "--plugins=DIR"),
// "-h"/"--help", "-v"/"--version". Anything else is an error. Qt's own options have been taken
// out by the application object before.
TOptions ParseOptions(const std::vector<std::string>& arguments);

// Whether Qt can open windows here: a platform named by QT_QPA_PLATFORM or "-platform", or a
// display of X11 or Wayland.
bool HasDesktop(const std::vector<std::string>& arguments, const char* qpaPlatform, const char* display,
                const char* waylandDisplay);

std::string HelpText(const std::string& program);
std::string NoDesktopText();

}  // namespace App
