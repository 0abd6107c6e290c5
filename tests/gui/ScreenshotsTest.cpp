// Pictures of the windows as a person sees them, saved under build/screenshots/ to be looked at:
// the main window after start-up, the search window searching and in its found mode, and the
// connect dialog after a search.
#include <gtest/gtest.h>

#include <filesystem>

#include <QComboBox>
#include <QPixmap>
#include <QPushButton>
#include <QTest>

#include "CodePage.h"
#include "GuiFixture.h"
#include "Manualni.h"
#include "ScriptedServers.h"
#include "SplashScreen.h"

namespace Testing {
namespace {

class Screenshots : public TGuiFixture {
protected:
  void Save(QWidget* window, const char* name)
  {
    std::filesystem::create_directories(CHAT_SCREENSHOT_DIR);
    const std::string path = std::string(CHAT_SCREENSHOT_DIR) + "/" + name + ".png";
    QTest::qWait(100);  // the busy strip and the layouts settle
    const QPixmap picture = window->grab();
    EXPECT_FALSE(picture.isNull()) << name;
    EXPECT_TRUE(picture.save(QString::fromStdString(path))) << path;
  }
};

TEST_F(Screenshots, MainWindowSearchWindowAndConnectDialog)
{
  StartServer();
  WriteSettings(Protocol::Utf8ToCp1250("[Klient]\nNick=Jiřina\n"));
  auto window = StartWindow();
  ASSERT_TRUE(window->Session->IsConnected());
  Save(window.get(), "main-window");

  Windows::TSplashScreen searching(window.get());
  searching.show();
  Save(&searching, "search-window");
  Windows::TSplashScreen found(window.get());
  found.show();
  found.ShowFound(QStringLiteral("192.168.1.10"));
  Save(&found, "search-window-found");

  const std::uint16_t searchPort = FreeUdpPort();
  TScriptedServers servers(searchPort, Config.ClientUdpPort, {"127.0.0.2", "127.0.0.3"});
  window->Session->Config.ServerUdpPort = searchPort;
  Locked([](ServerU::TServer& server) { server.Topic = Protocol::Utf8ToCp1250("(Páteční turnaj)"); });
  Windows::Tmanualni dialog(window.get(), window->Session.get());
  dialog.show();
  QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("Button3")), Qt::LeftButton);
  ASSERT_EQ(dialog.findChild<QComboBox*>(QStringLiteral("EName"))->count(), 2);
  Save(&dialog, "connect-dialog");
}

}  // namespace
}  // namespace Testing
