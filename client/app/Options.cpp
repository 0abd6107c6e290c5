/*
 * Turns the chat program's command-line arguments into TOptions, decides whether a desktop is
 * present, and supplies the help and no-desktop texts. ParseOptions walks the arguments once,
 * sharing the index `i` with valueOption, which advances it when it takes the next argument as a
 * value. The fail lambda records only the first error. HasDesktop reads no environment itself: the
 * caller passes the variables' values, so it can be called with any set.
 */
#include "Options.h"

namespace App {

namespace {

// True only for a non-null, non-empty string, so a variable that is set but empty counts as unset.
bool Set(const char* value)
{
  return value != nullptr && *value != '\0';
}

}  // namespace

TOptions ParseOptions(const std::vector<std::string>& arguments)
{
  TOptions options;
  // The first error is kept, but the rest is still read: "--help" anywhere still helps.
  const auto fail = [&](const std::string& error) {
    if (options.Error.empty())
      options.Error = error;
  };
  // "--name VALUE" or "--name=VALUE" into `value`; false when `argument` is another option.
  const auto valueOption = [&](std::size_t& i, const std::string& name, const std::string& what, std::string& value) {
    const std::string& argument = arguments[i];
    if (argument == name) {
      // An empty next argument is not consumed; the loop then reads it as an unknown argument, but
      // the error reported stays this first one.
      if (i + 1 == arguments.size() || arguments[i + 1].empty())
        fail(name + " needs " + what);
      else
        value = arguments[++i];
      return true;
    }
    if (argument.starts_with(name + "=")) {
      // Only the first "=" separates, so "--settings=a=b" gives "a=b".
      value = argument.substr(name.size() + 1);
      if (value.empty())
        fail(name + " needs " + what);
      return true;
    }
    return false;
  };
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    // A repeated option overwrites its value, so the last occurrence wins.
    if (valueOption(i, "--settings", "a file name", options.SettingsPath) ||
        valueOption(i, "--plugins", "a folder", options.PlugInFolder))
      continue;
    if (argument == "-h" || argument == "--help") {
      options.Help = true;
    } else if (argument == "-v" || argument == "--version") {
      options.Version = true;
    } else {
      // Flags are not combined: "-hv" is one unknown argument.
      fail("unknown argument: " + argument);
    }
  }
  return options;
}

bool HasDesktop(const std::vector<std::string>& arguments, const char* qpaPlatform, const char* display,
                const char* waylandDisplay)
{
  // Any one non-empty value is enough; whether the display can actually be opened is not checked.
  if (Set(qpaPlatform) || Set(display) || Set(waylandDisplay))
    return true;
  // Only the flag's presence counts, wherever it stands; its value is not looked at.
  for (const std::string& argument : arguments)
    if (argument == "-platform" || argument == "--platform")
      return true;
  return false;
}

std::string HelpText(const std::string& program)
{
  return "Usage: " + program +
         " [--settings FILE] [--plugins DIR]\n"
         "The LAN chat. At start it looks for a chat server on the local network and connects to it;\n"
         "when none answers it hosts one itself.\n"
         "\n"
         "Options:\n"
         "  --settings FILE  the settings file (default: Nastaveni.ini beside the program when that\n"
         "                   folder is writable and not an install, else\n"
         "                   $XDG_CONFIG_HOME/chat/Nastaveni.ini)\n"
         "  --plugins DIR    the only plug-in folder (default: Plug-Ins beside the program when\n"
         "                   that folder is writable and not an install; else, searched in this\n"
         "                   order, $XDG_DATA_HOME/chat/Plug-Ins, Plug-Ins beside the program\n"
         "                   and the installed lib/chat/Plug-Ins)\n"
         "  -h, --help       this text\n"
         "  -v, --version    the program's version\n"
         "\n"
         "Environment:\n"
         "  CHAT_TCP_PORT           the server's TCP port (default 2000)\n"
         "  CHAT_SERVER_UDP_PORT    the UDP port servers listen on for the search (default 2001)\n"
         "  CHAT_CLIENT_UDP_PORT    the UDP port a search listens on (default 2002)\n"
         "  CHAT_BROADCAST_ADDRESS  where the search's broadcast goes (default 255.255.255.255)\n"
         "  CHAT_PING_INTERVAL_MS   the hosted server's keep-alive round (default 30000)\n";
}

std::string NoDesktopText()
{
  return "chat needs a desktop (neither DISPLAY nor WAYLAND_DISPLAY is set); on a machine without one, "
         "run the server alone: chat-server (build/server/daemon/chat-server)\n";
}

}  // namespace App
