// The server's settings dialog on the offscreen platform against a real engine on loopback, with
// line clients in the room: what it shows, what "OK" applies and when it refuses, and the buttons
// that act at once. Message boxes are answered by TBoxAnswers, which also records them.
#include <gmock/gmock.h>

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "CodePage.h"
#include "EngineFixture.h"
#include "Ports.h"
#include "QtWait.h"
#include "ToolsServer.h"
#include "USettings.h"

// Failing checks print Qt strings as text.
inline void PrintTo(const QString& text, std::ostream* os)
{
  *os << '"' << text.toStdString() << '"';
}

namespace Testing {
namespace {

using ServerControl::TSetting;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Optional;

std::string Cp(const char* utf8)
{
  return Protocol::Utf8ToCp1250(utf8);
}

QApplication& OffscreenApp()
{
  static int argc = 1;
  static char name[] = "setting-dialog-test";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [] {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return new QApplication(argc, argv);
  }();
  return *app;
}

struct TBox {
  QMessageBox::Icon Icon;
  QString Text;
};

// Answers the modal message boxes that come while it lives, pressing the given buttons in turn;
// a box beyond them is closed with Escape. Every box is recorded.
class TBoxAnswers {
public:
  explicit TBoxAnswers(std::vector<QMessageBox::StandardButton> buttons) : Buttons(std::move(buttons))
  {
    QObject::connect(&Timer, &QTimer::timeout, [this] { AnswerShown(); });
    Timer.start(5);
  }

  std::vector<TBox> Boxes;

private:
  void AnswerShown()
  {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box || !box->isVisible())
      return;
    Boxes.push_back({box->icon(), box->text()});
    if (Boxes.size() <= Buttons.size() && box->button(Buttons[Boxes.size() - 1]))
      box->button(Buttons[Boxes.size() - 1])->click();
    else
      box->reject();
  }

  std::vector<QMessageBox::StandardButton> Buttons;
  QTimer Timer;
};

class SettingDialog : public TEngineFixture {
protected:
  void SetUp() override
  {
    TEngineFixture::SetUp();
    OffscreenApp();
    Config.NickNumber = [] { return 23; };
    StartServer();
    auto clients = JoinQuietly({"Jana", "Karel"});
    Jana = std::move(clients[0]);
    Karel = std::move(clients[1]);
    // A connection at the server's own machine that has no nick yet: "Unknow23", rights 2.
    Local = Connect("127.0.0.1");
    Locked([](ServerU::TEngineState& s) {
      s.BanList = {"10.0.0.9", Cp("Čenda")};
      s.Topic = Cp("(Páteční turnaj)");
      s.Key = "tajne";
    });
    Jana->SetKey("tajne");
    Karel->SetKey("tajne");
    OpenDialog();
  }

  void TearDown() override
  {
    Dialog.reset();
    TEngineFixture::TearDown();
  }

  void OpenDialog()
  {
    Dialog = std::make_unique<TSetting>();
    Dialog->Fill(*Server);
    Dialog->show();
  }

  template <typename T = QPushButton>
  T* Control(const char* name)
  {
    T* control = Dialog->findChild<T*>(QLatin1String(name));
    EXPECT_NE(control, nullptr) << name;
    return control;
  }

  void Click(const char* button) { Control(button)->click(); }

  // Clicks and answers the boxes that come of it.
  std::vector<TBox> ClickAnswering(const char* button, std::vector<QMessageBox::StandardButton> answers)
  {
    TBoxAnswers boxes(std::move(answers));
    Click(button);
    return boxes.Boxes;
  }

  void SelectUser(const QString& nick)
  {
    const auto found = Control<QListWidget>("Users")->findItems(nick, Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1) << nick.toStdString();
    found.first()->setSelected(true);
  }

  int RightsOf(const std::string& nick)
  {
    return Locked([&](ServerU::TEngineState& s) { return static_cast<int>(s.Clients.FindNick(nick)->Rights); });
  }

  QStringList Items(const char* list)
  {
    QStringList items;
    for (int i = 0; i < Control<QListWidget>(list)->count(); ++i)
      items.append(Control<QListWidget>(list)->item(i)->text());
    return items;
  }

  // Edits every field that "OK" applies after the port, so that a refused "OK" can show that none
  // of them reached the engine.
  void EditAllButPort()
  {
    Control<QLineEdit>("TopicE")->setText(QStringLiteral("Nový"));
    Control<QLineEdit>("PasswordE")->setText(QStringLiteral("jine"));
    Control<QLineEdit>("Edit1")->setText(QStringLiteral("Zdeněk"));
    Click("Button3");
  }

