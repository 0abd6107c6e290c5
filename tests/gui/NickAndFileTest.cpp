// The dialogs that a room's events open in the main window: a new nick when the server refuses
// one, and where to save a file another user sent.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QStandardPaths>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "RoomFixture.h"
#include "SettingsFile.h"
#include "StatusPanels.h"

namespace Testing {
namespace {

namespace fs = std::filesystem;

// Reads the whole file in binary mode, so an embedded NUL and CRLF survive and the bytes compare
// exactly with what was sent.
std::string Read(const fs::path& path)
{
  std::ifstream file(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

class NickAndFile : public TRoomFixture {
protected:
  // Reads Klient/Nick back from the settings file on disk, with an empty default, so it checks
  // what was saved and not the session's copy.
  std::string StoredNick()
  {
    return Settings::TSettingsFile(QString::fromStdString(SettingsPath.string())).ReadString("Klient", "Nick", "");
  }
};

TEST_F(NickAndFile, ARefusedNickIsReplacedByTheOneTypedInTheDialog)
{
  WriteSettings("[Klient]\nNick=Ann\n");  // taken
  Messages->NewNick.clear();
  // Each flag is set inside the driver's callback and checked only after StartRoomWindow returns.
  bool escapeIgnored = false, closeIgnored = false, emptyRefused = false;
  TWindowDriver typist("NewNickF", [&](QWidget* dialog) {
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Nový nick"));
    auto* ok = dialog->findChild<QPushButton*>(QStringLiteral("Button1"));
    emptyRefused = !ok->isEnabled();
    QTest::keyClick(dialog, Qt::Key_Escape);
    // Escape and close() are both tried before anything is typed, and the dialog must still be
    // visible after each.
    escapeIgnored = dialog->isVisible();
    dialog->close();
    closeIgnored = dialog->isVisible();
    QTest::keyClicks(dialog->findChild<QLineEdit*>(QStringLiteral("NewNick")), QStringLiteral("Petra"));
    ok->click();
  });
  StartRoomWindow();
  EXPECT_TRUE(typist.Acted());
  EXPECT_TRUE(emptyRefused) << "OK waits for a nick";
  EXPECT_TRUE(escapeIgnored);
  EXPECT_TRUE(closeIgnored);
  EXPECT_TRUE(WaitUntil([&] { return IndexOfNick("Petra") != -1; }));
  // The new nick must reach the session, the settings file and status panel 1 alike.
  EXPECT_EQ(Window->Session->Nick, "Petra");
  EXPECT_EQ(StoredNick(), "Petra");
  EXPECT_EQ(Window->StatusBar1->Text(1), QStringLiteral("Petra"));
}

TEST_F(NickAndFile, ADialogEndedOtherThanWithOkGivesTheNickADigit)
{
  WriteSettings("[Klient]\nNick=Ann\n");
  Messages->NewNick.clear();
  TWindowDriver ender("NewNickF", [](QWidget* dialog) { static_cast<QDialog*>(dialog)->done(QDialog::Rejected); });
  StartRoomWindow();
  EXPECT_TRUE(ender.Acted());
  const std::string nick = Window->Session->Nick;
  // The fallback nick is the refused nick with one digit added, so a three-letter nick gives a
  // length of 4.
  ASSERT_EQ(nick.size(), 4u);
  // The char is cast to unsigned char because isdigit is undefined for negative values other than
  // EOF.
  EXPECT_TRUE(nick.starts_with("Ann") && std::isdigit(static_cast<unsigned char>(nick[3]))) << nick;
  EXPECT_TRUE(WaitUntil([&] { return IndexOfNick(nick) != -1; }));
  EXPECT_EQ(StoredNick(), nick);
  EXPECT_EQ(Window->StatusBar1->Text(1), QString::fromStdString(nick));
}

class ReceivedFile : public NickAndFile {
protected:
  // The room window starts first, the received folder is pointed into Temp, and the sender waits
  // until it lists Petr, because SendFile needs his index.
  void SetUp() override
  {
    NickAndFile::SetUp();
    StartRoomWindow();
    Window->Session->ReceivedFolder = QString::fromStdString((Temp / "received").string());
    Sender = std::make_unique<KlientU::TKlient>(SessionConfig());
    Sender->Nick = "Dana";
    ASSERT_TRUE(Sender->Connect("127.0.0.1", Server->GetPort()));
    ASSERT_TRUE(WaitUntil([&] { return Sender->Users.IndexOf("Petr") >= 0; }));
    Source = Temp / "zprava.txt";
    std::ofstream(Source, std::ios::binary) << Bytes;
    fs::create_directories(Temp / "saved");
  }
  void TearDown() override
  {
    Sender.reset();
    NickAndFile::TearDown();
  }
  // Sends to Petr's index in the sender's own user list, looked up afresh at each call.
  void Send() { Sender->SendFile(QString::fromStdString(Source.string()), Sender->Users.IndexOf("Petr")); }
  fs::path Received() const { return Temp / "received" / "zprava.txt"; }

  std::unique_ptr<KlientU::TKlient> Sender;
  fs::path Source;
  // The explicit length of 15 keeps the embedded NUL, which would otherwise end the literal. The
  // 100000 'x' bytes make the file 100015 bytes long.
  const std::string Bytes = std::string("obsah\0souboru\r\n", 15) + std::string(100000, 'x');
};

// Accepts the save dialog with `target`, after `before` has run on it.
TWindowDriver SaveAs(const fs::path& target, std::function<void(QFileDialog*)> before = {})
{
  return TWindowDriver("SaveDialog1", [target, before](QWidget* widget) {
    auto* dialog = static_cast<QFileDialog*>(widget);
    EXPECT_TRUE(dialog->windowTitle().contains(QStringLiteral("zprava.txt"))) << "the dialog names the file";
    const QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    // The start folder must be the Downloads location when that is known and exists, and the home
    // folder otherwise.
    EXPECT_EQ(dialog->directory().absolutePath(),
              QDir(!downloads.isEmpty() && QDir(downloads).exists() ? downloads : QDir::homePath()).absolutePath())
        << "it opens where received files are looked for";
    // An empty before, which is the default, is skipped.
    if (before)
      before(dialog);
    AnswerFileDialog(dialog, target);
  });
}

TEST_F(ReceivedFile, SavingMovesItOutOfTheReceivedFolder)
{
  const fs::path target = Temp / "saved" / "ulozeno.txt";
  TWindowDriver save = SaveAs(target);
  Send();
  // Allows up to 20 s for the transfer and the save, and goes on only once the target exists.
  ASSERT_TRUE(WaitUntil([&] { return fs::exists(target); }, 20s));
  EXPECT_TRUE(save.Acted());
  EXPECT_EQ(Read(target), Bytes);
  // The received copy is gone, so saving moved the file rather than copying it.
  EXPECT_FALSE(fs::exists(Received()));
  EXPECT_TRUE(Messages->Shown.empty());
}

TEST_F(ReceivedFile, ReplacingAFileAsksFirst)
{
  const fs::path target = Temp / "saved" / "stary.txt";
  // A file already at the target makes the save ask before it replaces the file.
  std::ofstream(target) << "stary obsah";
  TWindowDriver save = SaveAs(target);
  Send();
  // Waits until the target holds the sent bytes, not merely until it exists, since it existed
  // before the save.
  ASSERT_TRUE(WaitUntil([&] { return save.Acted() && Read(target) == Bytes; }, 20s));
  ASSERT_EQ(Messages->Shown.size(), 1u) << "the question whether to replace it";
  EXPECT_TRUE(Messages->Shown[0].Text.contains(QStringLiteral("stary.txt")));
  EXPECT_FALSE(fs::exists(Received()));
}

TEST_F(ReceivedFile, CancellingLeavesItInTheReceivedFolder)
{
  TWindowDriver cancel("SaveDialog1", [](QWidget* dialog) { static_cast<QFileDialog*>(dialog)->reject(); });
  Send();
  ASSERT_TRUE(WaitUntil([&] { return cancel.Acted(); }, 20s));
  // The file stays whole in the received folder.
  EXPECT_EQ(Read(Received()), Bytes);
}

TEST_F(ReceivedFile, AMoveThatFailsSaysWhy)
{
  // The stored file goes away before it can be moved.
  TWindowDriver save = SaveAs(Temp / "saved" / "nikdy.txt", [this](QFileDialog*) { fs::remove(Received()); });
  Send();
  // Waits for the shown message, then checks that it is an error and that no target file was made.
  ASSERT_TRUE(WaitUntil([&] { return !Messages->Shown.empty(); }, 20s));
  EXPECT_EQ(Messages->Shown[0].Caption, QStringLiteral("Chyba"));
  EXPECT_TRUE(Messages->Shown[0].Text.startsWith(QStringLiteral("Soubor se nepodařilo uložit")))
      << Messages->Shown[0].Text.toStdString();
  EXPECT_FALSE(fs::exists(Temp / "saved" / "nikdy.txt"));
}

}  // namespace
}  // namespace Testing
