// The connect dialog with a real session against real engines on loopback: connecting by address
// and port, what a failed connect leaves, the search for every server with their topics.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "GuiFixture.h"
#include "Manualni.h"
#include "Ports.h"
#include "ScriptedServers.h"
#include "StatusPanels.h"

namespace Testing {
namespace {

using Windows::Tmanualni;

// Each test starts with a session named Petr connected to a running engine on loopback and the
// connect dialog shown over it; Address, Port and Status are the dialog's children by object name.
class ConnectDialog : public TGuiFixture {
protected:
  void SetUp() override
  {
    TGuiFixture::SetUp();
    // The engine starts before the session is made, so SessionConfig takes the engine's TCP and
    // discovery ports.
    StartServer();
    Session = std::make_unique<KlientU::TKlient>(SessionConfig());
    Session->Nick = "Petr";
    // A failed connect is a fatal failure in SetUp, so googletest skips the test body and the
    // dialog is never made.
    ASSERT_TRUE(Session->Connect("127.0.0.1", Server->GetPort()));
    // The dialog gets the session as a raw pointer; the fixture keeps ownership.
    Dialog = std::make_unique<Tmanualni>(nullptr, Session.get());
    Dialog->show();
    Address = Child<QComboBox>(Dialog.get(), "EName");
    Port = Child<QLineEdit>(Dialog.get(), "EPort");
    Status = Child<Windows::TStatusPanels>(Dialog.get(), "StatusBar1");
  }
  void TearDown() override
  {
    // The dialog goes before the session it points to, and both go before the base tears the
    // engine down.
    Dialog.reset();
    Session.reset();
    TGuiFixture::TearDown();
  }

  void Press(const char* button) { QTest::mouseClick(Child<QPushButton>(Dialog.get(), button), Qt::LeftButton); }
  // A TCP port FreePort hands out with nothing listening on it, so a connect there is refused.
  std::uint16_t ClosedPort() { return FreePort(SOCK_STREAM); }

