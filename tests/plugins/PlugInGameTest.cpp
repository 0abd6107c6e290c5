// The example plug-in between two users: two main windows in one room of a real engine, each with
// its own copy of piskvorky.so (two installations: two libraries with their own state), play a
// whole game over "CBE"; a third user sends hostile data meanwhile; and the picture of it all.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QTest>

#include "CodePage.h"
#include "PlugInHost.h"
#include "PlugInTesting.h"
#include "RoomFixture.h"

namespace Testing {
namespace {

namespace fs = std::filesystem;

class PlugInGame : public TRoomFixture {
protected:
  void SetUp() override
  {
    TRoomFixture::SetUp();
    for (const fs::path& folder : {PetrFolder(), EvaFolder()}) {
      fs::create_directories(folder);
      fs::copy_file(PISKVORKY_PATH, folder / "piskvorky.so");
    }
    PlugInFolders = {QString::fromStdString(PetrFolder().string())};
    WriteSettings(Protocol::Utf8ToCp1250("[Klient]\nNick=Petr\n"));
    StartRoomWindow();
    Windows::TStartOptions options = StartOptions();
    const fs::path evaSettings = Temp / "eva.ini";
    WriteSettingsTo(evaSettings, "[Klient]\nNick=Eva\nBarva=clPurple\n");
    options.SettingsPath = QString::fromStdString(evaSettings.string());
    options.SessionConfig.SourceAddress = "127.0.0.9";
    options.PlugInFolders = {QString::fromStdString(EvaFolder().string())};
    Eva = std::make_unique<Windows::TForm1>(options);
    Eva->FormCreate();
    ASSERT_TRUE(WaitUntil([&] { return Window->Session->Users.IndexOf("Eva") >= 0; }));
  }
  void TearDown() override
  {
    Eva.reset();
    TRoomFixture::TearDown();
  }

  fs::path PetrFolder() const { return Temp / "petr" / "Plug-Ins"; }
  fs::path EvaFolder() const { return Temp / "eva" / "Plug-Ins"; }

  // Starts the game in that window and gives its game window.
  static QWidget* StartGame(Windows::TForm1& window)
  {
    EXPECT_EQ(window.Action(QStringLiteral("SpustPlugIn"))->text(), QStringLiteral("Spusť Piškvorky"));
    window.Action(QStringLiteral("SpustPlugIn"))->trigger();
    EXPECT_TRUE(window.PlugIns->Running());
    auto* game = window.findChild<QWidget*>(QStringLiteral("Piskvorky"));
    EXPECT_NE(game, nullptr);
    return game;
  }
  static QPushButton* Button(QWidget* game, const QString& name)
  {
    auto* button = game->findChild<QPushButton*>(name);
    EXPECT_NE(button, nullptr) << name.toStdString();
    return button;
  }
  static QPushButton* Cell(QWidget* game, int cell) { return Button(game, QStringLiteral("Pole%1").arg(cell)); }
  static QString Status(QWidget* game) { return game->findChild<QLabel*>(QStringLiteral("Stav"))->text(); }
  static QString Board(QWidget* game)
  {
    QString cells;
    for (int cell = 0; cell < 9; ++cell)
      cells += Cell(game, cell)->text().isEmpty() ? QStringLiteral(".") : Cell(game, cell)->text();
    return cells;
  }
  // `mover` plays `cell`; returns once the other side shows it.
  static void Move(QWidget* mover, QWidget* other, int cell)
  {
    ASSERT_TRUE(WaitUntil([&] { return Cell(mover, cell)->isEnabled(); })) << "cell " << cell << " cannot be played";
    Cell(mover, cell)->click();
    ASSERT_TRUE(WaitUntil([&] { return !Cell(other, cell)->text().isEmpty(); }))
        << "move " << cell << " did not arrive";
  }

