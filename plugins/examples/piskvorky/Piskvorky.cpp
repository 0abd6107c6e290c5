// The plug-in's exports: its name, its start and its end. One game window while it runs.
#include <memory>

#include <QPointer>

#include "ChatPlugin.h"
#include "GameWindow.h"

namespace {

// The window, while the plug-in runs. A pointer that Qt clears if the window goes first.
QPointer<Piskvorky::TGameWindow> Window;

}  // namespace

CHAT_PLUGIN_CONTRACT

void Info(std::string& displayName)
{
  displayName = "Piškvorky";
}

void Init(QWidget* mainWindow, KlientU::TKlient& session)
{
  delete Window.data();
  Window = new Piskvorky::TGameWindow(mainWindow, session);
  Window->show();
}

void Done()
{
  // Nothing of the plug-in may outlive its library: the window goes now, not later.
  delete Window.data();
}