  void ExpectNothingApplied(int port)
  {
    EXPECT_EQ(Server->GetPort(), port);
    EXPECT_EQ(Server->BanList(), (std::vector<std::string>{"10.0.0.9", Cp("Čenda")}));
    EXPECT_EQ(Server->Topic(), Cp("Páteční turnaj"));
    EXPECT_EQ(Server->Key(), "tajne");
    EXPECT_TRUE(Dialog->isVisible());
    // Both users are still there and were told nothing (no key notice).
    EXPECT_THAT(Jana->ReadToSync(), Optional(IsEmpty()));
    EXPECT_THAT(Karel->ReadToSync(), Optional(IsEmpty()));
  }

  std::unique_ptr<TLineClient> Jana, Karel, Local;
  std::unique_ptr<TSetting> Dialog;
};

TEST_F(SettingDialog, ShowsTheEngineAsItIs)
{
  EXPECT_EQ(Dialog->windowTitle(), QStringLiteral("Setting"));
  EXPECT_EQ(Dialog->size(), QSize(396, 238));
  EXPECT_EQ(Control<QLineEdit>("PortE")->text(), QString::number(Server->GetPort()));
  EXPECT_EQ(Items("BanList"), (QStringList{"10.0.0.9", QStringLiteral("Čenda")}));
  EXPECT_EQ(Control<QLineEdit>("TopicE")->text(), QStringLiteral("Páteční turnaj"));
  EXPECT_EQ(Control<QLineEdit>("PasswordE")->text(), QStringLiteral("tajne"));
  EXPECT_EQ(Control<QLineEdit>("PasswordE")->echoMode(), QLineEdit::Password);
  EXPECT_EQ(Items("Users"), (QStringList{"Jana", "Karel", "Unknow23"}));
  EXPECT_NE(Dialog->findChild<QAction*>(QStringLiteral("Sma1")), nullptr);

  std::filesystem::create_directories(CHAT_SCREENSHOT_DIR);
  Control<QListWidget>("Users")->item(1)->setSelected(true);
  const QPixmap picture = Dialog->grab();
  EXPECT_TRUE(picture.save(QStringLiteral(CHAT_SCREENSHOT_DIR "/setting-dialog.png")));
}

// Untouched fields are not applied: no key notice, the port's clients stay, the topic gains no
// parentheses. A password typed over with the same text counts as untouched.
TEST_F(SettingDialog, OkWithoutChangesChangesNothing)
{
  Control<QLineEdit>("PasswordE")->setText(QStringLiteral("jine"));
  Control<QLineEdit>("PasswordE")->setText(QStringLiteral("tajne"));
  EXPECT_THAT(ClickAnswering("Button1", {}), IsEmpty());
  EXPECT_FALSE(Dialog->isVisible());
  EXPECT_EQ(Dialog->result(), QDialog::Accepted);
  EXPECT_EQ(Locked([](ServerU::TEngineState& s) { return s.Topic; }), Cp("(Páteční turnaj)"));
  EXPECT_EQ(Server->Key(), "tajne");
  EXPECT_THAT(Jana->ReadToSync(), Optional(IsEmpty()));
  EXPECT_THAT(Karel->ReadToSync(), Optional(IsEmpty()));
}

TEST_F(SettingDialog, OkAppliesEveryEditedField)
{
  const std::uint16_t port = FreePort(SOCK_STREAM);
  Control<QLineEdit>("PortE")->setText(QString::number(port));
  EditAllButPort();
  const auto boxes = ClickAnswering("Button1", {QMessageBox::Yes});
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].Icon, QMessageBox::Question);
  EXPECT_THAT(boxes[0].Text.toStdString(), HasSubstr("budou se muset připojit znovu"));
  EXPECT_FALSE(Dialog->isVisible());

  EXPECT_EQ(Server->GetPort(), port);
  EXPECT_EQ(Server->BanList(), (std::vector<std::string>{"10.0.0.9", Cp("Čenda"), Cp("Zdeněk")}));
  EXPECT_EQ(Locked([](ServerU::TEngineState& s) { return s.Topic; }), Cp("(Nový)"));
  EXPECT_EQ(Server->Key(), "jine");
  // The port change lets every client go; a newcomer finds the server on the new port.
  EXPECT_TRUE(Jana->WaitClosed());
  EXPECT_TRUE(WaitForClients(0));
  TLineClient newcomer(port, "127.0.0.5");
  newcomer.SetKey("jine");
  newcomer.Send("STNPetr");
  EXPECT_TRUE(newcomer.ReadUntil("SPTSystem").has_value());
}

