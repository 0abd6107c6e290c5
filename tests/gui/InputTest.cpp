// The input line of the main window in a room on a real engine: messages, whispers, the local
// commands, the cipher key, pasting and sending, the smiley palette, and a file between two windows.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QLabel>
#include <QProgressBar>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QTextEdit>

#include "CodePage.h"
#include "RoomFixture.h"
#include "StatusPanels.h"

namespace Testing {
namespace {

namespace fs = std::filesystem;

// Fixture for the input line on a room engine. Window is the main window under test and Room holds
// the other clients in the room. What the window sends is read back by its source address,
// 127.0.0.1.
class Input : public TRoomFixture {
protected:
  // Types the text (QTest types ASCII only: other letters go in as a keyboard's input method would
  // put them) and presses Enter.
  void Type(const QString& text)
  {
    // Focus is set first so the key clicks reach the input line.
    Window->InputLine->setFocus();
    for (const QChar c : text) {
      // ASCII characters go through real key presses, so the line's own key handling runs for
      // them.
      if (c.unicode() < 128)
        QTest::keyClick(Window->InputLine, c.toLatin1());
      else
        Window->InputLine->insert(QString(c));
    }
    QTest::keyClick(Window->InputLine, Qt::Key_Return);
  }
  // Waits until the server receives this exact line from the window's address.
  bool Sent(const std::string& line) { return WaitForLineFrom("127.0.0.1", line); }
  // The lines the window's session sent since `from` (an index into LinesFrom), keep-alive left out.
  std::vector<std::string> SentSince(std::size_t from)
  {
    std::vector<std::string> lines = LinesFrom("127.0.0.1");
    // min clamps the count, so a `from` past the end leaves an empty list instead of an iterator
    // out of range.
    lines.erase(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(std::min(from, lines.size())));
    // Keep-alive lines may arrive at any moment, so dropping them lets comparisons see only what
    // typing caused.
    std::erase_if(lines, [](const std::string& line) { return line == "PIG" || line == "POG" || line == "GVR"; });
    return lines;
  }
};

TEST_F(Input, EnterSendsAMessageInTheSettingsColourAndEmptiesTheLine)
{
  WriteSettings("[Klient]\nNick=Petr\nBarva=clGreen\n");
  StartRoomWindow();
  Type(QStringLiteral("Ahoj všem"));
  // The colour from the settings follows the separator, and the Czech letters travel in
  // Windows-1250.
  EXPECT_TRUE(Sent(Protocol::Utf8ToCp1250("MSGAhoj všem$#@clGreen")));
  EXPECT_TRUE(Window->InputLine->text().isEmpty());
  const auto lines = LinesUntil(*Room[0], Protocol::Utf8ToCp1250("MSGPetr:Ahoj všem$#@clGreen"));
  ASSERT_FALSE(lines.empty());
  // Room members receive the line with the nick in front, and further fields follow another
  // separator.
  EXPECT_TRUE(lines.back().starts_with(Protocol::Utf8ToCp1250("MSGPetr:Ahoj všem$#@clGreen$#@")));
}

TEST_F(Input, AWhisperReachesOnlyItsAddressee)
{
  StartRoomWindow();
  Window->Septani->setCurrentIndex(2);  // Bob
  Type(QStringLiteral("jen pro tebe"));
  // The whisper goes out as its own line naming Bob.
  ASSERT_TRUE(Sent("SPTBob$#@jen pro tebe$#@clBlack"));
  Window->Septani->setCurrentIndex(0);
  Type(QStringLiteral("pro vsechny"));
  ASSERT_TRUE(Sent("MSGpro vsechny$#@clBlack"));
  const auto toBob = LinesUntil(*Room[1], "MSGPetr:pro vsechny");
  // Bob's lines are read up to the public message that followed, so the whisper must appear
  // exactly once before it.
  EXPECT_EQ(std::count_if(toBob.begin(), toBob.end(),
                          [](const std::string& line) { return line.find("jen pro tebe") != std::string::npos; }),
            1);
  for (const int other : {0, 2}) {
    // The other two room members must never have seen the whisper.
    const auto lines = LinesUntil(*Room[other], "MSGPetr:pro vsechny");
    EXPECT_TRUE(std::none_of(lines.begin(), lines.end(),
                             [](const std::string& line) { return line.find("jen pro tebe") != std::string::npos; }))
        << "a whisper leaked to " << other;
  }
}

TEST_F(Input, LocalCommandsAndServerCommands)
{
  StartRoomWindow();
  // This count lets SentSince skip everything sent before the test began.
  const std::size_t before = LinesFrom("127.0.0.1").size();

  Type(QStringLiteral("/nick Pepik"));
  ASSERT_TRUE(Sent("STNPepik"));
  // A nick change reaches the session, status panel 1 and the settings file alike.
  EXPECT_EQ(Window->Session->Nick, "Pepik");
  EXPECT_EQ(Window->StatusBar1->Text(1), QStringLiteral("Pepik"));
  EXPECT_EQ(Window->SettingsFile->ReadString("Klient", "Nick", ""), "Pepik");

  Type(QStringLiteral("/NICK"));  // no nick: nothing changes
  EXPECT_EQ(Window->Session->Nick, "Pepik");

  Window->AddLine(QStringLiteral("k smazani"), Qt::black, Windows::TLineStyle::SystemLine);
  Type(QStringLiteral("/Clear"));  // the word in any letter case
  // /Clear empties every shown line, including the system line added just before.
  EXPECT_EQ(Window->SmileyView->Lines.Count(), 0);

  Type(QStringLiteral("/ignore bob"));
  EXPECT_TRUE(Window->IsIgnored("Bob"));
  Type(QStringLiteral("/DEIGNORE BOB"));
  EXPECT_FALSE(Window->IsIgnored("Bob"));
  // The notices quote the nick as typed, keeping its letter case, while the match ignores case.
  EXPECT_EQ(ShownLines(), QStringList({"Uživatel bob bude ignorován", "Uživatel BOB již nebude ignorován"}));

  Type(QStringLiteral("/sendfile Nikdo"));  // nobody of that nick: no dialog, nothing sent
  Type(QStringLiteral("/xyz Abc  d"));      // not a local word: to the server as typed
  Type(QStringLiteral("/"));
  ASSERT_TRUE(Sent("CMD"));
  // Only three lines were sent. /sendfile for an unknown nick sent nothing, /xyz went out with its
  // double space kept, and a bare slash became "CMD".
  EXPECT_EQ(SentSince(before), (std::vector<std::string>{"STNPepik", "CMDxyz Abc  d", "CMD"}));
  EXPECT_TRUE(Messages->Shown.empty());

  Type(QStringLiteral("/reconnect"));
  EXPECT_TRUE(Window->Session->IsConnected());
  // /reconnect runs a fresh server search, and that search must end answered.
  EXPECT_EQ(Window->Session->LastSearch(), KlientU::TSearchEnd::Answered);
}

TEST_F(Input, AKeyOnBothSidesKeepsTheChatReadableAndTheKeyAppearsNowhere)
{
  StartRoomWindow();
  const std::string key = "tajne heslo";
  // The server and Ann switch to the key, while the window still uses the old one.
  Server->SetKey(key);
  Room[0]->SetKey(key);
  // The server says so in the old key; then the user types the new one.
  WaitForLine(QStringLiteral(".*System : Zprávy budou cryptovány jiným heslem"));

  Window->InputLine->setFocus();
  // keyClicks is used so the masking can be seen switching on as soon as the command word is
  // complete.
  QTest::keyClicks(Window->InputLine, QStringLiteral("/cryptpass"));
  EXPECT_EQ(Window->InputLine->echoMode(), QLineEdit::Password) << "masked as soon as the word is there";
  QTest::keyClicks(Window->InputLine, QStringLiteral(" tajne heslo"));
  QTest::keyClick(Window->InputLine, Qt::Key_Return);
  EXPECT_EQ(Window->Session->Key, key);
  EXPECT_TRUE(Window->InputLine->text().isEmpty());
  // The undo history is emptied too, so the key cannot be recovered from the line.
  EXPECT_FALSE(Window->InputLine->isUndoAvailable()) << "Ctrl+Z must not bring the key back";
  EXPECT_EQ(Window->InputLine->echoMode(), QLineEdit::Normal);

  Type(QStringLiteral("sifrovane"));
  ASSERT_TRUE(Sent("MSGsifrovane$#@clBlack"));
  const auto lines = LinesUntil(*Room[0], "MSGPetr:sifrovane");
  ASSERT_FALSE(lines.empty());
  // Ann's client, holding the same key, reads the window's message in plain text.
  EXPECT_TRUE(lines.back().starts_with("MSGPetr:sifrovane$#@"));
  Room[0]->Send("MSGodpoved$#@clBlack");
  WaitForLine(QStringLiteral(".*Ann : odpoved"));

  // The key must appear in no shown line, in the rich edit, in the tab-completion list or in the
  // stored settings.
  for (const QString& line : ShownLines())
    EXPECT_FALSE(line.contains(QStringLiteral("tajne"))) << line.toStdString();
  EXPECT_FALSE(Window->RichEdit1->toPlainText().contains(QStringLiteral("tajne")));
  EXPECT_FALSE(Window->InputLine->TabList.join(' ').contains(QStringLiteral("tajne")));
  std::ifstream settings(SettingsPath);
  const std::string stored((std::istreambuf_iterator<char>(settings)), std::istreambuf_iterator<char>());
  EXPECT_EQ(stored.find("tajne"), std::string::npos);

  // Without the slash the line is plain text again.
  Window->InputLine->setText(QStringLiteral("CRYPTPASS abc"));
  // The masking applies only to the slash command, not to the bare word.
  EXPECT_EQ(Window->InputLine->echoMode(), QLineEdit::Normal);
}

TEST_F(Input, PasteAndSendSendsWhatIsTypedThenEachLineOfTheClipboard)
{
  StartRoomWindow();
  // The paste-and-send action is looked up by its object name.
  QAction* paste = Window->findChild<QAction*>(QStringLiteral("Vloitaposlat1"));
  ASSERT_NE(paste, nullptr);
  // An empty clipboard: nothing, and the typed text stays.
  QApplication::clipboard()->clear();
  Window->InputLine->setText(QStringLiteral("prvni"));
  paste->trigger();
  // With an empty clipboard, the action leaves the typed text where it is and sends nothing.
  EXPECT_EQ(Window->InputLine->text(), QStringLiteral("prvni"));

  const std::size_t before = LinesFrom("127.0.0.1").size();
  // The clipboard mixes CRLF and LF line ends and contains an empty line.
  QApplication::clipboard()->setText(QStringLiteral("druha\r\n\r\ntreti\n/nick Novy\n"));
  paste->trigger();
  ASSERT_TRUE(Sent("STNNovy"));
  // The typed text goes first, then each non-empty clipboard line in order. The empty line is
  // skipped and the /nick line is handled as a command.
  EXPECT_EQ(SentSince(before),
            (std::vector<std::string>{"MSGprvni$#@clBlack", "MSGdruha$#@clBlack", "MSGtreti$#@clBlack", "STNNovy"}));
  EXPECT_TRUE(Window->InputLine->text().isEmpty());
}

TEST_F(Input, ThePalettePutsTheCodeAtTheCaret)
{
  StartRoomWindow();
  Window->show();
  EXPECT_EQ(Window->SmileysPerRow, 5) << "five pictures a row at the design size";
  auto* first = Window->findChild<QLabel*>(QStringLiteral("Smiley1"));
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->toolTip(), QStringLiteral("*1*"));
  // The palette is a grid of 24-pixel columns and 16-pixel rows, so Smiley6 opens the second row
  // and Smiley2 is the second column.
  EXPECT_EQ(Window->findChild<QLabel*>(QStringLiteral("Smiley6"))->pos(), QPoint(0, 16));
  EXPECT_EQ(Window->findChild<QLabel*>(QStringLiteral("Smiley2"))->pos(), QPoint(24, 0));