  std::unique_ptr<Windows::TForm1> Eva;
};

TEST_F(PlugInGame, TwoUsersPlayAWholeGameAndHostileDataChangesNothing)
{
  QWidget* petr = StartGame(*Window);
  QWidget* eva = StartGame(*Eva);
  ASSERT_TRUE(petr && eva);

  auto* opponents = petr->findChild<QComboBox*>(QStringLiteral("Souperi"));
  ASSERT_TRUE(WaitUntil([&] { return opponents->findText(QStringLiteral("Eva")) >= 0; }));
  opponents->setCurrentIndex(opponents->findText(QStringLiteral("Eva")));
  Button(petr, QStringLiteral("Vyzvat"))->click();
  ASSERT_TRUE(WaitUntil([&] { return Button(eva, QStringLiteral("Prijmout"))->isVisible(); }));
  EXPECT_EQ(Status(eva), QStringLiteral("Petr tě vyzývá ke hře."));
  Button(eva, QStringLiteral("Prijmout"))->click();

  Move(petr, eva, 0);
  Move(eva, petr, 4);
  Move(petr, eva, 1);

  // Ann, who is not in this game, sends Eva what she should not; the last line is an invitation,
  // which Eva declines as busy: her answer is the barrier behind all of it.
  const std::string board = Board(eva).toStdString();
  for (const std::string& data :
       {std::string("PISKVORKY TAH 8"), std::string("PISKVORKY TAH 99"), std::string("PISKVORKY KONEC"),
        std::string("PISKVORKY PRIJATO"), std::string("OFF"), std::string("\x01\x02\xff"), std::string(),
        std::string("PISKVORKY TAH 2$#@PISKVORKY TAH 3"), std::string(16000, 'x')})
    Room[0]->Send("CBEEva$#@" + data);
  Room[0]->Send("CBEEva$#@PISKVORKY VYZVA");
  ASSERT_TRUE(WaitForLineFrom("127.0.0.9", "CBEAnn$#@PISKVORKY ODMITNUTO"));
  EXPECT_EQ(Board(eva).toStdString(), board);
  EXPECT_EQ(Status(eva), QStringLiteral("Hra s Petr, hraješ za kolečka. Jsi na tahu."));
  // Ann's move onto cell 8 was not taken: the cell is still free for Eva.
  EXPECT_TRUE(Cell(eva, 8)->isEnabled());

  Move(eva, petr, 8);
  Move(petr, eva, 2);
  EXPECT_EQ(Board(petr), QStringLiteral("XXX.O...O"));
  EXPECT_EQ(Board(eva), Board(petr));
  EXPECT_EQ(Status(petr), QStringLiteral("Vyhrál jsi! Gratuluji."));
  EXPECT_EQ(Status(eva), QStringLiteral("Vyhrál Petr."));
  for (int cell = 0; cell < 9; ++cell)
    EXPECT_FALSE(Cell(eva, cell)->isEnabled()) << cell;

  // The picture: both chats above, both games below.
  for (auto* window : {Window.get(), Eva.get()})
    window->resize(480, 300);
  QTest::qWait(100);  // layouts settle
  const QPixmap pictures[] = {Window->grab(), Eva->grab(), petr->grab(), eva->grab()};
  const int width = std::max(pictures[0].width() + pictures[1].width(), pictures[2].width() + pictures[3].width()) + 8;
  const int height =
      std::max(pictures[0].height(), pictures[1].height()) + std::max(pictures[2].height(), pictures[3].height()) + 8;
  QPixmap both(width, height);
  both.fill(Qt::darkGray);
  QPainter painter(&both);
  painter.drawPixmap(0, 0, pictures[0]);
  painter.drawPixmap(pictures[0].width() + 8, 0, pictures[1]);
  const int below = std::max(pictures[0].height(), pictures[1].height()) + 8;
  painter.drawPixmap(0, below, pictures[2]);
  painter.drawPixmap(pictures[0].width() + 8, below, pictures[3]);
  painter.end();
  fs::create_directories(CHAT_SCREENSHOT_DIR);
  EXPECT_TRUE(both.save(QStringLiteral(CHAT_SCREENSHOT_DIR "/piskvorky.png")));

  // "Ukončit plug-in": Petr's copy goes away entirely, and his chat answers "OFF" again.
  Button(petr, QStringLiteral("Ukoncit"))->click();
  ASSERT_TRUE(WaitUntil([&] { return !Window->PlugIns->Running(); }));
  EXPECT_FALSE(Mapped(PetrFolder() / "piskvorky.so"));
  EXPECT_TRUE(Window->PlugIns->KeptLoaded().isEmpty());
  EXPECT_EQ(Window->findChild<QWidget*>(QStringLiteral("Piskvorky")), nullptr);
  Room[1]->Send("CBEPetr$#@PISKVORKY VYZVA");
  EXPECT_TRUE(WaitForLineFrom("127.0.0.1", "CBEBob$#@OFF"));
}

TEST_F(PlugInGame, AnInvitationToAChatWithoutThePlugInEndsAtOnce)
{
  QWidget* petr = StartGame(*Window);
  auto* opponents = petr->findChild<QComboBox*>(QStringLiteral("Souperi"));
  ASSERT_TRUE(WaitUntil([&] { return opponents->findText(QStringLiteral("Eva")) >= 0; }));
  opponents->setCurrentIndex(opponents->findText(QStringLiteral("Eva")));
  Button(petr, QStringLiteral("Vyzvat"))->click();
  ASSERT_TRUE(WaitUntil([&] { return Status(petr) == QStringLiteral("Eva nemá spuštěné Piškvorky."); }))
      << Status(petr).toStdString();
}

}  // namespace
}  // namespace Testing