  std::unique_ptr<KlientU::TKlient> Session;
  std::unique_ptr<Tmanualni> Dialog;
  QComboBox* Address = nullptr;
  QLineEdit* Port = nullptr;
  Windows::TStatusPanels* Status = nullptr;
};

TEST_F(ConnectDialog, StartsWithTheSessionsPortAndAnEmptyAddress)
{
  EXPECT_EQ(Dialog->windowTitle(), QStringLiteral("Připojit"));
  // The width may grow past the design width so that captions fit, while the height must stay at
  // the design height.
  EXPECT_GE(Dialog->width(), Tmanualni::DesignWidth);
  EXPECT_EQ(Dialog->height(), Tmanualni::DesignHeight);
  // Every caption fits its button.
  for (const char* name : {"Button1", "Button2", "Button3"}) {
    auto* button = Child<QPushButton>(Dialog.get(), name);
    EXPECT_GE(button->width(), button->sizeHint().width()) << name;
  }
  EXPECT_EQ(Port->text(), QString::number(SessionConfig().TcpPort));
  EXPECT_TRUE(Address->currentText().isEmpty());
  EXPECT_TRUE(Child<QPushButton>(Dialog.get(), "Button1")->isDefault());
}

TEST_F(ConnectDialog, AnEmptyAddressConnectsTo127001OnThePortGiven)
{
  // Disconnecting first means any connection afterwards was made by the dialog.
  Session->Disconnect();
  Port->setText(QString::number(Server->GetPort()));
  Press("Button1");
  EXPECT_EQ(Address->currentText(), QStringLiteral("127.0.0.1"));
  EXPECT_TRUE(Session->IsConnected());
  EXPECT_EQ(Session->Host(), "127.0.0.1");
  EXPECT_EQ(Session->Port(), Server->GetPort());
  EXPECT_EQ(Dialog->result(), QDialog::Accepted);
  EXPECT_FALSE(Dialog->isVisible());
  // The watcher records every box shown, so an empty list means the connect showed none.
  EXPECT_TRUE(Messages->Shown.empty());
}

TEST_F(ConnectDialog, AFailedConnectSaysSoAndGoesBackToTheServerBefore)
{
  Address->setEditText(QStringLiteral("127.0.0.1"));
  Port->setText(QString::number(ClosedPort()));
  Press("Button1");
  ASSERT_EQ(Messages->Shown.size(), 1u);
  EXPECT_EQ(Messages->Shown[0].Caption, QStringLiteral("Server"));
  EXPECT_EQ(Messages->Shown[0].Text, QStringLiteral("Chyba serveru 127.0.0.1"));
  EXPECT_EQ(Messages->Shown[0].Icon, QMessageBox::Information);
  EXPECT_TRUE(Dialog->isVisible());
  EXPECT_TRUE(Session->IsConnected()) << "the user is not left offline";
  EXPECT_EQ(Session->Port(), Server->GetPort());
  // Petr reappearing in the engine's nick list arrives asynchronously, so it is polled with
  // WaitUntil.
  EXPECT_TRUE(WaitUntil([&] { return IndexOfNick("Petr") != -1; }));
}

TEST_F(ConnectDialog, APortThatIsNotANumberKeepsTheDialogOpenAndChangesNothing)
{
  // The cases are letters, an empty field, a number above 65535 and zero; each must raise a
  // critical box quoting what was typed.
  for (const char* typed : {"abc", "", "70000", "0"}) {
    SCOPED_TRACE(typed);
    // Cleared per case, so the size check counts only this case's box.
    Messages->Shown.clear();
    Address->setEditText(QStringLiteral("127.0.0.1"));
    Port->setText(QString::fromLatin1(typed));
    Press("Button1");
    ASSERT_EQ(Messages->Shown.size(), 1u);
    EXPECT_EQ(Messages->Shown[0].Icon, QMessageBox::Critical);
    EXPECT_TRUE(Messages->Shown[0].Text.contains(QString::fromLatin1(typed)));
    EXPECT_TRUE(Dialog->isVisible());
    EXPECT_TRUE(Session->IsConnected());
    EXPECT_EQ(Session->Port(), Server->GetPort());
    EXPECT_TRUE(Child<QPushButton>(Dialog.get(), "Button1")->isEnabled());
  }
}

TEST_F(ConnectDialog, TheSearchListsEveryServerSelectsTheFirstAndShowsItsTopicAsText)
{
  // Two servers answer the search from their own addresses; the engine, which listens on every
  // loopback address, gives both the same topic.
  const std::uint16_t searchPort = FreeUdpPort();
  TScriptedServers servers(searchPort, Config.ClientUdpPort, {"127.0.0.2", "127.0.0.3"});
  ASSERT_TRUE(servers.Ready());
  // The search is sent to the scripted servers' port instead of the engine's discovery port.
  Session->Config.ServerUdpPort = searchPort;
  // The topic carries markup so the checks below can see it shown as literal text in a plain-text
  // panel.
  Locked([](ServerU::TEngineState& s) { s.Topic = "(Dnes <b>grilujeme</b>)"; });

  Press("Button3");
  ASSERT_EQ(Address->count(), 2);
  EXPECT_EQ(Address->itemText(0), QStringLiteral("127.0.0.2"));
  EXPECT_EQ(Address->itemText(1), QStringLiteral("127.0.0.3"));
  EXPECT_EQ(Address->currentIndex(), 0);
  EXPECT_EQ(Dialog->SelectedServer(), 0);
  ASSERT_FALSE(Messages->Shown.empty());
  EXPECT_EQ(Messages->Shown.back().Caption, QStringLiteral("Hledání"));
  EXPECT_EQ(Messages->Shown.back().Text, QStringLiteral("Nalezeno 2 serverů"));
  const QString topic = Status->Text(0);
  EXPECT_TRUE(topic.startsWith(QStringLiteral("Server 127.0.0.2, téma \""))) << topic.toStdString();
  EXPECT_TRUE(topic.contains(QStringLiteral("<b>grilujeme</b>"))) << topic.toStdString();
  EXPECT_EQ(Status->Panel(0)->textFormat(), Qt::PlainText);
  // The progress bar is hidden again once the search returns.
  EXPECT_FALSE(Child<QWidget>(Dialog.get(), "ProgressBar1")->isVisible());

  // Typing means no item is chosen any more; choosing one shows its topic.
  Address->setFocus();
  // One backspace edits the text, so no item stays selected and the status panel clears.
  QTest::keyClick(Address->lineEdit(), Qt::Key_Backspace);
  EXPECT_EQ(Dialog->SelectedServer(), -1);
  EXPECT_TRUE(Status->Text(0).isEmpty());
  // Down arrow picks an item again; the checks follow whichever item became current.
  QTest::keyClick(Address, Qt::Key_Down);
  EXPECT_EQ(Dialog->SelectedServer(), Address->currentIndex());
  EXPECT_TRUE(Status->Text(0).startsWith(QStringLiteral("Server ") + Address->currentText()));
}

TEST_F(ConnectDialog, ASearchWithNoAnswerReportsNone)
{
  // A fresh free UDP port has no listener, so the search gets no answer before its search time
  // runs out.
  Session->Config.ServerUdpPort = FreeUdpPort();
  Press("Button3");
  EXPECT_EQ(Address->count(), 0);
  EXPECT_TRUE(Status->Text(0).isEmpty());
  EXPECT_TRUE(Messages->Saw(QStringLiteral("Hledání"), QStringLiteral("Nalezeno 0 serverů")));
}

TEST_F(ConnectDialog, ASearchWhosePortIsTakenSaysSoAndTheDialogStaysUsable)
{
  // A socket that does not share its port keeps the search from binding it.
  std::uint16_t port = 0;
  // Port starts at 0 and afterwards holds the port the socket was bound to.
  const int holder = BoundSocket(SOCK_DGRAM, port);
  Session->Config.ClientUdpPort = port;
  Press("Button3");
  ::close(holder);
  ASSERT_EQ(Messages->Shown.size(), 1u);
  EXPECT_EQ(Messages->Shown[0].Icon, QMessageBox::Critical);
  EXPECT_TRUE(Messages->Shown[0].Text.startsWith(QStringLiteral("Servery nelze hledat")))
      << Messages->Shown[0].Text.toStdString();
  EXPECT_TRUE(Dialog->isVisible());
  // The search button is enabled again after the failure.
  EXPECT_TRUE(Child<QPushButton>(Dialog.get(), "Button3")->isEnabled());
  EXPECT_FALSE(Child<QWidget>(Dialog.get(), "ProgressBar1")->isVisible());
}

TEST_F(ConnectDialog, StornoClosesWithoutChangingTheConnection)
{
  // An address typed before Storno must not be used for any connect.
  Address->setEditText(QStringLiteral("127.0.0.9"));
  Press("Button2");
  EXPECT_EQ(Dialog->result(), QDialog::Rejected);
  EXPECT_FALSE(Dialog->isVisible());
  EXPECT_EQ(Session->Port(), Server->GetPort());
  EXPECT_TRUE(Session->IsConnected());
}

}  // namespace
}  // namespace Testing
