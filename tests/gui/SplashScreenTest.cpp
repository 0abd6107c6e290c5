// The search window on its own: what it shows, the stop request it sends, and how it goes.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPointer>
#include <QTest>
#include <QToolButton>

#include "GuiFixture.h"
#include "Gradient.h"
#include "SplashScreen.h"
#include "StatusPanels.h"

namespace Testing {
namespace {

using Windows::TSplashScreen;

// A main window as far as the search window knows it: it counts the stop requests.
class TStopCounter : public QWidget {
public:
  // Counts events of the one checked type; they are consumed, not passed on.
  int Stops = 0;

protected:
  bool event(QEvent* event) override
  {
    // Only this event type is counted; every other event goes to QWidget.
    if (event->type() == QEvent::Type(1834)) {
      ++Stops;
      return true;
    }
    return QWidget::event(event);
  }
};

class SplashScreen : public ::testing::Test {
protected:
  void SetUp() override
  {
    EnsureGuiApplication();
    Main = std::make_unique<TStopCounter>();
    // A QPointer turns null once the window deletes itself, which the tests poll for.
    Window = new TSplashScreen(Main.get());
    // Counts each time the window reports being closed.
    Window->OnClosed = [this] { ++Closings; };
    Window->show();
  }
  // Deleting a null pointer does nothing, so a window that is already gone is handled.
  void TearDown() override { delete Window.data(); }

  std::unique_ptr<TStopCounter> Main;
  QPointer<TSplashScreen> Window;
  int Closings = 0;
};

TEST_F(SplashScreen, SearchingShowsTheVersionBusyStripAndStopButton)
{
  EXPECT_EQ(Window->size(), QSize(TSplashScreen::DesignWidth, TSplashScreen::DesignHeight));
  EXPECT_TRUE(Window->windowFlags() & Qt::FramelessWindowHint);
  auto* version = Window->findChild<QLabel*>(QStringLiteral("Label3"));
  auto* name = Window->findChild<QLabel*>(QStringLiteral("Image2"));
  ASSERT_NE(version, nullptr);
  EXPECT_EQ(version->text(), QStringLiteral("Verze ") + QStringLiteral(CHAT_VERSION));
  // The version label's right edge must line up with the name image's.
  EXPECT_EQ(version->geometry().right(), name->geometry().right()) << "right edges line up";
  EXPECT_TRUE(Window->findChild<QToolButton*>(QStringLiteral("JvTransparentButton1"))->isVisible());
  auto* status = Window->findChild<Windows::TStatusPanels*>(QStringLiteral("StatusBar1"));
  EXPECT_EQ(status->Text(0), QStringLiteral("Hledám server"));
  EXPECT_EQ(status->Width(0), 150);
  EXPECT_FALSE(Window->findChild<QLabel*>(QStringLiteral("Label1"))->isVisible());
  auto* strip = Window->findChild<QWidget*>(QStringLiteral("JvWaitingGradient1"));
  // The strip's position must move within two seconds.
  const int before = static_cast<Windows::TWaitingGradient*>(strip)->Position();
  EXPECT_TRUE(WaitUntil([&] { return static_cast<Windows::TWaitingGradient*>(strip)->Position() != before; }, 2s))
      << "the band runs";
}

TEST_F(SplashScreen, StopSearchAsksTheMainWindowAtOnce)
{
  QTest::mouseClick(Window->findChild<QToolButton*>(QStringLiteral("JvTransparentButton1")), Qt::LeftButton);
  // Checked right after the click with no waiting, which a posted event would not yet pass.
  EXPECT_EQ(Main->Stops, 1) << "sent, not posted";
  EXPECT_TRUE(Window->isVisible());
}

TEST_F(SplashScreen, TheCloseButtonClosesItWithoutStoppingTheSearch)
{
  QTest::mouseClick(Window->findChild<QToolButton*>(QStringLiteral("JvTransparentButton2")), Qt::LeftButton);
  EXPECT_EQ(Closings, 1);
  EXPECT_EQ(Main->Stops, 0);
  EXPECT_TRUE(WaitUntil([&] { return Window.isNull(); }));
}

TEST_F(SplashScreen, FoundModeNamesTheServerAsTextAndGoesAfterFourSeconds)
{
  // The markup in the address must appear literally, because the label shows plain text.
  Window->ShowFound(QStringLiteral("<b>10.0.0.7</b>"));
  auto* label = Window->findChild<QLabel*>(QStringLiteral("Label1"));
  EXPECT_TRUE(label->isVisible());
  EXPECT_EQ(label->text(), QStringLiteral("Nalezený server je <b>10.0.0.7</b>"));
  EXPECT_EQ(label->textFormat(), Qt::PlainText);
  EXPECT_TRUE(Window->Found());
  EXPECT_FALSE(Window->findChild<QToolButton*>(QStringLiteral("JvTransparentButton1"))->isVisible());
  EXPECT_FALSE(Window->findChild<QWidget*>(QStringLiteral("Bevel1"))->isVisible());
  // Found mode drops the status bar's height from the design height.
  EXPECT_EQ(Window->height(), TSplashScreen::DesignHeight - Windows::TStatusPanels::DesignHeight);
  // Four seconds plus ten of slack.
  EXPECT_TRUE(WaitUntil([&] { return Window.isNull(); }, 4s + 10s));
  EXPECT_EQ(Closings, 1);
}

}  // namespace
}  // namespace Testing
