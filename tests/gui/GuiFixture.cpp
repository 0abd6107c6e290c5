/*
 * Sets up the Qt side of the GUI tests: one offscreen QApplication per process, two timer-driven
 * helpers that act on top-level windows, and the fixture that turns an engine fixture into a
 * client environment. TMessageWatcher and TWindowDriver poll QApplication's top-level widgets on
 * their own QTimer beats, so they act only while some event loop runs, including a modal dialog's
 * own loop. The fixture's SetUp creates the application first, then runs the engine base, gives up
 * the base's client UDP socket, picks free ports, exports them as CHAT_* environment variables,
 * and starts the watcher. SessionConfig and StartOptions turn that state into what sessions and
 * windows are built from.
 */
#include "GuiFixture.h"

#include <cstdlib>
#include <utility>
#include <fstream>
#include <sys/socket.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QCoreApplication>
#include <QStandardPaths>

#include "Ports.h"
#include "ServerExports.h"

namespace Testing {

void EnsureGuiApplication()
{
  // Only the first call creates the application; every later fixture in the same process reuses
  // it.
  if (QCoreApplication::instance() != nullptr)
    return;
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QStandardPaths::setTestModeEnabled(true);
  // Static because QApplication keeps referring to argc and argv for its whole life, so they must
  // outlive this call.
  static int argc = 1;
  static char name[] = "gui-test";
  static char* argv[] = {name, nullptr};
  // Never destroyed: Qt's input devices do not survive the end of a static application object.
  new QApplication(argc, argv);
}

TMessageWatcher::TMessageWatcher()
{
  // The lambda belongs to the watcher's own timer, so it stops when the watcher is destroyed; it
  // checks every 10 ms.
  QObject::connect(&Beat, &QTimer::timeout, &Beat, [this] { Check(); });
  Beat.start(10);
}

void TMessageWatcher::Check()
{
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    // The "seen" property is kept on the widget itself, so a window that stays visible over
    // several beats is handled only once.
    if (widget->objectName() == QLatin1String("NewNickF") && !NewNick.isEmpty() && widget->isVisible() &&
        !widget->property("seen").toBool()) {
      widget->setProperty("seen", true);
      ++NickPrompts;
      widget->findChild<QLineEdit*>(QStringLiteral("NewNick"))->setText(NewNick);
      widget->findChild<QPushButton*>(QStringLiteral("Button1"))->click();
      // The nick dialog is not a message box, so nothing about it goes into Shown.
      continue;
    }
    auto* box = qobject_cast<QMessageBox*>(widget);
    if (box == nullptr || !box->isVisible() || box->property("seen").toBool())
      continue;
    box->setProperty("seen", true);
    // Recorded before the box is closed, so its caption, text, icon and format survive the box.
    Shown.push_back({box->windowTitle(), box->text(), box->icon(), box->textFormat()});
    // A question is answered yes (replace the file, and the like).
    if (QAbstractButton* yes = box->button(QMessageBox::Yes))
      yes->click();
    else
      box->done(QMessageBox::Ok);
  }
}

// Needs an exact match of both caption and text, at any position in the record.
bool TMessageWatcher::Saw(const QString& caption, const QString& text) const
{
  for (const TShownMessage& message : Shown)
    if (message.Caption == caption && message.Text == text)
      return true;
  return false;
}

TWindowDriver::TWindowDriver(const char* name, std::function<void(QWidget*)> act)
    : Name(QLatin1String(name)),
      Act(std::move(act))
{
  // Done makes the driver act at most once in its life, even if another window of the same name
  // shows later.
  QObject::connect(&Beat, &QTimer::timeout, &Beat, [this] {
    if (Done)
      return;
    for (QWidget* widget : QApplication::topLevelWidgets())
      if (widget->objectName() == Name && widget->isVisible()) {
        // Seen on two beats in a row: a dialog may let events run while it is being shown, before
        // its own loop runs, and closing it then would leave that loop waiting for nothing.
        if (!std::exchange(SeenOnce, true))
          return;
        Done = true;
        Act(widget);
        return;
      }
    // Reset on any beat without the window, so the two sightings must be on consecutive beats:
    // seen on beat 1, gone on beat 2, seen on beat 3 means it acts on beat 4.
    SeenOnce = false;
  });
  Beat.start(20);
}

void AnswerFileDialog(QWidget* dialog, const std::filesystem::path& path)
{
  // The path goes into the name field before accept, as a typed answer would.
  dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(QString::fromStdString(path.string()));
  static_cast<QDialog*>(dialog)->accept();  // QFileDialog keeps its accept() protected
}

void TGuiFixture::SetUp()
{
  EnsureGuiApplication();
  TEngineFixture::SetUp();
  // The windows' searches listen on the port the engine answers to.
  ::close(ClientUdpSocket);
  ClientUdpSocket = -1;
  Temp = TestFolder("chat-gui");
  SettingsPath = Temp / "Nastaveni.ini";
  // The TCP and server UDP ports are fresh for each test; the client UDP port is the engine
  // fixture's, exported so the library and the windows use the same one.
  HostTcpPort = FreePort(SOCK_STREAM);
  HostServerUdpPort = FreePort(SOCK_DGRAM);
  ::setenv("CHAT_TCP_PORT", std::to_string(HostTcpPort).c_str(), 1);
  ::setenv("CHAT_SERVER_UDP_PORT", std::to_string(HostServerUdpPort).c_str(), 1);
  ::setenv("CHAT_CLIENT_UDP_PORT", std::to_string(Config.ClientUdpPort).c_str(), 1);
  ::setenv("CHAT_BROADCAST_ADDRESS", "127.255.255.255", 1);
  Messages = std::make_unique<TMessageWatcher>();
}

void TGuiFixture::TearDown()
{
  // A server hosted through the library during the test is destroyed before the watcher and the
  // engine go.
  if (AssignedServer())
    DestroyServer();
  Messages.reset();
  TEngineFixture::TearDown();
  std::error_code ignored;
  std::filesystem::remove_all(Temp, ignored);
}

KlientU::TSessionConfig TGuiFixture::SessionConfig()
{
  KlientU::TSessionConfig config = KlientU::TSessionConfig::FromEnvironment();
  // With an engine running, its TCP and discovery ports replace what the environment gave.
  if (Server != nullptr) {
    config.TcpPort = static_cast<std::uint16_t>(Server->GetPort());
    config.ServerUdpPort = Server->DiscoveryPort();
  }
  // Tests can change SearchTime before building sessions or windows; every config made after that
  // carries the new value.
  config.SearchTime = SearchTime;
  return config;
}

Windows::TStartOptions TGuiFixture::StartOptions()
{
  return {QString::fromStdString(SettingsPath.string()), SessionConfig(), PlugInFolders};
}

std::unique_ptr<Windows::TForm1> TGuiFixture::NewWindow()
{
  return std::make_unique<Windows::TForm1>(StartOptions());
}

std::unique_ptr<Windows::TForm1> TGuiFixture::StartWindow()
{
  auto window = NewWindow();
  // FormCreate runs the start-up sequence that NewWindow leaves to the test.
  window->FormCreate();
  return window;
}

void TGuiFixture::WriteSettings(const std::string& text)
{
  WriteSettingsTo(SettingsPath, text);
}

void TGuiFixture::WriteSettingsTo(const std::filesystem::path& path, const std::string& text)
{
  // Binary mode writes the text byte for byte with no newline translation, and an existing file is
  // truncated.
  std::ofstream(path, std::ios::binary) << text;
}

}  // namespace Testing
