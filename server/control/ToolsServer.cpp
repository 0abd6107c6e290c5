#include "ToolsServer.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMessageBox>
#include <QPointer>

#include "CodePage.h"
#include "ServerExports.h"
#include "USettings.h"

namespace ServerControl {

TToolsServer::TToolsServer(ServerU::TServerConfig config)
    : Server(std::make_unique<ServerU::TServer>(std::move(config)))
{}

TToolsServer::~TToolsServer()
{
  Server.reset();
}

void TToolsServer::PostToConsole()
{
  QCoreApplication::postEvent(ConsoleWindow, new QEvent(QEvent::Type(ServerConsoleEvent)));
}

void TToolsServer::Log(const std::string& text, int kind)
{
  std::lock_guard lock(QueueLock);
  if (!ConsoleWindow || !ConsoleQueue.Push(text, kind))
    return;
  PostToConsole();
}

void TToolsServer::ListenToEngine(bool listen)
{
  // Without a window the queue drops every line, and the engine builds a log text for each line
  // it reads only when somebody listens.
  if (listen)
    Server->SetLogHandler([this](const std::string& text, int kind) { Log(text, kind); });
  else
    Server->SetLogHandler(nullptr);
}

void TToolsServer::AttachConsole(QObject* window)
{
  ListenToEngine(window != nullptr);
  std::lock_guard lock(QueueLock);
  ConsoleWindow = window;
  if (ConsoleWindow)
    PostToConsole();
}

bool TToolsServer::ReadConsole(std::uint8_t& kind, std::string& text)
{
  std::lock_guard lock(QueueLock);
  if (!ConsoleQueue.Take(kind, text))
    return false;
  if (ConsoleWindow)
    PostToConsole();
  return true;
}

void TToolsServer::DetachConsole()
{
  ListenToEngine(false);
  std::lock_guard lock(QueueLock);
  ConsoleWindow = nullptr;
}

void TToolsServer::Report(int number, const std::string& text)
{
  switch (number) {
  case 0:
    Log("Send broadcast to port " + text, 2);
    break;
  case 1:
    Log("DefaultPort set to " + text, 4);
    break;
  case 2:
    Log(Protocol::Utf8ToCp1250("Neexistující nick (") + text + ")", 3);
    break;
  case 3:
    Log("Send sysmsg (" + text + ")", 2);
    break;
  case 4:
    Log("Message she will crypted", 4);
    break;
  default:
    break;
  }
}

void TToolsServer::ShowSettings(QWidget* parent)
{
  // Made only here, on a desktop host's request: chat-server never creates a widget.
  QPointer<TSetting> dialog = new TSetting(parent);
  try {
    dialog->Fill(*Server);
    dialog->exec();
  } catch (const std::exception& failure) {
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Chyba"), QString::fromStdString(failure.what()),
                    QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);
    box.exec();
  }
  // Its parent may have gone while it was open, and taken the dialog with it.
  delete dialog.data();
}

}  // namespace ServerControl
