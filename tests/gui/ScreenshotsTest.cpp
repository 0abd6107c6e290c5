// Pictures of the windows as a person sees them, saved under build/screenshots/ to be looked at:
// the main window after start-up, the search window searching and in its found mode, the connect
// dialog after a search, and a busy room.
#include <gtest/gtest.h>

#include <filesystem>

#include <QComboBox>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QTest>

#include "CodePage.h"
#include "Manualni.h"
#include "RoomFixture.h"
#include "ScriptedServers.h"
#include "SplashScreen.h"

namespace Testing {
namespace {

using Protocol::Utf8ToCp1250;

class Screenshots : public TRoomFixture {
protected:
  // Grabs the widget into name.png under the screenshot directory, creating that directory first;
  // a null grab or a failed save fails the test without stopping it.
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
  // The nick is converted to code page 1250 before it is written, the same conversion the room
  // messages below use.
  WriteSettings(Utf8ToCp1250("[Klient]\nNick=Jiřina\n"));
  StartRoomWindow();
  Save(Window.get(), "main-window");

  // Two separate search windows: one left searching, one switched to found mode with an address.
  Windows::TSplashScreen searching(Window.get());
  searching.show();
  Save(&searching, "search-window");
  Windows::TSplashScreen found(Window.get());
  found.show();
  found.ShowFound(QStringLiteral("192.168.1.10"));
  Save(&found, "search-window-found");

  // The scripted servers answer searches on a free port with two addresses. Pointing the session's
  // search port there gives the dialog exactly two results, which the combo count asserts.
  const std::uint16_t searchPort = FreeUdpPort();
  TScriptedServers servers(searchPort, Config.ClientUdpPort, {"127.0.0.2", "127.0.0.3"});
  Window->Session->Config.ServerUdpPort = searchPort;
  // The topic is changed under the engine state's lock before the dialog opens.
  Locked([](ServerU::TEngineState& s) { s.Topic = Utf8ToCp1250("(Páteční turnaj)"); });
  Windows::Tmanualni dialog(Window.get(), Window->Session.get());
  dialog.show();
  // Pressing Button3 runs the search that fills EName with one entry per scripted server.
  QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("Button3")), Qt::LeftButton);
  ASSERT_EQ(dialog.findChild<QComboBox*>(QStringLiteral("EName"))->count(), 2);
  Save(&dialog, "connect-dialog");
}

TEST_F(Screenshots, BusyRoom)
{
  StartRoomWindow();
  // A fixed size, so the long message below has to wrap.
  Window->resize(720, 420);
  Window->show();
  // Each message is its text, then "$#@", then the sender's colour; Cyril's whisper names Petr,
  // the window's nick, first.
  Room[0]->Send(Utf8ToCp1250("MSGAhoj všichni *1*$#@clBlue"));
  Room[1]->Send(Utf8ToCp1250("MSGNazdar Anno *12* jdeme dnes na oběd? *30*$#@clGreen"));
  Room[2]->Send(Utf8ToCp1250("SPTPetr$#@Psst, Petře, máš chvilku? *7*$#@clPurple"));
  ASSERT_TRUE(Room[2]->Sync());
  Server->SystemNotice(Utf8ToCp1250("Server se za hodinu restartuje"));
  // Dana stays in the room because dana lives until the end of the test, after the picture.
  auto dana = Join("Dana", "127.0.0.9");
  // Dana's arrival is on screen before the next message is sent.
  WaitForLine(QStringLiteral("Přišel Dana"));
  Room[0]->Send(
      Utf8ToCp1250("MSGVítej, Dano! Tohle je dlouhá zpráva, která se musí zalomit na další řádek, "
                   "aby se vešla do okna. *45*$#@clMaroon"));
  WaitForLine(QStringLiteral(".*Ann : Vítej.*"));
  Window->Septani->setCurrentIndex(3);  // whispering to Cyril
  // A selected row only makes the picture show a highlight.
  Window->Uzivatele->setCurrentRow(1);
  Save(Window.get(), "busy-room");
}

TEST_F(Screenshots, TwoWindowsChatting)
{
  StartRoomWindow();
  Windows::TStartOptions options = StartOptions();
  // Eva gets her own settings file, so the two windows in one process start with different nicks
  // and colours.
  const std::filesystem::path evaSettings = Temp / "eva.ini";
  WriteSettingsTo(evaSettings, "[Klient]\nNick=Eva\nBarva=clPurple\n");
  options.SettingsPath = QString::fromStdString(evaSettings.string());
  // A second loopback address lets the engine tell Eva's window apart from Petr's.
  options.SessionConfig.SourceAddress = "127.0.0.9";
  auto eva = std::make_unique<Windows::TForm1>(options);
  eva->FormCreate();
  // Both windows use the same engine, and Petr's session must list Eva before the chat starts.
  ASSERT_TRUE(WaitUntil([&] { return Window->Session->Users.IndexOf("Eva") >= 0; }));
  // Types as a user would: fills the input line and calls Button3Click, the click that sends it.
  const auto type = [](Windows::TForm1& window, const char* utf8) {
    window.InputLine->setText(QString::fromUtf8(utf8));
    window.Button3Click();
  };
  type(*Window, "Ahoj Evo, posílám ti fotky z výletu *1*");
  ASSERT_TRUE(WaitForLine(QStringLiteral(".*Petr : Ahoj Evo.*")));
  type(*eva, "Díky! Už se těším *12*");
  // Picking Petr in Eva's whisper box makes her next line a whisper, shown as "Eva -> Petr".
  eva->Septani->setCurrentIndex(eva->Septani->findText(QStringLiteral("Petr")));
  type(*eva, "A tu druhou mi pošli jen mně *7*");
  // Left unsent, so the picture shows text being typed.
  Window->InputLine->setText(QStringLiteral("Už to letí *30*"));
  ASSERT_TRUE(WaitForLine(QStringLiteral(".*Eva -> Petr : A tu druhou.*")));
  // A file on its way, as both windows show it.
  Window->Session->OnSendProgress(*Window->Session, "vylet.jpg", 1400 * 1024, 3500 * 1024, false);
  // Both progress callbacks are called directly, so no file actually moves.
  eva->Session->OnReceiveProgress(*eva->Session, "vylet.jpg", 1400 * 1024, -1, false);
  for (auto* window : {Window.get(), eva.get()})
    window->resize(520, 330);
  QTest::qWait(100);
  const QPixmap left = Window->grab();
  const QPixmap right = eva->grab();
  // The two grabs sit side by side with an 8-pixel dark gray gap, as tall as the taller one.
  QPixmap both(left.width() + right.width() + 8, std::max(left.height(), right.height()));
  both.fill(Qt::darkGray);
  QPainter painter(&both);
  painter.drawPixmap(0, 0, left);
  painter.drawPixmap(left.width() + 8, 0, right);
  // The painter is ended before the pixmap is saved, so the drawing is complete.
  painter.end();
  std::filesystem::create_directories(CHAT_SCREENSHOT_DIR);
  EXPECT_TRUE(both.save(QStringLiteral(CHAT_SCREENSHOT_DIR "/two-windows.png")));
}

}  // namespace
}  // namespace Testing
