/*
 * Builds the fixed-size search window from a gradient ground with pictures, a busy strip, two
 * buttons and a status bar, centres it on its screen and fills in the version. ShowFound turns it
 * into the found notice and starts Timer1. The timer's end and the "x" button both go through
 * Dispose, which notifies OnClosed once, hides the window and schedules its deletion. "Stop
 * search" only forwards StopSearchEvent to the main window.
 */
#include "SplashScreen.h"

#include <QCoreApplication>
#include <QFrame>
#include <QLabel>
#include <QScreen>
#include <QToolButton>

#include "Artwork.h"
#include "Gradient.h"
#include "StatusPanels.h"
#include "WindowEvents.h"

namespace Windows {

namespace {

constexpr int StatusHeight = TStatusPanels::DesignHeight;

QLabel* Picture(QWidget* parent, const char* name, const QRect& place, const QPixmap& picture)
{
  auto* label = new QLabel(parent);
  label->setObjectName(QLatin1String(name));
  label->setGeometry(place);
  label->setPixmap(picture);
  label->setAttribute(Qt::WA_TranslucentBackground);
  return label;
}

QToolButton* TransparentButton(QWidget* parent, const char* name, const QString& caption, const QRect& place)
{
  auto* button = new QToolButton(parent);
  button->setObjectName(QLatin1String(name));
  button->setText(caption);
  button->setAutoRaise(true);
  // Wider than drawn where the platform's font needs it, so that the caption is never cut.
  button->setGeometry(QRect(place.topLeft(), place.size().expandedTo(button->sizeHint())));
  button->setCursor(Qt::PointingHandCursor);
  return button;
}

}  // namespace

QString VersionCaption(const char* version)
{
  // A null or empty version gives the notice rather than a bare "Verze ".
  if (version == nullptr || *version == '\0')
    return QStringLiteral("No version information found");
  return QStringLiteral("Verze ") + QString::fromUtf8(version);
}

TSplashScreen::TSplashScreen(QWidget* mainWindow, QWidget* owner)
    : QWidget(owner, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      MainWindow(mainWindow)
{
  setObjectName(QStringLiteral("SplashScreen"));
  setWindowTitle(QStringLiteral("SplashScreen"));
  setFixedSize(DesignWidth, DesignHeight);

  auto* background = new TGradient(this, QColor(33, 133, 243), Qt::white, false, 69);
  background->setObjectName(QStringLiteral("JvGradient1"));
  // The gradient stops above the status bar, which fills the bottom StatusHeight pixels.
  background->setGeometry(0, 0, DesignWidth, DesignHeight - StatusHeight);
  auto* bevel = new QFrame(background);
  bevel->setObjectName(QStringLiteral("Bevel2"));
  bevel->setFrameStyle(QFrame::Panel | QFrame::Raised);
  bevel->setGeometry(background->rect());
  // The bevel covers the whole ground; mouse events pass through it to what lies beneath.
  bevel->setAttribute(Qt::WA_TransparentForMouseEvents);

  Picture(background, "Image1", QRect(144, 8, 129, 129), ChatLogo(129));
  // Image2 is kept so that FormCreate can line the version up with its right edge.
  Image2 = Picture(background, "Image2", QRect(15, 8, 105, 65), NameArt(QSize(105, 65)));
  Picture(background, "Image3", QRect(18, 5, 97, 17), TaglineArt(QSize(97, 17)));

  auto* frame = new QFrame(background);
  frame->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  BusyFrame = frame;
  BusyFrame->setObjectName(QStringLiteral("Bevel1"));
  BusyFrame->setGeometry(11, 84, 110, 17);
  // The busy strip and its frame are kept so that ShowFound can hide them.
  BusyStrip = new TWaitingGradient(background, 40, 30);
  BusyStrip->setObjectName(QStringLiteral("JvWaitingGradient1"));
  BusyStrip->setGeometry(16, 88, 100, 10);

  Label3 = new QLabel(QStringLiteral("verze 2.0.3.16"), background);
  Label3->setObjectName(QStringLiteral("Label3"));
  Label3->move(44, 56);

  StopButton =
      TransparentButton(background, "JvTransparentButton1", QStringLiteral("Stop search"), QRect(10, 110, 65, 24));
  connect(StopButton, &QToolButton::clicked, this, [this] { JvTransparentButton1Click(); });
  auto* close = TransparentButton(background, "JvTransparentButton2", QStringLiteral("x"), QRect(260, 3, 16, 17));
  connect(close, &QToolButton::clicked, this, [this] { JvTransparentButton2Click(); });

  Label1 = new QLabel(background);
  Label1->setObjectName(QStringLiteral("Label1"));
  // The address comes from the network: never read as markup.
  Label1->setTextFormat(Qt::PlainText);
  // A long address runs over the logo: a pale ground keeps it readable there.
  Label1->setAutoFillBackground(true);
  QPalette pale = Label1->palette();
  pale.setColor(QPalette::Window, QColor(255, 255, 255, 190));
  Label1->setPalette(pale);
  Label1->setContentsMargins(3, 1, 3, 1);
  Label1->move(8, 104);
  Label1->hide();

  StatusBar1 = new TStatusPanels(this, {150, 100});
  StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
  // The panels get 150 and 100 pixels; the last one stretches to the remaining 279 − 150 = 129.
  StatusBar1->setGeometry(0, DesignHeight - StatusHeight, DesignWidth, StatusHeight);
  StatusBar1->SetText(0, QStringLiteral("Hledám server"));
  StatusBar1->SetText(1, QStringLiteral("tým LAN Chat"));
  StatusBar1->SetAlignment(1, Qt::AlignRight);

  Timer1.setObjectName(QStringLiteral("Timer1"));
  Timer1.setInterval(FoundTimeMs);
  Timer1.setSingleShot(true);
  connect(&Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });

  // Centred on the available area of its screen, which leaves out task bars.
  if (const QScreen* screen = this->screen())
    move(screen->availableGeometry().center() - rect().center());
  FormCreate();
}

void TSplashScreen::FormCreate()
{
#ifdef CHAT_VERSION
  Label3->setText(VersionCaption(CHAT_VERSION));
#else
  Label3->setText(VersionCaption(nullptr));
#endif
  Label3->adjustSize();
  // Right-aligns the version with Image2: Image2 ends at 15 + 105 = 120, so a 60-pixel-wide text
  // starts at 60.
  Label3->move(Image2->x() + Image2->width() - Label3->width(), Label3->y());
}

void TSplashScreen::JvTransparentButton1Click()
{
  if (MainWindow == nullptr)
    return;
  QEvent stop(StopSearchEvent);
  // sendEvent delivers at once and does not take the event, so one on the stack is enough.
  QCoreApplication::sendEvent(MainWindow, &stop);
}

void TSplashScreen::JvTransparentButton2Click()
{
  // The countdown is stopped so it does not run on behind a closed window.
  Timer1.stop();
  Dispose();
  QCoreApplication::processEvents();
}

void TSplashScreen::ShowFound(const QString& address)
{
  InFoundMode = true;
  Label1->setText(QStringLiteral("Nalezený server je ") + address);
  Label1->adjustSize();
  Label1->show();
  StatusBar1->hide();
  // Takes the status bar's height off the window: 158 − 19 = 139 pixels high.
  setFixedSize(DesignWidth, DesignHeight - StatusHeight);
  Timer1.start();
  StopButton->hide();
  BusyStrip->hide();
  BusyFrame->hide();
}

void TSplashScreen::Timer1Timer()
{
  Dispose();
}

void TSplashScreen::Dispose()
{
  // Disposed makes a second call, from whichever of "x" and the timer comes later, do nothing.
  if (Disposed)
    return;
  Disposed = true;
  if (OnClosed)
    OnClosed();
  hide();
  // The window may be inside one of its own handlers: freed once they have returned.
  deleteLater();
}

}  // namespace Windows
