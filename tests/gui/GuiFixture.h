#pragma once
// Windows of the client on Qt's offscreen platform, against a real engine on loopback when a test
// starts one, and hosting through the real server library when none answers. Message boxes are
// answered by a watcher that records what each said.
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QMessageBox>
#include <QString>
#include <QTimer>

#include "EngineFixture.h"
#include "MainWindow.h"
#include "QtWait.h"

class QWidget;

namespace Testing {

using namespace std::chrono_literals;

// The one QApplication of a test program, offscreen, with Qt's standard paths in test mode.
void EnsureGuiApplication();

struct TShownMessage {
  QString Caption;
  QString Text;
  QMessageBox::Icon Icon;
  Qt::TextFormat Format;
};

// Closes every message box as soon as it is shown, answering a question with yes, and keeps what
// it said; answers the new-nick dialog with NewNick.
class TMessageWatcher {
public:
  TMessageWatcher();
  std::vector<TShownMessage> Shown;
  // Empty: the dialog is left to the test.
  QString NewNick = QStringLiteral("Novak");
  int NickPrompts = 0;
  bool Saw(const QString& caption, const QString& text) const;

private:
  void Check();
  QTimer Beat;
};

// Acts once on the first visible window of that object name, as soon as it shows (modal ones
// included: it runs inside their loops).
class TWindowDriver {
public:
  TWindowDriver(const char* name, std::function<void(QWidget*)> act);
  bool Acted() const { return Done; }

private:
  QString Name;
  std::function<void(QWidget*)> Act;
  bool Done = false;
  bool SeenOnce = false;
  QTimer Beat;
};

// Answers a file dialog as a person would: the path typed into its name field, then OK.
void AnswerFileDialog(QWidget* dialog, const std::filesystem::path& path);

class TGuiFixture : public TEngineFixture {
protected:
  void SetUp() override;
  void TearDown() override;

  // The environment the server library reads (free ports, loopback broadcast) and a session
  // configuration that matches it, with a short search. With an engine running, the session looks
  // for that one instead.
  KlientU::TSessionConfig SessionConfig();
  Windows::TStartOptions StartOptions();
  // A main window, not started yet.
  std::unique_ptr<Windows::TForm1> NewWindow();
  // A main window after its start-up sequence.
  std::unique_ptr<Windows::TForm1> StartWindow();
  // Writes the settings file the windows read.
  void WriteSettings(const std::string& text);
  static void WriteSettingsTo(const std::filesystem::path& path, const std::string& text);

  // A child widget by name; fails the test when there is none.
  template <typename TWidget>
  static TWidget* Child(QObject* parent, const char* name)
  {
    auto* child = parent->findChild<TWidget*>(QLatin1String(name));
    EXPECT_NE(child, nullptr) << "no " << name;
    return child;
  }

  std::filesystem::path Temp;
  std::filesystem::path SettingsPath;
  std::uint16_t HostTcpPort = 0;  // the port a server hosted by the library listens on
  std::uint16_t HostServerUdpPort = 0;
  std::chrono::milliseconds SearchTime = 1000ms;
  QStringList PlugInFolders;  // the windows' plug-in folders; none: no plug-ins
  std::unique_ptr<TMessageWatcher> Messages;
};

}  // namespace Testing
