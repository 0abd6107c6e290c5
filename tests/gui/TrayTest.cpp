// The window in the notification area and in disguise: the tray click cycle, Ctrl+A into the
// disguise window and back from wherever the focus is, "Program" and the close box, the pictures,
// and the about box.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QTest>
#include <QTreeWidget>

#include "Artwork.h"
#include "AvgKryti.h"
#include "DisguiseArt.h"
#include "NastaveniForm.h"
#include "RoomFixture.h"
#include "TrayVisibility.h"

namespace Testing {
namespace {

using Windows::NextVisibilityStep;
using Windows::TVisibilityStep;

// Whenever the first argument is false the step is Show, whatever the second says; only with the
// first true does the second choose between Minimise and Hide.
TEST(TrayRules, AClickMinimisesHidesOrShows)
{
  EXPECT_EQ(NextVisibilityStep(true, true), TVisibilityStep::Minimise);
  EXPECT_EQ(NextVisibilityStep(true, false), TVisibilityStep::Hide);
  EXPECT_EQ(NextVisibilityStep(false, true), TVisibilityStep::Show);
  EXPECT_EQ(NextVisibilityStep(false, false), TVisibilityStep::Show);
}

// Each test here starts a room window whose settings give the nick Petr and tray picture 5, so the
// chat's picture (5) can be told apart from the disguise's (0).
class Tray : public TRoomFixture {
protected:
  void SetUp() override
  {
    TRoomFixture::SetUp();
    // TrayIkona=5 is the value ExpectChat later requires as TrayPictureShown; it must differ from
    // 0, or the two states would look the same.
    WriteSettings("[Klient]\nNick=Petr\n[Zobrazeni]\nTrayIkona=5\n");
    StartRoomWindow();
  }

  // The key goes to the given widget rather than to whatever has focus, so each test chooses where
  // the shortcut starts.
  static void CtrlA(QWidget* target) { QTest::keyClick(target, Qt::Key_A, Qt::ControlModifier); }

  // In the disguised state the disguise window is shown and the chat hidden, and the title, the
  // application icon and the tray picture have all switched to the disguise's.
  void ExpectDisguised()
  {
    ASSERT_NE(Window->Disguise(), nullptr);
    EXPECT_TRUE(Window->Disguise()->isVisible());
    EXPECT_FALSE(Window->isVisible());
    EXPECT_EQ(Window->ApplicationTitle, QStringLiteral("Hradba 6.0 - pokročilé rozhraní"));
    // Equal cache keys mean the application-wide icon shares its data with the disguise window's
    // icon, not merely that both have an icon.
    EXPECT_EQ(QApplication::windowIcon().cacheKey(), Window->Disguise()->windowIcon().cacheKey());
    EXPECT_EQ(Window->TrayPictureShown, 0);
  }