TEST_F(SettingDialog, KeyNoticeOnlyForANewKey)
{
  Control<QLineEdit>("PasswordE")->setText(QStringLiteral("jine"));
  EXPECT_THAT(ClickAnswering("Button1", {}), IsEmpty());
  const TSystemNotice notice{true, {}, Cp("Zprávy budou cryptovány jiným heslem")};
  // Under the old key, to everybody.
  EXPECT_EQ(Jana->ReadNotice(), notice);
  EXPECT_EQ(Karel->ReadNotice(), notice);
  EXPECT_EQ(Server->Key(), "jine");

  Jana->SetKey("jine");
  OpenDialog();
  EXPECT_EQ(Control<QLineEdit>("PasswordE")->text(), QStringLiteral("jine"));
  Click("Button1");
  EXPECT_THAT(Jana->ReadToSync(), Optional(IsEmpty()));
}

enum class TPortTrouble { Text, Declined, Taken };

struct TPortCase {
  const char* Name;
  TPortTrouble Trouble;
  QString Text;  // the port field, for TPortTrouble::Text
};

class SettingDialogPort : public SettingDialog, public ::testing::WithParamInterface<TPortCase> {};

// A refused port step ends "OK" before anything is applied, the dialog stays open, and the old
// port goes on serving.
TEST_P(SettingDialogPort, RefusedPortAppliesNothing)
{
  const int oldPort = Server->GetPort();
  const TPortTrouble trouble = GetParam().Trouble;
  std::uint16_t port = 0;
  int holder = -1;
  if (trouble == TPortTrouble::Taken)
    holder = BoundSocket(SOCK_STREAM, port);
  else if (trouble == TPortTrouble::Declined)
    port = FreePort(SOCK_STREAM);
  const QString text = trouble == TPortTrouble::Text ? GetParam().Text : QString::number(port);
  Control<QLineEdit>("PortE")->setText(text);
  EditAllButPort();

  const auto boxes = ClickAnswering("Button1", {trouble == TPortTrouble::Text       ? QMessageBox::Ok
                                                : trouble == TPortTrouble::Declined ? QMessageBox::No
                                                                                    : QMessageBox::Yes,
                                                QMessageBox::Ok});
  if (trouble == TPortTrouble::Text) {
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Icon, QMessageBox::Critical);
    EXPECT_EQ(boxes[0].Text,
              QStringLiteral("„%1“ není platné číslo portu. Zadejte celé číslo od 1 do 65535.").arg(text));
  } else {
    ASSERT_EQ(boxes.size(), trouble == TPortTrouble::Declined ? 1u : 2u);
    EXPECT_EQ(boxes[0].Icon, QMessageBox::Question);
    EXPECT_EQ(boxes[0].Text, QStringLiteral("Server bude naslouchat na portu %1. Všichni připojení uživatelé budou "
                                            "odpojeni a budou se muset připojit znovu.\n\nZměnit port?")
                                 .arg(port));
  }
  if (trouble == TPortTrouble::Taken) {
    EXPECT_EQ(boxes[1].Icon, QMessageBox::Critical);
    EXPECT_EQ(boxes[1].Text,
              QStringLiteral("Port %1 nelze otevřít: port už používá jiný program.\nServer dál naslouchá na portu %2.")
                  .arg(port)
                  .arg(oldPort));
  }
  ExpectNothingApplied(oldPort);
  TLineClient newcomer(static_cast<std::uint16_t>(oldPort), "127.0.0.5");
  newcomer.SetKey("tajne");
  newcomer.Send("STNPetr");
  EXPECT_TRUE(newcomer.ReadUntil("SPTSystem").has_value());
  if (holder >= 0)
    ::close(holder);
}

INSTANTIATE_TEST_SUITE_P(Cases, SettingDialogPort,
                         ::testing::Values(TPortCase{"NotANumber", TPortTrouble::Text, QStringLiteral("dva tisíce")},
                                           TPortCase{"Empty", TPortTrouble::Text, QString()},
                                           TPortCase{"Zero", TPortTrouble::Text, QStringLiteral("0")},
                                           TPortCase{"AboveTheRange", TPortTrouble::Text, QStringLiteral("65536")},
                                           TPortCase{"Signed", TPortTrouble::Text, QStringLiteral("-2000")},
                                           TPortCase{"Declined", TPortTrouble::Declined, {}},
                                           TPortCase{"Taken", TPortTrouble::Taken, {}}),
                         [](const auto& info) { return std::string(info.param.Name); });