  // Switches to the page at index 1, where the palette sits.
  Window->PageControl1->setCurrentIndex(1);
  Window->InputLine->setText(QStringLiteral("ab"));
  // The caret is placed after "a". The click inserts "*12*" there and leaves the caret after it,
  // at 1+4 = 5.
  Window->InputLine->setCursorPosition(1);
  QTest::mouseClick(Window->findChild<QLabel*>(QStringLiteral("Smiley12")), Qt::LeftButton);
  EXPECT_EQ(Window->InputLine->text(), QStringLiteral("a*12*b"));
  EXPECT_EQ(Window->InputLine->cursorPosition(), 5);

  // The rows scroll; the pictures keep their columns.
  ASSERT_GT(Window->ScrollBar1->maximum(), 2);
  // Scrolling by 2 rows shifts every picture up by 32 pixels. Smiley1 moves to y=−32, and Smiley12
  // (row 2, column 1) lands at (24, 0).
  Window->ScrollBar1->setValue(2);
  EXPECT_EQ(first->pos(), QPoint(0, -32));
  EXPECT_EQ(Window->findChild<QLabel*>(QStringLiteral("Smiley12"))->pos(), QPoint(24, 0));
  // Tall enough for every row: no scroll bar, the pictures back at the top.
  Window->resize(Window->width(), 900);
  // The scroll bar hides only after the resize is processed, so the test polls for it.
  ASSERT_TRUE(WaitUntil([&] { return Window->ScrollBar1->isHidden(); }));
  EXPECT_EQ(first->pos(), QPoint(0, 0));
}

TEST_F(Input, AFileGoesFromOneWindowToAnotherByteForByteWithProgress)
{
  // Eva's window, with a settings file of its own, from another address.
  const fs::path evaSettings = Temp / "eva.ini";
  std::ofstream(evaSettings) << "[Klient]\nNick=Eva\n";
  StartRoomWindow();
  Windows::TStartOptions options = StartOptions();
  options.SettingsPath = QString::fromStdString(evaSettings.string());
  // A different source address makes Eva's window count as another machine.
  options.SessionConfig.SourceAddress = "127.0.0.9";
  auto eva = std::make_unique<Windows::TForm1>(options);
  eva->FormCreate();
  // A received file lands in this folder unless the save dialog picks another place.
  eva->Session->ReceivedFolder = QString::fromStdString((Temp / "eva-received").string());
  ASSERT_TRUE(WaitUntil([&] { return Window->Session->Users.IndexOf("Eva") >= 0; }));

  // The file is 3 MiB plus 5 bytes, and the pattern i*7+i/1000 makes the bytes vary with position,
  // so a lost, doubled or shifted block changes the content.
  std::string bytes(3 * 1024 * 1024 + 5, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i)
    bytes[i] = static_cast<char>(i * 7 + i / 1000);
  const fs::path source = Temp / "fotka.jpg";
  std::ofstream(source, std::ios::binary) << bytes;
  const fs::path target = Temp / "ulozena.jpg";

  // The open dialog is answered with the source file and the save dialog with the target path.
  TWindowDriver pick("OpenDialog1", [&](QWidget* dialog) { AnswerFileDialog(dialog, source); });
  TWindowDriver save("SaveDialog1", [&](QWidget* dialog) { AnswerFileDialog(dialog, target); });
  // The spy counts value changes on the sender's transfer bar.
  QSignalSpy sending(Window->findChild<QProgressBar*>(QStringLiteral("TransferBar")), &QProgressBar::valueChanged);
  Type(QStringLiteral("/sendfile eva"));
  EXPECT_TRUE(pick.Acted());
  // The test waits up to 30 s for the saved file to reach the full size.
  ASSERT_TRUE(WaitUntil([&] { return fs::exists(target) && fs::file_size(target) == bytes.size(); }, 30s));
  std::ifstream saved(target, std::ios::binary);
  const std::string received((std::istreambuf_iterator<char>(saved)), std::istreambuf_iterator<char>());
  EXPECT_TRUE(received == bytes) << "the file arrived changed";
  EXPECT_GT(sending.count(), 0) << "the sender saw progress";
  auto* receiving = eva->findChild<QProgressBar*>(QStringLiteral("TransferBar"));
  // The receiver's bar names the sent file, and both bars hide once the transfer is done.
  EXPECT_TRUE(receiving->format().startsWith(QStringLiteral("Přijímám fotka.jpg")))
      << receiving->format().toStdString();
  EXPECT_TRUE(WaitUntil([&] { return receiving->isHidden(); }));
  EXPECT_TRUE(Window->findChild<QProgressBar*>(QStringLiteral("TransferBar"))->isHidden());
  EXPECT_TRUE(Messages->Shown.empty());
}

}  // namespace
}  // namespace Testing
