// The main window itself: its controls and actions as drawn, resizing, snapping, hover
// highlighting, the keys, and closing while something waits.
#include <gtest/gtest.h>

#include <QAction>
#include <QEventLoop>
#include <QComboBox>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>

#include "GuiFixture.h"
#include "HotTrack.h"
#include "Manualni.h"
#include "RichEditSmajl.h"
#include "ServerExports.h"
#include "Snap.h"
#include "StatusPanels.h"
#include "TabEdit.h"

namespace Testing {
namespace {

using Windows::TForm1;

// Adds nothing to TGuiFixture; it only gives the tests below their own suite name.
class MainWindow : public TGuiFixture {};

TEST_F(MainWindow, ActionsHaveTheirCaptionsShortcutsAndStartingStates)
{
  auto window = NewWindow();
  struct TRow {
    const char* Name;
    const char* Caption;
    const char* Shortcut;
    bool Enabled;
  };
  const TRow rows[] = {
      {"AVGHide", "AVGHide", "Ctrl+A", true},           {"AktiveServer", "Aktivovat server", "Ctrl+S", true},
      {"Odpojit", "Odpojit vše", "Ctrl+D", true},       {"AutoConnect", "Automaticky připojit", "Ctrl+Q", true},
      {"ManualConnect", "Manuálně připojit", "", true}, {"CommandLine", "Příkazový řádek", "", false},
      {"SpustPlugIn", "Spusť", "Ctrl+W", true},         {"AboutServerU", "About Server", "", true},
      {"ServerSettingU", "Server Setting", "", false},
  };
  for (const TRow& row : rows) {
    QAction* action = window->Action(QLatin1String(row.Name));
    ASSERT_NE(action, nullptr) << row.Name;
    EXPECT_EQ(action->text(), QString::fromUtf8(row.Caption)) << row.Name;
    // An empty Shortcut string builds an empty QKeySequence, so rows such as ManualConnect check
    // that no shortcut is set at all.
    EXPECT_EQ(action->shortcut(), QKeySequence(QLatin1String(row.Shortcut))) << row.Name;
    // With ApplicationShortcut, each shortcut fires while any of the application's windows is
    // active, not only while the main window is.
    EXPECT_EQ(action->shortcutContext(), Qt::ApplicationShortcut) << row.Name;
    EXPECT_EQ(action->isEnabled(), row.Enabled) << row.Name;
  }
  // The buttons of the tab "Příkazy" follow their actions.
  auto* console = Child<QToolButton>(window.get(), "CommandLineButton");
  EXPECT_EQ(console->text(), QStringLiteral("Příkazový řádek"));
  EXPECT_FALSE(console->isEnabled());
  // Enabling the action alone must enable the button, so the button follows the action and is not
  // enabled apart from it.
  window->Action(QStringLiteral("CommandLine"))->setEnabled(true);
  EXPECT_TRUE(console->isEnabled());
  EXPECT_EQ(Child<QPushButton>(window.get(), "Button2")->text(), QStringLiteral("Zavřít"));
}

TEST_F(MainWindow, MenusHoldTheirItemsInOrder)
{
  auto window = NewWindow();
  QStringList top;
  for (QAction* menu : window->menuBar()->actions())
    top << menu->text();
  EXPECT_EQ(top, QStringList({"Soubor", "Nastavení", "Plug-in", "Help"}));
  // Lists a menu's entries in order and writes "-" for each separator, so separators are checked
  // by position too.
  const auto items = [](QMenu* menu) {
    QStringList texts;
    for (QAction* item : menu->actions())
      texts << (item->isSeparator() ? QStringLiteral("-") : item->text());
    return texts;
  };
  EXPECT_EQ(items(Child<QMenu>(window.get(), "Server1")),
            QStringList({"Aktivovat server", "Příkazový řádek", "Odpojit vše", "Server Setting"}));
  EXPECT_EQ(items(Child<QMenu>(window.get(), "Pipojen1")),
            QStringList({"Automaticky připojit", "Manuálně připojit", "Odpojit vše", "About Server"}));
  // Indexes 1 and 2 of the menu bar are "Nastavení" and "Plug-in", by the order that top was
  // checked to have above.
  EXPECT_EQ(items(window->menuBar()->actions()[1]->menu()), QStringList({"Server", "Připojení", "-", "Nastavení"}));
  EXPECT_EQ(items(window->menuBar()->actions()[2]->menu()), QStringList({"Spusť", "Nastavení Plug-inů"}));
  EXPECT_EQ(items(Child<QMenu>(window.get(), "PopupMenu1")), QStringList({"Viditelnost", "Vložit a poslat", "Zavřít"}));
  EXPECT_EQ(items(Child<QMenu>(window.get(), "PopupMenu2")),
            QStringList({"Nikdo vybrán", "Poslat soubor", "Ignorovat"}));
  // AVGHide is reached by its shortcut only.
  for (QMenu* menu : window->findChildren<QMenu*>())
    EXPECT_FALSE(menu->actions().contains(window->Action(QStringLiteral("AVGHide"))));
}

TEST_F(MainWindow, ControlsStandAtTheirDesignPlacesAndFollowTheirEdges)
{
  auto window = NewWindow();
  window->show();
  const QWidget* area = window->RichEdit1->parentWidget();
  // Layout happens after show, so the test waits until RichEdit1's parent reaches its design size
  // of 560 by 270 before reading any geometry.
  ASSERT_TRUE(WaitUntil([&] { return area->size() == QSize(560, 270); }));
  // At the design size RichEdit1 spans x 8 to 401 and y 8 to 233, which leaves 159 pixels on the
  // right and 37 below.
  EXPECT_EQ(window->RichEdit1->geometry(), QRect(8, 8, 393, 225));
  // SmileyView lies one pixel inside RichEdit1 on every side: 9 = 8 + 1, and 391 = 393 - 2.
  EXPECT_EQ(window->SmileyView->geometry(), QRect(9, 9, 391, 223));
  EXPECT_EQ(window->InputLine->geometry(), QRect(8, 240, 313, 21));
  EXPECT_EQ(window->InputLine->maxLength(), 250);
  EXPECT_EQ(window->Button3->geometry(), QRect(328, 240, 75, 21));
  EXPECT_EQ(window->Septani->geometry(), QRect(408, 240, 145, 21));
  EXPECT_EQ(window->Septani->currentText(), QStringLiteral("Všem (0)"));
  EXPECT_EQ(window->PageControl1->geometry(), QRect(408, 8, 145, 225));
  EXPECT_EQ(window->StatusBar1->Text(1), QStringLiteral("Nick"));
  QStringList tabs;
  for (int i = 0; i < window->PageControl1->count(); ++i)
    tabs << window->PageControl1->tabText(i);
  EXPECT_EQ(tabs, QStringList({"List", "Smajlíci", "Příkazy"}));

  // Growing the window by 100 by 50 must grow the area by the same amounts, 560 to 660 and 270 to
  // 320. Controls tied to the right or bottom then move by those amounts, and the rest stretch.
  window->resize(window->width() + 100, window->height() + 50);
  ASSERT_TRUE(WaitUntil([&] { return area->size() == QSize(660, 320); }));
  EXPECT_EQ(window->RichEdit1->geometry(), QRect(8, 8, 493, 275));
  EXPECT_EQ(window->SmileyView->size(), QSize(491, 273));
  // It moves down 50 (240 to 290) and widens by 100 (313 to 413), and its height of 21 stays.
  EXPECT_EQ(window->InputLine->geometry(), QRect(8, 290, 413, 21));
  EXPECT_EQ(window->Button3->geometry(), QRect(428, 290, 75, 21));
  EXPECT_EQ(window->Septani->geometry(), QRect(508, 290, 145, 21));
  EXPECT_EQ(window->PageControl1->geometry(), QRect(508, 8, 145, 275));

  // A size far below the minimum must be refused. The window width must stay at or above
  // MinimumWidth, and the area height plus the status bar's design height at or above
  // MinimumHeight.
  window->resize(100, 100);
  EXPECT_GE(window->width(), TForm1::MinimumWidth);
  EXPECT_GE(area->height() + Windows::TStatusPanels::DesignHeight, TForm1::MinimumHeight);
}

TEST_F(MainWindow, StatusPanelsShareTheWidthAsTheWindowResizes)
{
  auto window = NewWindow();
  window->StatusBar1->SetText(2, QStringLiteral("pocitac-v-kuchyni"));
  window->StatusBar1->SetText(3, QStringLiteral("192.168.1.23"));
  window->show();
  for (const int width : {560, 700, 300}) {
    window->resize(width, window->height());
    ASSERT_TRUE(WaitUntil([&] { return window->width() == width; }));
    // The expected widths come from the whole frame width and from the pixel widths of the two
    // texts, as the status bar measures them.
    const auto expected = Windows::MainStatusPanelWidths(
        window->frameGeometry().width(), window->StatusBar1->TextWidth(QStringLiteral("pocitac-v-kuchyni")),
        window->StatusBar1->TextWidth(QStringLiteral("192.168.1.23")));
    // A computed width below zero is expected to show as 0, so a narrow window never gets a
    // negative panel.
    for (int panel = 0; panel < 4; ++panel)
      EXPECT_EQ(window->StatusBar1->Width(panel), std::max(expected[static_cast<std::size_t>(panel)], 0))
          << "panel " << panel << " at " << width;
  }
}

TEST_F(MainWindow, ThePointerHighlightsPoslatTheWhisperListAndTheInputLine)
{
  auto window = NewWindow();
  window->show();
  // sendEvent handles the event before it returns, so each check right after it sees the handler's
  // effect without running the event loop.
  const auto send = [](QWidget* control, QEvent::Type type) {
    QEvent event(type);
    QApplication::sendEvent(control, &event);
  };
  send(window->Button3, QEvent::Enter);
  EXPECT_TRUE(window->Button3->font().bold());
  send(window->Button3, QEvent::Leave);
  EXPECT_FALSE(window->Button3->font().bold());
  for (QWidget* control : {static_cast<QWidget*>(window->Septani), static_cast<QWidget*>(window->InputLine)}) {
    // The colour is read before Enter, so the check after Leave confirms the control gets its own
    // Base colour back, not a fixed one.
    const QColor normal = control->palette().color(QPalette::Base);
    send(control, QEvent::Enter);
    EXPECT_EQ(control->palette().color(QPalette::Base), Windows::HotTrackColor) << control->objectName().toStdString();
    send(control, QEvent::Leave);
    EXPECT_EQ(control->palette().color(QPalette::Base), normal) << control->objectName().toStdString();
  }
}

TEST_F(MainWindow, EnterInTheInputLinePressesPoslat)
{
  auto window = NewWindow();
  window->show();
  // The spy counts clicked emissions, so Return in the line must press Button3 exactly once.
  QSignalSpy pressed(window->Button3, &QPushButton::clicked);
  window->InputLine->setFocus();
  QTest::keyClicks(window->InputLine, QStringLiteral("Ahoj"));
  QTest::keyClick(window->InputLine, Qt::Key_Return);
  EXPECT_EQ(pressed.count(), 1);
}

TEST_F(MainWindow, AMoveThatEndsNearAnEdgeOfTheWorkAreaSnapsToIt)
{
  // Where the platform places windows itself, the snapper has nothing to check, so the test is
  // skipped.
  if (!Windows::TWindowSnapper::PlatformPlacesWindows())
    GTEST_SKIP() << "this platform places the windows itself";
  StartServer();
  auto window = StartWindow();
  const QRect work = window->WorkArea;
  // The window manager owns the move; the snap follows once the moves have stopped.
  window->move(work.left() + 9, work.top() + 50);
  // 9 pixels from the left edge counts as near, so the frame must end on the work area's left edge
  // within 5 s.
  EXPECT_TRUE(WaitUntil([&] { return window->frameGeometry().left() == work.left(); }, 5s));
  Windows::TWindowSnapper snapper(window.get(), work);
  window->move(work.left() + 10, work.top() + 50);
  // 10 pixels is not near, so the limit of nearness lies between 9 and 10.
  EXPECT_FALSE(snapper.SnapNow()) << "10 pixels away is not near";
  window->move(work.left() + 3, work.top() + 50);
  // At 3 pixels a shown window would snap, so the two refusals below come from the window's state
  // alone.
  window->showMinimized();
  EXPECT_FALSE(snapper.SnapNow()) << "a minimised window is never snapped";
  window->showNormal();
  window->hide();
  EXPECT_FALSE(snapper.SnapNow()) << "nor a hidden one";
  window->show();
  EXPECT_TRUE(snapper.SnapNow());
  EXPECT_EQ(window->frameGeometry().left(), work.left());
}

TEST_F(MainWindow, StopSearchEventReachesTheSession)
{
  StartServer();
  auto window = StartWindow();
  window->Session->SearchStopped = false;
  // A custom event with this type number. sendEvent handles it before it returns, so the flag can
  // be read at once, with no loop run.
  QEvent stop(QEvent::Type(1834));
  QApplication::sendEvent(window.get(), &stop);
  EXPECT_TRUE(window->Session->SearchStopped);
}

TEST_F(MainWindow, AClosingWindowWaitsForADialogsSearchToReturn)
{
  auto window = StartWindow();  // hosts its own server
  ASSERT_TRUE(AssignedServer());
  bool closeAsked = false;
  bool stillOpenAfterClose = false;
  // Every 20 ms this timer acts on the dialog from whatever event loop is running at the time.
  QTimer drive;
  QObject::connect(&drive, &QTimer::timeout, [&] {
    auto* dialog = window->findChild<Windows::Tmanualni*>();
    if (dialog == nullptr || !dialog->isVisible())
      return;
    // On the first tick with the dialog shown, the close is scheduled 200 ms ahead and Button3
    // starts the search, so the close lands inside the search's wait.
    if (!closeAsked) {
      closeAsked = true;
      // The search waits for a second; the window is closed meanwhile, from inside that wait.
      QTimer::singleShot(200, [&] {
        window->close();
        // Read straight after close: the window must already be hidden but not yet Closed, because
        // the search has not returned.
        stillOpenAfterClose = !window->Closed() && !window->isVisible();
      });
      QTest::mouseClick(Child<QPushButton>(dialog, "Button3"), Qt::LeftButton);
      return;
    }
    if (Messages->Saw(QStringLiteral("Hledání"), QStringLiteral("Nalezeno 0 serverů")))
      QTest::mouseClick(Child<QPushButton>(dialog, "Button2"), Qt::LeftButton);
  });
  drive.start(20);
  // As in the program, the dialog runs inside the main event loop, which the close sequence ends.
  QEventLoop loop;
  QTimer::singleShot(0, [&] { window->Action(QStringLiteral("ManualConnect"))->trigger(); });
  // The 30 s timer bounds the loop in case nothing else ends it.
  QTimer::singleShot(30s, &loop, &QEventLoop::quit);
  loop.exec();
  drive.stop();
  EXPECT_TRUE(closeAsked);
  EXPECT_TRUE(stillOpenAfterClose) << "hidden at once, freed only when the wait has returned";
  EXPECT_TRUE(WaitUntil([&] { return window->Closed(); }, 5s));
  // Closing must also let go of the server that the window hosted.
  EXPECT_FALSE(AssignedServer());
}

}  // namespace
}  // namespace Testing