  // In the chat state the disguise object is gone, and the chat is visible with its own title, its
  // own icon and the picture from the settings.
  void ExpectChat()
  {
    EXPECT_EQ(Window->Disguise(), nullptr);
    EXPECT_TRUE(Window->isVisible());
    EXPECT_EQ(Window->ApplicationTitle, QStringLiteral("Chat"));
    EXPECT_EQ(QApplication::windowIcon().cacheKey(), Window->windowIcon().cacheKey());
    EXPECT_EQ(Window->TrayPictureShown, 5) << "the settings' picture";
  }
};

TEST_F(Tray, CtrlAGoesIntoDisguiseAndBackFromWhereverTheFocusIs)
{
  EXPECT_EQ(Window->TrayPictureShown, 5);
  // Each start names a chat widget to send the shortcut to; the lambdas look the widget up only
  // when the loop calls them.
  const struct {
    const char* Where;
    std::function<QWidget*()> Target;
  } starts[] = {
      {"user list", [&] { return static_cast<QWidget*>(Window->Uzivatele); }},
      {"input line", [&] { return static_cast<QWidget*>(Window->InputLine); }},
      {"button", [&] { return static_cast<QWidget*>(Window->Button3); }},
  };
  // Every round has to end back in the chat, so that the next round starts from the same state.
  for (const auto& start : starts) {
    SCOPED_TRACE(start.Where);
    CtrlA(start.Target());
    ExpectDisguised();
    // A QPointer turns null once the disguise window is deleted, which lets the round wait for
    // that deletion after returning to the chat.
    QPointer<Windows::TAVGForm> disguise = Window->Disguise();
    // Back from the tree the first time, from the window itself the next.
    CtrlA(start.Where == std::string("user list") ? static_cast<QWidget*>(disguise->Tree()) : disguise.data());
    ExpectChat();
    // The window need not be gone when ExpectChat runs, so the check polls until the pointer is
    // null instead of testing it once.
    EXPECT_TRUE(WaitUntil([&] { return disguise.isNull(); })) << "the disguise window is freed";
  }
  // After the input-line round, the text is still empty: the window took the shortcut, and it did
  // not reach the line edit as select-all or as typed text.
  EXPECT_TRUE(Window->InputLine->text().isEmpty()) << "Ctrl+A in the input line did not select or type";
}

TEST_F(Tray, ProgramAndTheCloseBoxLeaveTheDisguisesTitleIconAndPicture)
{
  // The AVGHide action enters the disguise without the shortcut.
  Window->Action(QStringLiteral("AVGHide"))->trigger();
  QPointer<Windows::TAVGForm> disguise = Window->Disguise();
  ASSERT_FALSE(disguise.isNull());
  // The disguise has a fixed design: its size, its nine top-level sections and its tree
  // indentation are compared exactly.
  EXPECT_EQ(disguise->size(), QSize(269, 513));
  EXPECT_EQ(disguise->Tree()->topLevelItemCount(), 9);
  EXPECT_EQ(disguise->Tree()->indentation(), 19);
  QStringList menus;
  for (QAction* item : disguise->menuBar()->actions())
    menus << item->text();
  EXPECT_EQ(menus, (QStringList{"Program", "Test", "Výsledky", "Servis", "Informace"}));
  disguise->Tree()->expandAll();
  EXPECT_TRUE(disguise->grab().save(QStringLiteral(CHAT_SCREENSHOT_DIR "/disguise.png")));

  // Programz1 restores the chat, but unlike Ctrl+A it leaves the disguise's title and tray picture
  // 0 in place, as the next lines check.
  disguise->findChild<QAction*>(QStringLiteral("Programz1"))->trigger();
  EXPECT_TRUE(Window->isVisible());
  EXPECT_TRUE(WaitUntil([&] { return disguise.isNull(); }));
  EXPECT_EQ(Window->Disguise(), nullptr);
  EXPECT_EQ(Window->ApplicationTitle, QStringLiteral("Hradba 6.0 - pokročilé rozhraní")) << "kept until Ctrl+A twice";
  EXPECT_EQ(Window->TrayPictureShown, 0);

  // With a notification area the close box leaves only the tray icon; "Viditelnost" brings the chat.
  Window->TrayAvailable = true;
  Window->Action(QStringLiteral("AVGHide"))->trigger();
  // The pointer is reassigned to the new disguise window, so the wait below tracks this window's
  // deletion rather than the first one's.
  disguise = Window->Disguise();
  disguise->close();
  EXPECT_TRUE(WaitUntil([&] { return disguise.isNull(); }));
  EXPECT_FALSE(Window->isVisible());
  EXPECT_EQ(Window->TrayPictureShown, 0);
  Window->findChild<QMenu*>(QStringLiteral("PopupMenu1"))->findChild<QAction*>(QStringLiteral("Schovat1"))->trigger();
  EXPECT_TRUE(Window->isVisible());

  // Without one, closing the disguise shows the chat: nothing else could.
  Window->TrayAvailable = false;
  // Here nothing waits: by the time close returns, the chat must already be shown and Disguise()
  // must be null.
  Window->Action(QStringLiteral("AVGHide"))->trigger();
  Window->Disguise()->close();
  EXPECT_TRUE(Window->isVisible());
  EXPECT_EQ(Window->Disguise(), nullptr);
}

TEST_F(Tray, TheTrayClickHidesAndShowsAndMinimisesToTheTrayWhenAsked)
{
  // A minimised window counts as visible: the click hides it, the next shows it normal.
  Window->showMinimized();
  Window->Schovat1Click();
  EXPECT_FALSE(Window->isVisible());
  Window->Schovat1Click();
  EXPECT_TRUE(Window->isVisible());
  EXPECT_FALSE(Window->isMinimized());

  // With both flags set, a click on the visible window minimises it, and minimising into an
  // available tray then hides it; the hiding may come later, hence the wait.
  Window->MinToTray = true;
  Window->TrayAvailable = true;
  Window->Schovat1Click();
  EXPECT_TRUE(WaitUntil([&] { return !Window->isVisible(); })) << "minimised into the tray";
  Window->Schovat1Click();
  EXPECT_TRUE(Window->isVisible());
  EXPECT_FALSE(Window->isMinimized());

  // Where the desktop has no notification area, minimising never hides the window.
  Window->TrayAvailable = false;
  Window->showMinimized();
  // The zero wait and the event processing give any queued hiding a chance to run before the
  // window is checked as still visible.
  QTest::qWait(0);
  QCoreApplication::processEvents();
  EXPECT_TRUE(Window->isVisible());
}

TEST_F(Tray, TheSettingsDialogSaysWhenMinimisingToTheTrayIsUnavailable)
{
  // The disabled box with its notice is expected only on a desktop without a notification area, so
  // the test runs only there.
  if (QSystemTrayIcon::isSystemTrayAvailable())
    GTEST_SKIP() << "this desktop has a notification area";
  Settings::TSettingsFile file(QString::fromStdString(SettingsPath.string()));
  Windows::TValidFormats formats;
  Windows::TNastaveniForm dialog(nullptr, &file, formats);
  // FormCreate fills the dialog's controls; only after it is the MinToTray box looked up by its
  // object name.
  dialog.FormCreate();
  auto* box = Child<QCheckBox>(&dialog, "MinToTray");
  EXPECT_FALSE(box->isEnabled());
  EXPECT_EQ(box->text(), QStringLiteral("Tray není k dispozici"));
}

TEST_F(Tray, TheAboutBoxNamesTheProgramItsVersionAndCredits)
{
  QString name;
  QString credits;
  // The callback copies both labels into locals and clicks Button1; the checks on the copies run
  // after trigger returns, and Acted reports whether the callback ran at all.
  TWindowDriver driver("AboutBox", [&](QWidget* box) {
    name = box->findChild<QLabel*>(QStringLiteral("Name"))->text();
    credits = box->findChild<QLabel*>(QStringLiteral("Credits"))->text();
    EXPECT_TRUE(box->grab().save(QStringLiteral(CHAT_SCREENSHOT_DIR "/about-box.png")));
    box->findChild<QPushButton*>(QStringLiteral("Button1"))->click();
  });
  Window->findChild<QAction*>(QStringLiteral("About1"))->trigger();
  ASSERT_TRUE(driver.Acted());
  EXPECT_TRUE(name.startsWith(QStringLiteral("Chat " CHAT_VERSION)));
  // Each credit only has to appear somewhere in the Credits label; their order is not checked.
  for (const char* credit : {"Qt 6", "Asio", "SimpleIni", "Noto Color Emoji"})
    EXPECT_TRUE(credits.contains(QLatin1String(credit))) << credit;
}

// Whether anything is drawn: some pixel is not transparent.
bool HasInk(const QPixmap& picture)
{
  // The QImage gives per-pixel access; a single pixel with nonzero alpha is enough, and a picture
  // with no pixels returns false.
  const QImage image = picture.toImage();
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (image.pixelColor(x, y).alpha() != 0)
        return true;
  return false;
}

TEST(TrayPictures, EveryPictureIsDrawnAtEverySize)
{
  EnsureGuiApplication();
  // One sheet: the eight tray pictures, then the disguise's nine section pictures and its logo,
  // each at 16 and at 32 pixels.
  QImage sheet(20 * 18 + 8, 2 * 40 + 8, QImage::Format_ARGB32);
  sheet.fill(Qt::white);
  QPainter painter(&sheet);
  for (int row = 0; row < 2; ++row) {
    // Row 0 holds the 16-pixel pictures and row 1 the 32-pixel ones; the rows start 40 pixels
    // apart, so a 32-pixel picture fits with room to spare.
    const int size = row == 0 ? 16 : 32;
    for (int index = 0; index < 8; ++index) {
      const QPixmap picture = Windows::TrayPicture(index, size);
      EXPECT_EQ(picture.size(), QSize(size, size));
      EXPECT_TRUE(HasInk(picture)) << "tray picture " << index << " is empty";
      // Pictures are spaced by their size plus 4, so at 32 pixels the eighth starts at 4 + 7 × 36
      // = 256.
      painter.drawPixmap(4 + index * (size + 4), 4 + row * 40, picture);
    }
  }
  // The painter is ended before the sheet is saved, so that all drawing is finished.
  painter.end();
  EXPECT_TRUE(sheet.save(QStringLiteral(CHAT_SCREENSHOT_DIR "/tray-pictures.png")));

  // The sheet has ten slots 36 pixels apart: the nine section pictures, then the logo at 4 + 9 ×
  // 36 = 328.
  QImage sections(10 * 36 + 8, 40, QImage::Format_ARGB32);
  sections.fill(Qt::white);
  QPainter section(&sections);
  for (int index = 0; index < 9; ++index) {
    const QPixmap picture = Windows::SectionPicture(index, 32);
    EXPECT_TRUE(HasInk(picture)) << "section picture " << index << " is empty";
    section.drawPixmap(4 + index * 36, 4, picture);
  }
  section.drawPixmap(4 + 9 * 36, 4, Windows::DisguiseLogo(32));
  section.end();
  EXPECT_TRUE(sections.save(QStringLiteral(CHAT_SCREENSHOT_DIR "/disguise-pictures.png")));
  // An index one past the last gives a picture with nothing drawn rather than a failure.
  EXPECT_FALSE(HasInk(Windows::TrayPicture(8, 16))) << "no ninth picture";
  EXPECT_FALSE(HasInk(Windows::SectionPicture(9, 16))) << "no tenth section";
}

}  // namespace
}  // namespace Testing
