// The main window in a room of scripted users on a real engine: the lines it shows, the three lists
// it keeps equal to the session's, the whisper target and the ignored users that follow their
// nicks, and the successor that hosts when the server goes.
#include <gtest/gtest.h>

#include <QAction>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTest>
#include <QTextEdit>

#include "CodePage.h"
#include "ServerExports.h"
#include "RoomFixture.h"

namespace Testing {
namespace {

using Windows::TLineStyle;

class RoomEvents : public TRoomFixture {};

TEST_F(RoomEvents, ArrivalsDeparturesNickAndRightsChangesKeepTheListsEqual)
{
  StartRoomWindow();
  ExpectListsMatchSession();
  EXPECT_EQ(UserItems(), QStringList({"Ann", "Bob", "Cyril"}));

  auto dana = Join("Dana", "127.0.0.9");
  ASSERT_TRUE(WaitUntil([&] { return Window->Uzivatele->count() == 4; }));
  ExpectListsMatchSession();
  const Controls::TStringRES* arrived = WaitForLine(QStringLiteral("Přišel Dana"));
  ASSERT_NE(arrived, nullptr);
  EXPECT_EQ(arrived->Font->Color, QColor(Qt::red));
  EXPECT_EQ(arrived->Font->Font.pointSize(), 7);
  EXPECT_TRUE(arrived->Font->Font.bold());

  Room[1].reset();  // Bob goes
  ASSERT_TRUE(WaitUntil([&] { return Window->Uzivatele->count() == 3; }));
  ExpectListsMatchSession();
  EXPECT_EQ(UserItems(), QStringList({"Ann", "Cyril", "Dana"}));
  WaitForLine(QStringLiteral("Odešel Bob"));

  Room[2]->Send("STNCyrilek");
  WaitForLine(QStringLiteral("Uživatel Cyril změnil nick na Cyrilek"));
  ExpectListsMatchSession();
  EXPECT_EQ(UserItems(), QStringList({"Ann", "Cyrilek", "Dana"}));

  // Rights: only the count is written again; the window adds no notice of its own.
  const int lines = Window->SmileyView->Lines.Count();
  Window->Session->SendCommand("OP Ann");
  ASSERT_TRUE(WaitUntil([&] { return Window->Session->Users.Item(0).Rights == 0; }));
  ExpectListsMatchSession();
  for (const QString& line : ShownLines().mid(lines))
    EXPECT_FALSE(line.startsWith(QStringLiteral("Přišel")) || line.startsWith(QStringLiteral("Odešel")) ||
                 line.startsWith(QStringLiteral("Uživatel")))
        << line.toStdString();
}

TEST_F(RoomEvents, TheWhisperTargetStaysWithItsUserAndFallsBackWithANotice)
{
  StartRoomWindow();
  Window->Septani->setCurrentIndex(2);  // Bob
  EXPECT_EQ(Window->UserLists->WhisperTarget(), "Bob");

  Room[0].reset();  // Ann, above Bob, goes
  ASSERT_TRUE(WaitUntil([&] { return Window->Uzivatele->count() == 2; }));
  EXPECT_EQ(WhisperItems(), QStringList({"Všem (2)", "Bob", "Cyril"}));
  EXPECT_EQ(Window->Septani->currentText(), QStringLiteral("Bob")) << "the target stays with its user";

  Room[2]->Send("STNKarel");  // Cyril, below, changes nick: nothing moves
  WaitForLine(QStringLiteral("Uživatel Cyril změnil nick na Karel"));
  EXPECT_EQ(Window->Septani->currentText(), QStringLiteral("Bob"));

  Room[1]->Send("STNBobes");  // the target itself changes nick: the target follows
  WaitForLine(QStringLiteral("Uživatel Bob změnil nick na Bobes"));
  EXPECT_EQ(Window->Septani->currentText(), QStringLiteral("Bobes"));
  EXPECT_EQ(Window->UserLists->WhisperTarget(), "Bobes");

  Room[1].reset();  // the target goes: back to everybody, and the user is told
  ASSERT_TRUE(WaitUntil([&] { return Window->Uzivatele->count() == 1; }));
  EXPECT_EQ(Window->Septani->currentIndex(), 0);
  EXPECT_TRUE(Window->UserLists->WhisperTarget().empty());
  const QStringList lines = ShownLines();
  const auto left = lines.indexOf(QStringLiteral("Odešel Bobes"));
  ASSERT_GE(left, 0);
  ASSERT_GT(lines.size(), left + 1);
  EXPECT_EQ(lines[left + 1], QStringLiteral("Šeptání uživateli Bobes skončilo, zprávy půjdou všem"));
}

TEST_F(RoomEvents, MessagesShowInTheirFormatsFontsAndColours)
{
  StartRoomWindow();
  const QString time = QStringLiteral("\\d\\d:\\d\\d:\\d\\d");
  // The server's welcome comes from System, small.
  const Controls::TStringRES* welcome =
      WaitForLine(QStringLiteral("\\[%1\\] System -> Petr : Jste připojen k serveru .*").arg(time));
  ASSERT_NE(welcome, nullptr);
  EXPECT_EQ(welcome->Font->Font.pointSize(), 7);
  EXPECT_TRUE(welcome->Font->Font.bold());

  Room[0]->Send("MSGAhoj *12*$#@clBlue");
  const Controls::TStringRES* message = WaitForLine(QStringLiteral("\\[%1\\] Ann : Ahoj \\*12\\*").arg(time));
  ASSERT_NE(message, nullptr);
  EXPECT_EQ(message->Font->Color, QColor(Qt::blue));
  EXPECT_EQ(message->Font->Font.pointSize(), 8);
  EXPECT_TRUE(message->Font->Font.bold());
  EXPECT_EQ(message->Font->Font.family(), QStringLiteral("Tahoma"));

  Room[1]->Send("SPTPetr$#@psst$#@clGreen");
  const Controls::TStringRES* whisper = WaitForLine(QStringLiteral("\\[%1\\] Bob -> Petr : psst").arg(time));
  ASSERT_NE(whisper, nullptr);
  EXPECT_EQ(whisper->Font->Color, QColor(0, 128, 0));

  // The own message comes back with the own nick.
  Window->Session->SendMessage(Windows::FromUi(QStringLiteral("Zdravím")), -1);
  WaitForLine(QStringLiteral("\\[%1\\] Petr : Zdravím").arg(time));

  Window->PublicFormat = "%1:s -> %3:s: %2:s";
  Room[2]->Send("MSGHej$#@clBlack");
  WaitForLine(QStringLiteral("Cyril -> Všem: Hej"));
}

TEST_F(RoomEvents, AFormatThatCannotBeAppliedShowsNoLineAndIsReportedOnce)
{
  StartRoomWindow();
  Window->PublicFormat = "[%0:d] %1:s";
  Room[0]->Send("MSGprvni$#@clBlack");
  ASSERT_TRUE(Room[0]->Sync());
  Room[1]->Send("MSGdruha$#@clBlack");
  ASSERT_TRUE(Room[1]->Sync());
  // A whisper, in its own valid format, comes after both: once it shows, both were handled.
  Room[1]->Send("SPTPetr$#@hotovo$#@clBlack");
  WaitForLine(QStringLiteral(".*Bob -> Petr : hotovo"));
  const QStringList lines = ShownLines();
  EXPECT_EQ(lines.filter(QStringLiteral("nelze použít")).size(), 1);
  EXPECT_TRUE(lines.filter(QStringLiteral("prvni")).isEmpty());
  EXPECT_TRUE(lines.filter(QStringLiteral("druha")).isEmpty());
}

TEST_F(RoomEvents, AnIgnoredUserStaysIgnoredByNickWhenSomebodyAboveLeaves)
{
  StartRoomWindow();
  Window->Ignore("cyril");  // any letter case
  WaitForLine(QStringLiteral("Uživatel cyril bude ignorován"));
  EXPECT_EQ(Window->SmileyView->Lines[Window->SmileyView->Lines.Count() - 1].Font->Color, QColor(Qt::blue));
  Window->Ignore("Nikdo");  // not present: nothing
  EXPECT_EQ(ShownLines().filter(QStringLiteral("Nikdo")).size(), 0);

  Room[0].reset();  // Ann, above Cyril, goes
  ASSERT_TRUE(WaitUntil([&] { return Window->Uzivatele->count() == 2; }));
  Room[2]->Send("MSGnevidite mne$#@clBlack");
  Room[2]->Send("SPTPetr$#@ani tohle$#@clBlack");
  ASSERT_TRUE(Room[2]->Sync());
  Room[1]->Send("MSGja jsem videt$#@clBlack");
  WaitForLine(QStringLiteral(".*Bob : ja jsem videt"));
  EXPECT_TRUE(ShownLines().filter(QStringLiteral("nevidite")).isEmpty());
  EXPECT_TRUE(ShownLines().filter(QStringLiteral("ani tohle")).isEmpty());

  // A new nick is still the same person.
  Room[2]->Send("STNCyda");
  WaitForLine(QStringLiteral("Uživatel Cyril změnil nick na Cyda"));
  EXPECT_TRUE(Window->IsIgnored("Cyda"));
  Window->Deignore("Cyda");
  WaitForLine(QStringLiteral("Uživatel Cyda již nebude ignorován"));
  Room[2]->Send("MSGuz ano$#@clBlack");
  WaitForLine(QStringLiteral(".*Cyda : uz ano"));
}

TEST_F(RoomEvents, ALineEqualToTheLastOneIsNotAddedAgainInEitherArea)
{
  StartRoomWindow();
  for (const bool smileys : {true, false}) {
    SCOPED_TRACE(smileys ? "smiley view" : "plain area");
    Window->SmileyView->setVisible(smileys);
    const auto count = [&] {
      return smileys ? Window->SmileyView->Lines.Count() : Window->RichEdit1->document()->blockCount();
    };
    Window->AddLine(QStringLiteral("stejny"), Qt::red, TLineStyle::SystemLine);
    const int once = count();
    Window->AddLine(QStringLiteral("stejny"), Qt::blue, TLineStyle::MessageLine);
    EXPECT_EQ(count(), once) << "colour and style do not matter";
    Window->AddLine(QStringLiteral("Stejny"), Qt::red, TLineStyle::SystemLine);
    Window->AddLine(QStringLiteral("stejny"), Qt::red, TLineStyle::SystemLine);
    EXPECT_EQ(count(), once + 2) << "letter case counts; a line between lets it show again";
  }
  EXPECT_TRUE(Window->RichEdit1->toPlainText().endsWith(QStringLiteral("Stejny\nstejny")));
  // The plain area takes text as it is.
  Window->AddLine(QStringLiteral("<b>tucne</b>"), Qt::black, TLineStyle::MessageLine);
  EXPECT_TRUE(Window->RichEdit1->toPlainText().endsWith(QStringLiteral("<b>tucne</b>")));
}

TEST_F(RoomEvents, WhenTheSessionDisconnectsTheListsEmpty)
{
  StartRoomWindow();
  Window->Session->Disconnect();
  EXPECT_TRUE(UserItems().isEmpty());
  EXPECT_TRUE(Window->InputLine->TabList.isEmpty());
  EXPECT_EQ(WhisperItems(), QStringList({"Všem (0)"}));
}

TEST_F(RoomEvents, DoubleClickAndThePopUpMenuOfTheUserList)
{
  StartRoomWindow();
  Window->show();
  Window->Uzivatele->setCurrentRow(1);
  Window->UzivateleDblClick();
  EXPECT_EQ(Window->InputLine->text(), QStringLiteral("Bob : "));
  EXPECT_EQ(Window->InputLine->cursorPosition(), 6);
  Window->InputLine->setText(QStringLiteral("ahoj "));
  Window->UzivateleDblClick();
  EXPECT_EQ(Window->InputLine->text(), QStringLiteral("ahoj Bob"));

  // A right click on another user selects that user and opens the menu for them.
  QWidget* viewport = Window->Uzivatele->viewport();
  const QPoint onCyril = Window->Uzivatele->visualItemRect(Window->Uzivatele->item(2)).center();
  QContextMenuEvent rightClick(QContextMenuEvent::Mouse, onCyril, viewport->mapToGlobal(onCyril));
  QApplication::sendEvent(viewport, &rightClick);
  EXPECT_EQ(Window->Uzivatele->currentRow(), 2);
  ASSERT_TRUE(Window->PopupMenu2->isVisible());
  const QList<QAction*> items = Window->PopupMenu2->actions();
  EXPECT_EQ(items[0]->text(), QStringLiteral("Cyril"));
  EXPECT_FALSE(items[2]->isChecked());
  Window->PopupMenu2->hide();

  items[2]->trigger();  // "Ignorovat"
  EXPECT_TRUE(Window->IsIgnored("Cyril"));
  EXPECT_TRUE(items[2]->isChecked());
  WaitForLine(QStringLiteral("Uživatel Cyril bude ignorován"));
  items[2]->trigger();
  EXPECT_FALSE(Window->IsIgnored("Cyril"));
  EXPECT_FALSE(items[2]->isChecked());
  WaitForLine(QStringLiteral("Uživatel Cyril již nebude ignorován"));

  // With nobody selected the menu keeps what it showed.
  Window->Uzivatele->setCurrentRow(-1);
  Window->PopupMenu2Popup();
  EXPECT_EQ(items[0]->text(), QStringLiteral("Cyril"));
}

TEST_F(RoomEvents, TheSuccessorHostsWhenTheServerShutsDown)
{
  WindowSource = "127.0.0.5";  // not the server's own machine, so it can be named successor
  // The successor is chosen at the keep-alive round.
  StopServer();
  Room.clear();
  Config.PingInterval = 200ms;
  StartServer();
  Room = JoinQuietly({"Ann", "Bob", "Cyril"});
  StartRoomWindow();
  ASSERT_TRUE(WaitUntil([&] { return Window->Session->Successor; })) << "not named successor";
  StopServer();  // "SDW" to everybody
  ASSERT_TRUE(WaitUntil([&] { return AssignedServer() && Window->Session->IsConnected(); }, 15s));
  EXPECT_EQ(Window->Session->Host(), "127.0.0.1");
  EXPECT_EQ(Window->Session->Port(), HostTcpPort);
  EXPECT_FALSE(Window->Action(QStringLiteral("AktiveServer"))->isEnabled());
  EXPECT_TRUE(Window->Action(QStringLiteral("CommandLine"))->isEnabled());
  EXPECT_TRUE(Messages->Shown.empty()) << "no prompt, no error";
  EXPECT_EQ(Window->findChild<QDialog*>(QStringLiteral("NewNickF")), nullptr);
}

}  // namespace
}  // namespace Testing
