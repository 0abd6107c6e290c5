// The program's start-up as a person meets it: the search window while the session searches, the
// main window connected to the server found, or hosting one of its own when none answers; the
// settings it starts with; and the close that ends it all.
#include <gtest/gtest.h>

#include <filesystem>
#include <sys/socket.h>
#include <unistd.h>

#include <QAction>
#include <QHostInfo>
#include <QLabel>
#include <QTest>
#include <QToolButton>

#include "GuiFixture.h"
#include "LineClient.h"
#include "Ports.h"
#include "RichEditSmajl.h"
#include "ServerExports.h"
#include "SplashScreen.h"
#include "StatusPanels.h"

namespace Testing {
namespace {

using Windows::TSplashScreen;

class StartUp : public TGuiFixture {};

bool Enabled(const Windows::TForm1& window, const char* action)
{
  // Looks up the action by object name, to check which server actions start-up leaves available.
  return window.Action(QLatin1String(action))->isEnabled();
}

TEST_F(StartUp, WithNoServerAnsweringItHostsOneAndConnectsToIt)
{
  // No server is started, so the search times out and the window hosts its own.
  auto window = StartWindow();
  ASSERT_TRUE(AssignedServer());
  ASSERT_TRUE(window->Session->IsConnected());
  EXPECT_EQ(window->Session->Host(), "127.0.0.1");
  EXPECT_EQ(window->Session->Port(), HostTcpPort) << "the configured port, not a fixed 2000";
  EXPECT_EQ(window->Session->LastSearch(), KlientU::TSearchEnd::TimedOut);
  // While hosting, AktiveServer is off and the command line and server settings are on.
  EXPECT_FALSE(Enabled(*window, "AktiveServer"));
  EXPECT_TRUE(Enabled(*window, "CommandLine"));
  EXPECT_TRUE(Enabled(*window, "ServerSettingU"));
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(window->SearchWindow(), nullptr);
  EXPECT_EQ(window->FoundWindow(), nullptr) << "no found notice for a server of its own";
  EXPECT_TRUE(Messages->Shown.empty());
  EXPECT_FALSE(window->StatusBar1->Text(2).isEmpty()) << "the computer's name";
  // The address panel shows what the name service answers for this machine's name. Links of
  // the LAN tests, running alongside in this namespace, can leave it with no IPv4 answer (glibc
  // then counts IPv6 as the only configured family); the panel then rightly stays empty.
  const std::string address = KlientU::FirstIPv4Address(QHostInfo::fromName(QHostInfo::localHostName()));
  if (!address.empty()) {
    EXPECT_TRUE(WaitUntil([&] { return window->StatusBar1->Text(3) == QString::fromStdString(address); }))
        << "the address, once looked up";
  }

  // Another user joins the hosted server; closing the window shuts it down for them.
  TLineClient other(HostTcpPort, "127.0.0.2");
  other.Send("STNJana");
  ASSERT_TRUE(other.ReadUntil("LCS").has_value());
  // Closing the window stops the hosted server and drops the session; the other user then reads
  // SDW.
  window->close();
  EXPECT_TRUE(window->Closed());
  EXPECT_FALSE(AssignedServer());
  EXPECT_EQ(window->Session, nullptr);
  EXPECT_TRUE(other.ReadUntil("SDW").has_value());
}

TEST_F(StartUp, WithAServerAnsweringTheFoundNoticeNamesItOnTopAndGoesByItself)
{
  // A running server answers the search, so the window connects to it instead of hosting.
  StartServer();
  auto window = StartWindow();
  ASSERT_TRUE(window->Session->IsConnected());
  EXPECT_EQ(window->Session->LastSearch(), KlientU::TSearchEnd::Answered);
  EXPECT_FALSE(AssignedServer());
  EXPECT_TRUE(Enabled(*window, "AktiveServer"));
  EXPECT_FALSE(Enabled(*window, "CommandLine"));
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(window->SearchWindow(), nullptr);

  TSplashScreen* found = window->FoundWindow();
  ASSERT_NE(found, nullptr);
  EXPECT_TRUE(found->isVisible());
  // The notice stays on top and shows only its label, with no stop button, strip or status bar.
  EXPECT_TRUE(found->windowFlags() & Qt::WindowStaysOnTopHint);
  auto* label = Child<QLabel>(found, "Label1");
  EXPECT_TRUE(label->isVisible());
  EXPECT_EQ(label->text(), QStringLiteral("Nalezený server je 127.0.0.1"));
  EXPECT_FALSE(Child<QToolButton>(found, "JvTransparentButton1")->isVisible());
  EXPECT_FALSE(Child<QWidget>(found, "JvWaitingGradient1")->isVisible());
  EXPECT_FALSE(Child<QWidget>(found, "StatusBar1")->isVisible());
  EXPECT_EQ(found->height(), TSplashScreen::DesignHeight - Windows::TStatusPanels::DesignHeight);

  // The QPointer turns null once the notice deletes itself.
  QPointer<TSplashScreen> watched(found);
  EXPECT_TRUE(WaitUntil([&] { return watched.isNull(); }, 4s + 10s)) << "the notice goes after four seconds";
  EXPECT_EQ(window->FoundWindow(), nullptr);
  EXPECT_TRUE(window->isVisible());
}

// Presses a button of the search window once, as soon as the window shows during the start-up.
class TSearchWindowButton {
public:
  // window is captured by reference, so it must outlive this object. The 20 ms timer can fire only
  // if FormCreate runs the event loop while it searches.
  TSearchWindowButton(const Windows::TForm1& window, const char* button)
  {
    QObject::connect(&Beat, &QTimer::timeout, [this, &window, button] {
      TSplashScreen* search = window.SearchWindow();
      // Waits for a visible search window; Pressed limits this to one click.
      if (Pressed || search == nullptr || !search->isVisible())
        return;
      Pressed = true;
      QTest::mouseClick(search->findChild<QToolButton*>(QLatin1String(button)), Qt::LeftButton);
      // Read straight after the click: true when the main window dropped the search window during
      // it.
      KnownGone = window.SearchWindow() == nullptr;
    });
    Beat.start(20);
  }
  bool Pressed = false;
  bool KnownGone = false;  // the main window had let go of the search window right after

private:
  QTimer Beat;
};

TEST_F(StartUp, StopSearchEndsTheSearchAtOnceAndTheClientHosts)
{
  // A search long enough that only the stop button can end it in time.
  SearchTime = 120s;
  auto window = NewWindow();
  TSearchWindowButton stop(*window, "JvTransparentButton1");
  window->FormCreate();
  EXPECT_TRUE(stop.Pressed);
  EXPECT_EQ(window->Session->LastSearch(), KlientU::TSearchEnd::Stopped);
  EXPECT_TRUE(AssignedServer());
  EXPECT_TRUE(window->Session->IsConnected());
  EXPECT_EQ(window->SearchWindow(), nullptr);
}

TEST_F(StartUp, ClosingTheSearchWindowLetsTheSearchRunOn)
{
  // Short enough for the search to time out during the test after its window is closed.
  SearchTime = 1500ms;
  auto window = NewWindow();
  TSearchWindowButton close(*window, "JvTransparentButton2");
  window->FormCreate();
  EXPECT_TRUE(close.Pressed);
  EXPECT_TRUE(close.KnownGone) << "the main window knows at once";
  EXPECT_EQ(window->Session->LastSearch(), KlientU::TSearchEnd::TimedOut);
  EXPECT_TRUE(window->Session->IsConnected());
  EXPECT_TRUE(window->isVisible());
}

// One start-up case: the settings file text and the values the window must start with.
struct TSettingsRow {
  const char* Case;
  const char* File;  // nullptr: no file at all
  const char* Nick;
  Protocol::TColor Color;
  const char* PublicFormat;
  bool Smileys;
  int TrayIcon;
  bool MinToTray;
};

TEST_F(StartUp, TheSettingsFileGivesTheStartingValuesAndItsDefaults)
{
  StartServer();
  // The rows show that section and key names ignore case, numbers may be written with 0x or $ (0x5
  // gives 5, $7 gives 7), a colour name is matched in any case (clred gives 0x0000FF), and values
  // that do not parse fall back to the defaults.
  const TSettingsRow rows[] = {
      {"no file: every default", nullptr, "System", 0, "[%0:s] %1:s : %2:s", true, 3, false},
      {"every key set",
       "[Klient]\nNick=Pepa\nBarva=$00FF8000\n[Zobrazeni]\nFormatZprav=%1:s: %2:s\nSmajl=0\n"
       "TrayIkona=0x5\nMinToTray=1\n",
       "Pepa", 0x00FF8000, "%1:s: %2:s", false, 5, true},
      {"names in any case, colour by name", "[KLIENT]\nnick=Eva\nBARVA=clred\n[zobrazeni]\nTRAYIKONA=$7\n", "Eva",
       0x0000FF, "[%0:s] %1:s : %2:s", true, 7, false},
      {"unreadable values take the defaults",
       "[Zobrazeni]\nSmajl=true\nMinToTray=yes\nTrayIkona=three\n[Klient]\nBarva=nonsense\n", "System", 0,
       "[%0:s] %1:s : %2:s", true, 3, false},
  };
  for (const TSettingsRow& row : rows) {
    SCOPED_TRACE(row.Case);
    // Each row starts with no file, removing any file left by the previous row.
    std::filesystem::remove(SettingsPath);
    if (row.File != nullptr)
      WriteSettings(row.File);
    auto window = StartWindow();
    // Only row.Nick's length is compared, so the session nick may carry more characters after it.
    EXPECT_EQ(window->Session->Nick.substr(0, std::string(row.Nick).size()), row.Nick);
    EXPECT_EQ(window->Session->Color, row.Color);
    EXPECT_EQ(window->PublicFormat, row.PublicFormat);
    EXPECT_EQ(window->WhisperFormat, "[%0:s] %1:s -> %3:s : %2:s");
    EXPECT_EQ(window->SmileyView->isVisible(), row.Smileys);
    EXPECT_EQ(window->TrayIconIndex, row.TrayIcon);
    EXPECT_EQ(window->MinToTray, row.MinToTray);
    EXPECT_EQ(window->StatusBar1->Text(1), QString::fromStdString(row.Nick));
    EXPECT_TRUE(Messages->Shown.empty());
    // Closed before the next row starts its own window.
    window->close();
  }
}

TEST_F(StartUp, AnUnreadableSettingsFileIsReportedAndStartUpGoesOn)
{
  StartServer();
  // A folder at the settings path makes reading the file fail.
  std::filesystem::create_directories(SettingsPath);  // a folder where the file should be
  auto window = StartWindow();
  ASSERT_EQ(Messages->Shown.size(), 1u);
  EXPECT_EQ(Messages->Shown[0].Caption, QStringLiteral("Chyba"));
  EXPECT_EQ(Messages->Shown[0].Text, QStringLiteral("Chyba při načítání souboru Nastaveni.ini"));
  EXPECT_EQ(Messages->Shown[0].Icon, QMessageBox::Critical);
  EXPECT_TRUE(window->Session->IsConnected());
  EXPECT_TRUE(window->isVisible());
  // The defaults apply after the failed read.
  EXPECT_EQ(window->PublicFormat, "[%0:s] %1:s : %2:s");
}

TEST_F(StartUp, ANickThatLooksLikeMarkupIsShownAsItIs)
{
  StartServer();
  WriteSettings("[Klient]\nNick=<img src=x><b>Pepa</b>\n");
  auto window = StartWindow();
  QLabel* panel = window->StatusBar1->Panel(1);
  EXPECT_EQ(panel->text(), QStringLiteral("<img src=x><b>Pepa</b>"));
  // Plain text, so the nick's markup is shown as written.
  EXPECT_EQ(panel->textFormat(), Qt::PlainText);
}

TEST_F(StartUp, AServerThatCannotStartIsExplainedAndTheWindowStaysUsable)
{
  // Something else holds the hosted server's discovery port.
  std::uint16_t port = 0;
  // The socket binds a port and writes it back into port; the environment variable then sends the
  // hosted server's discovery there.
  const int holder = BoundSocket(SOCK_DGRAM, port);
  ::setenv("CHAT_SERVER_UDP_PORT", std::to_string(port).c_str(), 1);
  // The socket stays open through start-up, so the hosted server cannot start.
  auto window = StartWindow();
  ::close(holder);
  EXPECT_FALSE(AssignedServer());
  // The session is not connected, because the failed server leaves it nothing to join.
  EXPECT_FALSE(window->Session->IsConnected());
  ASSERT_EQ(Messages->Shown.size(), 1u);
  EXPECT_EQ(Messages->Shown[0].Caption, QStringLiteral("Server"));
  EXPECT_TRUE(Messages->Shown[0].Text.startsWith(QStringLiteral("Server se nepodařilo spustit: ")));
  EXPECT_TRUE(Enabled(*window, "AktiveServer")) << "hosting can be tried again";
  EXPECT_FALSE(Enabled(*window, "CommandLine"));
  EXPECT_TRUE(window->isVisible());
}

}  // namespace
}  // namespace Testing
