// chat: the LAN chat program.
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <QApplication>

#include "Artwork.h"
#include "MainWindow.h"
#include "Options.h"
#include "PlugInLibrary.h"
#include "ServerExports.h"
#include "SettingsPath.h"
#include "SignalWatcher.h"
#include "WindowEvents.h"

namespace {

std::vector<std::string> Arguments(int argc, char** argv)
{
  return {argv + std::min(argc, 1), argv + argc};
}

// Arguments as the application object left them, without Qt's own options.
std::vector<std::string> Remaining(const QStringList& arguments)
{
  std::vector<std::string> list;
  for (qsizetype i = 1; i < arguments.size(); ++i)
    list.push_back(arguments[i].toStdString());
  return list;
}

int Run(int argc, char** argv)
{
  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("chat"));
  QApplication::setApplicationDisplayName(QStringLiteral("Chat"));
  QApplication::setApplicationVersion(QStringLiteral(CHAT_VERSION));
  QApplication::setWindowIcon(Windows::ProgramIcon());
  // Only the close sequence or "Konec" ends the program: the main window may be hidden while a
  // console or another window is the last one open.
  QApplication::setQuitOnLastWindowClosed(false);

  const App::TOptions options = App::ParseOptions(Remaining(QApplication::arguments()));
  if (!options.Error.empty()) {
    std::cerr << "chat: " << options.Error << " (see chat --help)\n";
    return 2;
  }
  Windows::TStartOptions start;
  try {
    start.SessionConfig = KlientU::TSessionConfig::FromEnvironment();
  } catch (const std::invalid_argument& wrong) {
    std::cerr << "chat: " << wrong.what() << "\n";
    return 2;
  }
  start.SettingsPath = Settings::SettingsPathFor(QString::fromStdString(options.SettingsPath));
  start.PlugInFolders = Windows::PlugInFoldersFor(QString::fromStdString(options.PlugInFolder));

  auto window = std::make_unique<Windows::TForm1>(std::move(start));
  // SIGINT and SIGTERM end the program as "Konec" does, even with a dialog open: every event loop
  // returns, and a hosted server still tells its users below. A search under way ends first.
  bool interrupted = false;
  ServerDaemon::TSignalWatcher interrupts([&](int) {
    interrupted = true;
    if (window) {
      QEvent stop(Windows::StopSearchEvent);
      QApplication::sendEvent(window.get(), &stop);
    }
    QApplication::exit(0);
  });
  window->FormCreate();
  const int code = window->Closed() || interrupted ? 0 : QApplication::exec();
  // "Konec" leaves the loop without the close sequence: the hosted server still says goodbye to
  // its users ("SDW") before the application object goes.
  window.reset();
  if (AssignedServer())
    DestroyServer();
  return code;
}

}  // namespace

int main(int argc, char** argv)
{
  const std::vector<std::string> arguments = Arguments(argc, argv);
  const App::TOptions early = App::ParseOptions(arguments);
  if (early.Help) {
    std::cout << App::HelpText("chat");
    return 0;
  }
  if (early.Version) {
    std::cout << "chat " << CHAT_VERSION << "\n";
    return 0;
  }
  if (!App::HasDesktop(arguments, std::getenv("QT_QPA_PLATFORM"), std::getenv("DISPLAY"),
                       std::getenv("WAYLAND_DISPLAY"))) {
    std::cerr << App::NoDesktopText();
    return 1;
  }
  return Run(argc, argv);
}
