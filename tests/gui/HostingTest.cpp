// Hosting a server from the chat: the hosting actions and their states, the console window with
// its commands and colours, the server facts box, the automatic connect, and the hand-over to a
// successor when the hosting window closes.
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>

#include "AboutS.h"
#include "CommandLineForm.h"
#include "GuiFixture.h"
#include "LineClient.h"
#include "ServerExports.h"
#include "StatusPanels.h"

namespace Testing {
namespace {

using Windows::TCommandLineForm;
using Windows::TForm1;

// One output block of the console as ConsoleLines reads it: the block's text and the foreground
// colour of its first fragment. The tests compare both.
struct TConsoleLine {
  QString Text;
  QColor Color;
};

// Fixture for the hosting tests. Every test begins with a settings file that gives the nick Petr,
// so each window a test starts finds that nick. The successor test writes its own files for its
// other nicks.
class Hosting : public TGuiFixture {
protected:
  void SetUp() override
  {
    TGuiFixture::SetUp();
    WriteSettings("[Klient]\nNick=Petr\n");
  }

  // A window that found no server and hosts one.
  std::unique_ptr<TForm1> HostingWindow()
  {
    auto window = StartWindow();
    // These are EXPECT rather than ASSERT, so a window that failed to host is still returned and
    // the calling test goes on to report its own failures.
    EXPECT_TRUE(AssignedServer());
    EXPECT_TRUE(window->Session->IsConnected());
    return window;
  }

  static bool Enabled(const TForm1& window, const char* action)
  {
    // The action name must be one the window knows, because the returned pointer is used without a
    // check.
    return window.Action(QLatin1String(action))->isEnabled();
  }

  static void ExpectHostingState(const TForm1& window, bool hosting)
  {
    // The three actions switch together. While hosting, starting a server is off and the console
    // and server settings are on; without a server it is the reverse. For example,
    // ExpectHostingState(w, false) expects AktiveServer enabled and both CommandLine and
    // ServerSettingU disabled.
    EXPECT_EQ(Enabled(window, "AktiveServer"), !hosting);
    EXPECT_EQ(Enabled(window, "CommandLine"), hosting);
    EXPECT_EQ(Enabled(window, "ServerSettingU"), hosting);
  }

  static TCommandLineForm* OpenConsole(TForm1& window)
  {
    // The console is opened through its action, as a person would open it. The window then holds
    // the form and CommandLine() returns it, or null when no console is open.
    window.Action(QStringLiteral("CommandLine"))->trigger();
    TCommandLineForm* console = window.CommandLine();
    EXPECT_NE(console, nullptr);
    return console;
  }

  static std::vector<TConsoleLine> ConsoleLines(const TCommandLineForm& console)
  {
    std::vector<TConsoleLine> lines;
    // Walks every text block of the output document in order, so index 0 is the first line ever
    // shown.
    for (QTextBlock block = console.Output()->document()->begin(); block.isValid(); block = block.next()) {
      // An empty block has no fragment, so its colour is taken from the block's own char format
      // instead. This way an empty line still yields a colour rather than reading past its end.
      const QTextCharFormat format =
          block.begin() != block.end() ? block.begin().fragment().charFormat() : block.charFormat();
      lines.push_back({block.text(), format.foreground().color()});
    }
    return lines;
  }

  // Waits until the console shows a line equal to `text` and gives its colour.
  static std::optional<QColor> WaitForConsoleLine(const TCommandLineForm& console, const QString& text)
  {
    std::optional<QColor> color;
    // WaitUntil polls this lambda. Each pass rescans every line, and a later equal line overwrites
    // the colour, so the last match wins. If the text never shows, the optional stays empty and
    // the caller's comparison fails.
    WaitUntil([&] {
      for (const TConsoleLine& line : ConsoleLines(console))
        if (line.Text == text)
          color = line.Color;
      return color.has_value();
    });
    return color;
  }

  // Types a command line and presses Enter, as a person at the console would.
  static void Type(TCommandLineForm& console, const QString& text)
  {
    // The command field is an editable combo box: its items are the command list and its line edit
    // holds what is typed.
    QLineEdit* edit = console.CommandLine()->lineEdit();
    // Cleared first so that text kept from an earlier command does not prefix the new one.
    edit->clear();
    // Qt's key simulation knows only ASCII keys; Czech letters arrive as the input method puts them.
    edit->insert(text);
    // Return is what makes the console execute the line.
    QTest::keyClick(edit, Qt::Key_Return);
  }