// Edits of the ban list reach the engine with "OK" only, and replace its list.
TEST_F(SettingDialog, BanListEditsTakeEffectWithOkOnly)
{
  for (const char* close : {"Button2", "Button1"}) {
    SCOPED_TRACE(close);
    OpenDialog();
    Control<QLineEdit>("Edit1")->setText(QStringLiteral("Zdeněk"));
    Click("Button3");
    Control<QLineEdit>("Edit1")->clear();
    Click("Button3");                     // an empty entry too
    Control<QAction>("Sma1")->trigger();  // no selection: nothing goes
    Control<QListWidget>("BanList")->item(0)->setSelected(true);
    Control<QAction>("Sma1")->trigger();
    EXPECT_EQ(Items("BanList"), (QStringList{QStringLiteral("Čenda"), QStringLiteral("Zdeněk"), QString()}));
    Click(close);
    EXPECT_FALSE(Dialog->isVisible());
  }
  EXPECT_EQ(Server->BanList(), (std::vector<std::string>{Cp("Čenda"), Cp("Zdeněk"), ""}));
  EXPECT_THAT(Jana->ReadToSync(), Optional(IsEmpty()));
}

// "OP" toggles a user's rights and tells the users as their own "OP" and "DEOP" do: "CHS" to all
// but the target, a notice to all.
TEST_F(SettingDialog, OpTwiceRaisesAndLowers)
{
  SelectUser(QStringLiteral("Jana"));
  const struct {
    int Rights;
    std::string Chs;
    std::string Notice;
  } steps[] = {{0, "CHSJana0", Cp("Uživatel Jana je nyní admin")}, {1, "CHSJana1", Cp("Uživatel Jana už není admin")}};
  for (const auto& step : steps) {
    SCOPED_TRACE(step.Chs);
    EXPECT_THAT(ClickAnswering("Button4", {}), IsEmpty());
    EXPECT_EQ(RightsOf("Jana"), step.Rights);
    EXPECT_EQ(Karel->ReadUntilAcked("CHS"), step.Chs);
    EXPECT_EQ(Karel->ReadNotice(), (TSystemNotice{true, {}, step.Notice}));
    // The target learns of it from the notice only.
    const std::string first = Jana->Read().value_or("");
    EXPECT_EQ(ParseSystemNotice(first), (TSystemNotice{true, {}, step.Notice}));
    Jana->Acknowledge(first);
  }
  EXPECT_THAT(Jana->ReadToSync(), Optional(IsEmpty()));
}

// The user at the server's own machine keeps rights 2, and nobody is told anything.
TEST_F(SettingDialog, OpLeavesTheServersOwnUserAlone)
{
  SelectUser(QStringLiteral("Unknow23"));
  EXPECT_THAT(ClickAnswering("Button4", {}), IsEmpty());
  EXPECT_EQ(RightsOf("Unknow23"), 2);
  EXPECT_THAT(Jana->ReadToSync(), Optional(IsEmpty()));
  EXPECT_THAT(Karel->ReadToSync(), Optional(IsEmpty()));
}

TEST_F(SettingDialog, KickClosesTheUsersConnection)
{
  SelectUser(QStringLiteral("Karel"));
  EXPECT_THAT(ClickAnswering("Button5", {}), IsEmpty());
  EXPECT_EQ(Jana->ReadNotice(), (TSystemNotice{true, {}, Cp("Uživatel Karel byl vyhozen uživatelem System")}));
  EXPECT_TRUE(Karel->WaitClosed());
  EXPECT_TRUE(WaitForClients(2));
  // The list is a snapshot.
  EXPECT_EQ(Items("Users"), (QStringList{"Jana", "Karel", "Unknow23"}));
}

