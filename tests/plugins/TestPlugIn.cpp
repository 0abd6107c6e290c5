// Plug-ins built for the host's tests, one source in several builds (CMakeLists.txt): with or
// without each export, two that leave a window behind (of a class of their own, and a plain one),
// one whose "Init" throws, one that asks to be unloaded from inside its "Init".
//
// What it does is written onto the main window as properties, for the tests to read:
// "plugin.init" and "plugin.done" count the calls; "plugin.data" is the last "CBE" data taken.
#include <stdexcept>

#include <QElapsedTimer>

#include <QVariant>

#include "ChatPlugin.h"

namespace {

void Count(QObject* window, const char* name)
{
  window->setProperty(name, window->property(name).toInt() + 1);
}

QWidget* MainWindow = nullptr;

#ifdef LINGER
// A window of a class whose code is this library's: it must keep the library loaded.
class TLeftBehind : public QWidget {
public:
  TLeftBehind() { setObjectName(QStringLiteral("LeftBehind")); }
  void paintEvent(QPaintEvent*) override {}
};
#endif

}  // namespace

#ifdef HAS_INFO
void Info(std::string& displayName)
{
  displayName = PLUGIN_NAME;
}
#endif

#ifdef HAS_INIT
CHAT_PLUGIN_CONTRACT

void Init(QWidget* mainWindow, KlientU::TKlient& session)
{
  MainWindow = mainWindow;
  Count(mainWindow, "plugin.init");
#ifdef THROWS
  throw std::runtime_error("zkouška selhání");
#endif
  session.OnPluginData = [](KlientU::TKlient& s, int sender, const std::string& data) {
    MainWindow->setProperty("plugin.data", QString::fromStdString(data));
    if (sender >= 0)
      s.SendPluginData("ECHO " + data, sender);
  };
  // Takes the main window's list handler away: the host must give it back.
  session.OnUsersChanged = [](KlientU::TKlient&) { Count(MainWindow, "plugin.users"); };
#ifdef IMPATIENT
  // Asks to go at once and lets events run inside "Init" for a while: the host must not unload it
  // while "Init" is still running.
  ChatPlugin::RequestUnload(mainWindow);
  QElapsedTimer spinning;
  spinning.start();
  while (spinning.elapsed() < 200)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  mainWindow->setProperty("plugin.doneInInit", mainWindow->property("plugin.done").toInt());
#endif
#ifdef LINGER
  (new TLeftBehind)->show();
#endif
#ifdef LINGER_PLAIN
  // A plain window: its class is Qt's, but it appeared with the plug-in and is still shown.
  auto* plain = new QWidget;
  plain->setObjectName(QStringLiteral("LeftBehind"));
  plain->show();
#endif
}
#endif

#ifdef HAS_DONE
void Done()
{
  Count(MainWindow, "plugin.done");
}
#endif