  static void Save(QWidget* widget, const char* name)
  {
    // Each screenshot is written to CHAT_SCREENSHOT_DIR as <name>.png, and a failed save counts as
    // a test failure.
    EXPECT_TRUE(widget->grab().save(QStringLiteral(CHAT_SCREENSHOT_DIR "/%1.png").arg(QLatin1String(name))));
  }
};

TEST_F(Hosting, DisconnectingAllStopsTheServerAndHostingAgainStartsOne)
{
  auto window = HostingWindow();
  ExpectHostingState(*window, true);
  // A QPointer lets the test see the console deleted when its server stops, where a plain pointer
  // would be left dangling.
  QPointer<TCommandLineForm> console = OpenConsole(*window);
  // A second client from another address joins, so the shutdown has a user to notify.
  TLineClient jana(HostTcpPort, "127.0.0.2");
  jana.Send("STNJana");
  ASSERT_TRUE(jana.ReadUntil("LCS").has_value());

  // Triggering Odpojit stops the hosted server as well as the window's connection, and the
  // server's console goes with it.
  window->Action(QStringLiteral("Odpojit"))->trigger();
  EXPECT_TRUE(console.isNull()) << "the console closes with its server";
  EXPECT_FALSE(AssignedServer());
  EXPECT_FALSE(window->Session->IsConnected());
  EXPECT_EQ(window->Uzivatele->count(), 0);
  EXPECT_TRUE(jana.ReadUntil("SDW").has_value()) << "the users are told the server shuts down";
  ExpectHostingState(*window, false);

  // Without a server the console closes as soon as it opens.
  window->CommandLineExecute();
  // The console closes some time after it opens, not within the call, so the test polls for it.
  EXPECT_TRUE(WaitUntil([&] { return window->CommandLine() == nullptr; }));

  window->Action(QStringLiteral("AktiveServer"))->trigger();
  EXPECT_TRUE(AssignedServer());
  EXPECT_TRUE(window->Session->IsConnected());
  // Hosting again connects the window to its own server, at the loopback address and the fixture's
  // HostTcpPort.
  EXPECT_EQ(window->Session->Host(), "127.0.0.1");
  EXPECT_EQ(window->Session->Port(), HostTcpPort);
  ExpectHostingState(*window, true);

  // Asked again while its server runs, it makes no second one and connects anew.
  window->AktiveServerExecute();
  // Calling the action's handler a second time keeps the single assigned server and leaves the
  // hosting state unchanged.
  EXPECT_TRUE(AssignedServer());
  EXPECT_TRUE(window->Session->IsConnected());
  ExpectHostingState(*window, true);
  // An empty Messages list shows that the repeated call raised no dialog.
  EXPECT_TRUE(Messages->Shown.empty());
}

TEST(ConsoleRules, KindsHaveTheirColoursAndTheLayoutFillsTheWindow)
{
  const QColor before(10, 20, 30);
  // Kinds 0 to 4 have fixed colours. Any other kind, for example 5 or 255, gives back the colour
  // that was passed in, unchanged.
  const std::pair<int, QColor> kinds[] = {{0, Qt::red},           {1, Qt::blue}, {2, QColor(0, 128, 0)}, {3, Qt::black},
                                          {4, QColor(0, 0, 128)}, {5, before},   {255, before}};
  for (const auto& [kind, color] : kinds)
    EXPECT_EQ(Windows::ConsoleKindColor(kind, before), color) << "kind " << kind;

  // At the design size 350×296, the output fills 345×257 from the origin and the command field
  // starts at y=264 with a height of 21.
  const Windows::TConsoleLayout design = Windows::ConsoleLayoutFor({350, 296});
  EXPECT_EQ(design.Output, QRect(0, 0, 345, 257));
  EXPECT_EQ(design.Command, QRect(0, 264, 345, 21));
  const Windows::TConsoleLayout larger = Windows::ConsoleLayoutFor({500, 400});
  // The output's bottom() is 0+257−1 = 256. Adding 1 and then 7 gives 264, the command field's
  // top, so a 7-pixel gap must survive any resize.
  EXPECT_EQ(larger.Output.bottom() + 1 + 7, larger.Command.top()) << "the gap between them stays";
  // The command field keeps the same 5-pixel margin: 500−5 = 495, just as 350−5 = 345 at the
  // design size.
  EXPECT_EQ(larger.Command.width(), 495);
}

TEST_F(Hosting, ConsoleCommandsRoundTripInTheirColours)
{
  auto window = HostingWindow();
  TCommandLineForm* console = OpenConsole(*window);
  ASSERT_NE(console, nullptr);
  EXPECT_EQ(console->windowTitle(), QStringLiteral("Command Line"));
  // This is the design size whose layout ConsoleRules checks.
  EXPECT_EQ(console->size(), QSize(350, 296));
  // The first block is the console's opening banner.
  EXPECT_EQ(ConsoleLines(*console).front().Text, QStringLiteral("---Init command line---"));
  QStringList items;
  for (int i = 0; i < console->CommandLine()->count(); ++i)
    items << console->CommandLine()->itemText(i);
  EXPECT_EQ(items, Windows::ConsoleCommandItems());
  // The combo box holds exactly the 14 items of ConsoleCommandItems.
  EXPECT_EQ(items.size(), 14);

  TLineClient jana(HostTcpPort, "127.0.0.2");
  // A connection alone produces a blue line naming the client's address, blue being kind 1 in the
  // colour table.
  EXPECT_EQ(WaitForConsoleLine(*console, QStringLiteral("Connect:127.0.0.2")), QColor(Qt::blue));
  jana.Send("STNJana");
  ASSERT_TRUE(jana.ReadUntil("LCS").has_value());
  // Each line a user sends is echoed as "<address> : <line>" in red, which is kind 0.
  EXPECT_EQ(WaitForConsoleLine(*console, QStringLiteral("127.0.0.2 : STNJana")), QColor(Qt::red));

  Type(*console, QStringLiteral("KLIENTS"));
  // The count is 2: Jana plus the window's own session.
  EXPECT_EQ(WaitForConsoleLine(*console, QStringLiteral("Počet klientů : 2")), QColor(0, 0, 128));
  Type(*console, QStringLiteral("RENAME Nikdo Nekdo"));
  // A report of an unknown nick comes in black, which is kind 3.
  EXPECT_EQ(WaitForConsoleLine(*console, QStringLiteral("Neexistující nick (Nikdo)")), QColor(Qt::black));
  Type(*console, QStringLiteral("SYSMSG Ahoj všem"));
  EXPECT_EQ(WaitForConsoleLine(*console, QStringLiteral("Send sysmsg (Ahoj všem)")), QColor(0, 128, 0));
  Type(*console, QStringLiteral("NESMYSL"));
  // An unknown command is reported in red, with its text inside the parentheses.
  EXPECT_EQ(WaitForConsoleLine(*console, QStringLiteral("Fail command (NESMYSL )")), QColor(Qt::red));
  EXPECT_TRUE(console->CommandLine()->currentText().isEmpty()) << "Enter empties the field";
  // After execution the count is still 14, so executed lines are never added as items.
  EXPECT_EQ(console->CommandLine()->count(), 14) << "typed lines stay out of the list";
  Save(console, "console");

  // An item with an argument leaves its word and a blank, ready for the nick.
  console->CommandLine()->setCurrentIndex(static_cast<int>(items.indexOf(QStringLiteral("KICK "))));
  // Selecting an item puts its text, trailing blank included, into the field. The key clicks then
  // append to it, giving "KICK Jana".
  EXPECT_EQ(console->CommandLine()->currentText(), QStringLiteral("KICK "));
  QTest::keyClicks(console->CommandLine()->lineEdit(), QStringLiteral("Jana"));
  QTest::keyClick(console->CommandLine()->lineEdit(), Qt::Key_Return);
  // The kick ends Jana's connection, and the field is emptied just as it is for typed lines.
  EXPECT_TRUE(jana.WaitClosed()) << "the kicked user's connection ends";
  EXPECT_TRUE(console->CommandLine()->currentText().isEmpty());
}

TEST_F(Hosting, ConsoleErrorsAreShownAndAKeyIsNeverEchoed)
{
  auto window = HostingWindow();
  TCommandLineForm* console = OpenConsole(*window);
  ASSERT_NE(console, nullptr);
  QLineEdit* edit = console->CommandLine()->lineEdit();

  // "sedm" is not a number, so a critical message box captioned "Command Line" appears and the
  // text stays in the field for correction.
  Type(*console, QStringLiteral("SETPORT sedm"));
  // The box may appear after the key handling returns, so the test polls for it.
  ASSERT_TRUE(WaitUntil([&] { return !Messages->Shown.empty(); }));
  EXPECT_EQ(Messages->Shown.front().Caption, QStringLiteral("Command Line"));
  EXPECT_EQ(Messages->Shown.front().Icon, QMessageBox::Critical);
  EXPECT_EQ(console->CommandLine()->currentText(), QStringLiteral("SETPORT sedm")) << "kept to be corrected";

  edit->clear();
  // keyClicks is used rather than insert because masking switches on while the text is typed,
  // which the next line checks.
  QTest::keyClicks(edit, QStringLiteral("CRYPTPASS tajne-heslo"));
  EXPECT_EQ(edit->echoMode(), QLineEdit::Password) << "the key is not shown while typed";
  // Jana joins before Enter so that the key's notice has someone to reach.
  TLineClient jana(HostTcpPort, "127.0.0.2");
  jana.Send("STNJana");
  ASSERT_TRUE(jana.ReadUntil("LCS").has_value());
  QTest::keyClick(edit, Qt::Key_Return);
  EXPECT_TRUE(jana.ReadNotice().has_value()) << "the key notice reaches the user";
  // Once the key is sent, the field shows text normally again.
  EXPECT_EQ(edit->echoMode(), QLineEdit::Normal);
  // A later command's output proves the key's turn is over.
  Type(*console, QStringLiteral("BANLIST"));
  // Waiting for this line guarantees that all earlier output has been written before the scan for
  // the key below.
  ASSERT_TRUE(WaitForConsoleLine(*console, QStringLiteral("Ban seznam : 0")).has_value());
  // Neither the output nor the item list may hold any part of the key.
  for (const TConsoleLine& line : ConsoleLines(*console))
    EXPECT_FALSE(line.Text.contains(QStringLiteral("tajne"))) << line.Text.toStdString();
  for (int i = 0; i < console->CommandLine()->count(); ++i)
    EXPECT_FALSE(console->CommandLine()->itemText(i).contains(QStringLiteral("tajne")));
}

TEST_F(Hosting, ServerSettingShowsTheLibrarysDialogModallyOverTheWindow)
{
  auto window = HostingWindow();
  QWidget* parent = nullptr;
  bool modal = false;
  // The driver handles the dialog named "Setting" once it shows. It records the dialog's parent
  // and modality, saves a screenshot and clicks Button2 to close it. The values are checked only
  // after trigger returns.
  TWindowDriver driver("Setting", [&](QWidget* dialog) {
    parent = dialog->parentWidget();
    modal = dialog->isModal();
    Save(dialog, "server-setting");
    dialog->findChild<QPushButton*>(QStringLiteral("Button2"))->click();
  });
  window->Action(QStringLiteral("ServerSettingU"))->trigger();
  ASSERT_TRUE(driver.Acted());
  // The dialog must be parented to the main window.
  EXPECT_EQ(parent, window.get());
  EXPECT_TRUE(modal);

  // Without a server the export does nothing, whoever calls it.
  window->Action(QStringLiteral("Odpojit"))->trigger();
  // Calling the handler directly, without going through the action, must not raise any message box
  // either.
  window->ServerSettingUExecute();
  EXPECT_TRUE(Messages->Shown.empty());
}

TEST(AboutBoxRules, TheBoxWidensOnlyForValuesThatDoNotFit)
{
  struct TCase {
    int ValuesRight;
    Windows::TAboutPlaces Expected;
  };
  // With the last two arguments 49 and 75, the new width is ValuesRight+49+8 and the new button
  // left is width/2−75/2 in integer division. The box widens only when that width exceeds 261. For
  // 205 this gives width 262, button 131−37 = 94 and picture at 205. For 204 the width would be
  // exactly 261, so the design stays.
  const TCase cases[] = {
      {150, {261, 96, 208}},  // fits: the design stays
      {204, {261, 96, 208}},  // exactly fits
      {205, {262, 131 - 37, 205}},
      {400, {457, 228 - 37, 400}},
  };
  for (const TCase& row : cases) {
    const Windows::TAboutPlaces places = Windows::AboutPlacesFor(261, 96, 208, row.ValuesRight, 49, 75);
    EXPECT_EQ(places.Width, row.Expected.Width) << row.ValuesRight;
    EXPECT_EQ(places.ButtonLeft, row.Expected.ButtonLeft) << row.ValuesRight;
    EXPECT_EQ(places.PictureLeft, row.Expected.PictureLeft) << row.ValuesRight;
  }
}

TEST_F(Hosting, TheFactsBoxShowsTheServerAndWidensForALongTopic)
{
  auto window = HostingWindow();
  TLineClient jana(HostTcpPort, "127.0.0.2");
  jana.Send("STNJana");
  ASSERT_TRUE(jana.ReadUntil("LCS").has_value());
  // Waits until the host's session lists Jana, so the client count is settled before the box reads
  // it.
  ASSERT_TRUE(WaitUntil([&] { return window->Session->Users.Count() == 1; }));
  // Sets the topic through the fixture's server command, so the box has a known topic to show.
  ASSERT_TRUE(Command("SETTOPIC Turnaj", nullptr));

  QString values;
  QSize size;
  // The driver handles the box named "AboutS": it reads the values label, size, title and
  // captions, saves a screenshot and closes the box through Button1.
  TWindowDriver shortTopic("AboutS", [&](QWidget* box) {
    values = box->findChild<QLabel*>(QStringLiteral("Label2"))->text();
    size = box->size();
    EXPECT_EQ(box->windowTitle(), QStringLiteral("About server"));
    EXPECT_EQ(box->findChild<QLabel*>(QStringLiteral("Label1"))->text(),
              QStringLiteral("IP adresa :\nPort :\nTopic :\nVerze :\nPočet klientů :"));
    Save(box, "about-server");
    box->findChild<QPushButton*>(QStringLiteral("Button1"))->click();
  });
  window->Action(QStringLiteral("AboutServerU"))->trigger();
  ASSERT_TRUE(shortTopic.Acted());
  // The values come one per line: address, port, topic, version, and a count of 2, which is Jana
  // plus the window's own session.
  EXPECT_EQ(values, QStringLiteral("127.0.0.1\n%1\nTurnaj\n2.30\n2").arg(HostTcpPort)) << "users + the own one";
  // A short topic keeps the design size of 261×118.
  EXPECT_EQ(size, QSize(261, 118));

  const QString topic = QStringLiteral("Turnaj v šachu pro všechny, kdo mají čas až do půlnoci");
  // FromUi converts the Czech text to the form that Command takes.
  ASSERT_TRUE(Command(Windows::FromUi(QStringLiteral("SETTOPIC ") + topic).c_str(), nullptr));
  TWindowDriver longTopic("AboutS", [&](QWidget* box) {
    auto* button = box->findChild<QPushButton*>(QStringLiteral("Button1"));
    const auto* picture = box->findChild<QLabel*>(QStringLiteral("Image2"));
    const auto* label = box->findChild<QLabel*>(QStringLiteral("Label2"));
    EXPECT_GT(box->width(), 261);
    // These are the same rules AboutPlacesFor applies. The width is the label's right edge plus
    // the picture width plus 8, the button is centred using integer halves, and the picture sits 8
    // pixels from the right edge.
    EXPECT_EQ(box->width(), label->x() + label->width() + picture->width() + 8);
    EXPECT_EQ(button->x(), box->width() / 2 - button->width() / 2);
    EXPECT_EQ(picture->x(), box->width() - picture->width() - 8);
    EXPECT_TRUE(label->text().contains(topic));
    Save(box, "about-server-long-topic");
    button->click();
  });
  window->Action(QStringLiteral("AboutServerU"))->trigger();
  EXPECT_TRUE(longTopic.Acted());

  window->Action(QStringLiteral("Odpojit"))->trigger();
  // Without a connection, the action shows a critical "Nejste připojen!" box captioned "About
  // Server" instead of the facts box.
  window->Action(QStringLiteral("AboutServerU"))->trigger();
  EXPECT_TRUE(Messages->Saw(QStringLiteral("About Server"), QStringLiteral("Nejste připojen!")));
  EXPECT_EQ(Messages->Shown.back().Icon, QMessageBox::Critical);
}

TEST_F(Hosting, AutomaticConnectSaysWhenNoServerAnswersAndCanBeTriedAgain)
{
  auto window = HostingWindow();
  window->Action(QStringLiteral("Odpojit"))->trigger();
  QAction* action = window->Action(QStringLiteral("AutoConnect"));

  bool seenWhileSearching = false;
  // The strip is expected inside the first status panel, inset 2 from the left and 3 from the top,
  // and 6 narrower and 5 shorter than the panel.
  const QRect stripPlace(2, 3, window->StatusBar1->Width(0) - 6, window->StatusBar1->height() - 5);
  QTimer probe;
  // The timer can fire during trigger only while the search keeps the event loop running. It
  // records a sighting only when the strip is visible and the action is disabled at the same time.
  QObject::connect(&probe, &QTimer::timeout, [&] {
    const QWidget* strip = window->StatusBar1->findChild<QWidget*>(QStringLiteral("AutoConnectStrip"));
    if (strip != nullptr && strip->isVisible() && !action->isEnabled()) {
      seenWhileSearching = true;
      EXPECT_EQ(strip->geometry(), stripPlace);
    }
  });
  probe.start(20);
  action->trigger();
  probe.stop();
  EXPECT_TRUE(seenWhileSearching) << "the strip runs and the action waits while it searches";
  // A failed search ends in an information box, the action is enabled again and the strip is
  // removed.
  EXPECT_TRUE(Messages->Saw(QStringLiteral("Server"), QStringLiteral("Server nenalezen")));
  EXPECT_EQ(Messages->Shown.back().Icon, QMessageBox::Information);
  EXPECT_TRUE(action->isEnabled()) << "a failed attempt can be tried again";
  EXPECT_EQ(window->StatusBar1->findChild<QWidget*>(QStringLiteral("AutoConnectStrip")), nullptr);

  // A server of another machine now answers.
  Config.TcpPort = HostTcpPort;
  Config.ServerUdpPort = HostServerUdpPort;
  // The configuration now matches the host's ports, so the next search finds the server started
  // here.
  StartServer();
  // The number of boxes shown so far is remembered; a successful search must add none.
  const std::size_t shown = Messages->Shown.size();
  action->trigger();
  EXPECT_TRUE(window->Session->IsConnected());
  EXPECT_EQ(Messages->Shown.size(), shown);
  EXPECT_TRUE(action->isEnabled());
}

TEST_F(Hosting, WhenTheHostingWindowClosesTheSuccessorHostsAndTheOtherReconnects)
{
  auto host = HostingWindow();
  // Builds another window with its own settings file and source address, so the host counts it as
  // another machine. Each such window connects to the host and does not host.
  const auto startAt = [&](const char* nick, const char* source) {
    const std::filesystem::path settings = Temp / (std::string(nick) + ".ini");
    WriteSettingsTo(settings, std::string("[Klient]\nNick=") + nick + "\n");
    Windows::TStartOptions options = StartOptions();
    options.SettingsPath = QString::fromStdString(settings.string());
    options.SessionConfig.SourceAddress = source;
    auto window = std::make_unique<TForm1>(options);
    // FormCreate is run by hand after construction; it is the step that connects.
    window->FormCreate();
    EXPECT_TRUE(window->Session->IsConnected()) << nick;
    ExpectHostingState(*window, false);
    return window;
  };
  auto bara = startAt("Bara", "127.0.0.2");
  auto cyril = startAt("Cyril", "127.0.0.3");
  // Both newcomers must be listed by the host before the keep-alive names a successor.
  ASSERT_TRUE(WaitUntil([&] { return host->Session->Users.Count() == 2; }));

  // A keep-alive cycle names the successor, one of the two on other machines.
  ASSERT_TRUE(Command("PING", nullptr));
  // Either window may be chosen, so the test works out which one holds the Successor flag.
  ASSERT_TRUE(WaitUntil([&] { return bara->Session->Successor || cyril->Session->Successor; }));
  TForm1& successor = bara->Session->Successor ? *bara : *cyril;
  TForm1& other = bara->Session->Successor ? *cyril : *bara;
  // Exactly one of the two is named successor.
  EXPECT_FALSE(other.Session->Successor);

  host->close();
  // The host must report itself closed before the test waits for the successor to take over.
  ASSERT_TRUE(host->Closed());
  // The successor gets up to 10 s to start its server, and then 15 s for both windows to reconnect
  // and find each other in their user lists.
  ASSERT_TRUE(WaitUntil([&] { return AssignedServer(); }, 10s)) << "the successor starts a server";
  ExpectHostingState(successor, true);
  ASSERT_TRUE(WaitUntil(
      [&] {
        return successor.Session->IsConnected() && other.Session->IsConnected() &&
               successor.Session->Users.IndexOf(other.Session->Nick) >= 0 &&
               other.Session->Users.IndexOf(successor.Session->Nick) >= 0;
      },
      15s))
      << "both meet again on the successor's server";
  // The successor connects to its own server at the loopback address.
  EXPECT_EQ(successor.Session->Host(), "127.0.0.1");
}

}  // namespace
}  // namespace Testing