// An item whose user has left names nobody, even when another record now holds its place and
// another connection has taken its nick: the dialog says so and acts on no one.
TEST_F(SettingDialog, OpAndKickOfADepartedUserActOnNobody)
{
  ASSERT_TRUE(ServerU::TEngineProbe::Drop(*Server, "Jana"));
  EXPECT_EQ(Karel->ReadUntilAcked("OFL"), "OFLJana");
  auto again = Connect("127.0.0.6");
  again->SetKey("tajne");
  again->Send("STNJana");
  ASSERT_TRUE(again->ReadUntilAcked("LCS").has_value());
  EXPECT_EQ(Karel->ReadUntilAcked("ONL"), "ONLJana1");
  // Karel now holds Jana's place in the registry.
  ASSERT_EQ(IndexOfNick("Karel"), 0);
  SelectUser(QStringLiteral("Jana"));
  for (const char* button : {"Button4", "Button5"}) {
    SCOPED_TRACE(button);
    const auto boxes = ClickAnswering(button, {QMessageBox::Ok});
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Icon, QMessageBox::Information);
    EXPECT_EQ(boxes[0].Text, QStringLiteral("Uživatel Jana se mezitím odpojil."));
    EXPECT_TRUE(Dialog->isVisible());
  }
  EXPECT_EQ(RightsOf("Karel"), 1);
  EXPECT_EQ(RightsOf("Jana"), 1);
  EXPECT_THAT(Karel->ReadToSync(), Optional(IsEmpty()));
  EXPECT_THAT(again->ReadToSync(), Optional(IsEmpty()));
}

TEST_F(SettingDialog, LockTwiceLeavesTheServerUnlocked)
{
  Click("Button6");
  EXPECT_TRUE(Server->IsLocked());
  Click("Button6");
  EXPECT_FALSE(Server->IsLocked());
  EXPECT_EQ(Control("Button6")->text(), QStringLiteral("Zamkni server"));
  for (TLineClient* client : {Jana.get(), Karel.get()}) {
    EXPECT_EQ(client->ReadNotice(), (TSystemNotice{true, {}, "System zamknul server"}));
    EXPECT_EQ(client->ReadNotice(), (TSystemNotice{true, {}, "System odemknul server"}));
  }
}

TEST_F(SettingDialog, PingRunsAKeepAliveCycleNow)
{
  Click("Button7");
  EXPECT_EQ(Jana->ReadAck(), "PIG");
  EXPECT_EQ(Karel->ReadAck(), "PIG");
  EXPECT_EQ(Locked([](ServerU::TEngineState& s) { return s.Clients.Item(0)->MissedPings; }), 1);
}

// What the buttons did stays; the fields edited are dropped.
TEST_F(SettingDialog, StornoKeepsWhatButtonsDidAndDropsTheFields)
{
  SelectUser(QStringLiteral("Karel"));
  Click("Button4");
  Click("Button6");
  Control<QLineEdit>("PortE")->setText(QStringLiteral("1"));
  EditAllButPort();
  EXPECT_THAT(ClickAnswering("Button2", {}), IsEmpty());
  EXPECT_FALSE(Dialog->isVisible());
  EXPECT_EQ(Dialog->result(), QDialog::Rejected);
  EXPECT_EQ(RightsOf("Karel"), 0);
  EXPECT_TRUE(Server->IsLocked());
  EXPECT_EQ(Server->BanList(), (std::vector<std::string>{"10.0.0.9", Cp("Čenda")}));
  EXPECT_EQ(Server->Topic(), Cp("Páteční turnaj"));
  EXPECT_EQ(Server->Key(), "tajne");
}

// The host's way in: a modal dialog over the given window, filled, freed when it closes.
TEST(SettingDialogShown, ShowSettingsRunsTheDialogModally)
{
  OffscreenApp();
  ServerU::TServerConfig config;
  config.BroadcastAddress = "127.255.255.255";
  config.TcpPort = 0;
  config.ServerUdpPort = 0;
  config.ClientUdpPort = FreeUdpPort();
  ServerControl::TToolsServer tools(config);
  QWidget window;
  QPointer<TSetting> seen;
  QString port;
  QTimer driver;
  QObject::connect(&driver, &QTimer::timeout, [&] {
    auto* dialog = dynamic_cast<TSetting*>(QApplication::activeModalWidget());
    if (!dialog)
      return;
    driver.stop();
    seen = dialog;
    port = dialog->findChild<QLineEdit*>(QStringLiteral("PortE"))->text();
    EXPECT_EQ(dialog->parentWidget(), &window);
    dialog->findChild<QPushButton*>(QStringLiteral("Button2"))->click();
  });
  driver.start(5);
  tools.ShowSettings(&window);
  EXPECT_EQ(port, QString::number(tools.Server->GetPort()));
  EXPECT_TRUE(seen.isNull());  // freed
}

}  // namespace
}  // namespace Testing
