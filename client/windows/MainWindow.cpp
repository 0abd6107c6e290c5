// The main window's controls, layout, resizing, events and close.
#include "MainWindow.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QProxyStyle>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTextEdit>
#include <QThread>
#include <QToolButton>
#include <QVBoxLayout>

#include "AnchorLayout.h"
#include "Gradient.h"
#include "HotTrack.h"
#include "ImageList.h"
#include "PlugInHost.h"
#include "LocalWait.h"
#include "RichEditSmajl.h"
#include "ServerExports.h"
#include "Snap.h"
#include "SplashScreen.h"
#include "StatusPanels.h"
#include "TabEdit.h"
#include "TransferBar.h"
#include "WindowEvents.h"

namespace Windows {

namespace {

// The message area's face; the platform substitutes its nearest sans-serif where it has no Tahoma.
QFont TahomaFont()
{
  return QFont(QStringLiteral("Tahoma"), 8);
}

// Tabs with little room beside their captions: the three tabs fit the narrow page control in one
// row, where the platform cannot wrap them into several.
class TCompactTabs : public QProxyStyle {
public:
  int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override
  {
    if (metric == PM_TabBarTabHSpace)
      return 8;
    return QProxyStyle::pixelMetric(metric, option, widget);
  }
};

// The design area above the status bar.
const QSize AreaSize(TForm1::DesignWidth, TForm1::DesignHeight - TStatusPanels::DesignHeight);

}  // namespace

TForm1::TForm1(TStartOptions options) : Options(std::move(options))
{
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(QStringLiteral("Chat"));
  setFont(QFont(QStringLiteral("MS Sans Serif"), 8));
  BuildControls();
  BuildActions();
  BuildMenus();
  BuildUserList();
  ConnectPlugInMenu();
  const int menuHeight = menuBar()->sizeHint().height();
  resize(DesignWidth, DesignHeight + menuHeight);
  setMinimumSize(MinimumWidth, MinimumHeight + menuHeight);
  if (const QScreen* screen = this->screen())
    move(screen->availableGeometry().center() - QPoint(width() / 2, height() / 2));
  CloseRetry.setInterval(50);
  connect(&CloseRetry, &QTimer::timeout, this, [this] {
    if (SafeToFree()) {
      CloseRetry.stop();
      close();
    }
  });
}

TForm1::~TForm1()
{
  // The session's events point into this window, and the smiley view outlives the pictures.
  EndPlugIn();
  Session.reset();
  SmileyView->Images = nullptr;
}

void TForm1::BuildControls()
{
  auto* central = new QWidget(this);
  auto* column = new QVBoxLayout(central);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  JvGradient1 = Named(new TGradient(central, Qt::white, QColor(105, 129, 220), true), "JvGradient1");
  StatusBar1 = Named(new TStatusPanels(central, {200, 50, 50, 50}), "StatusBar1");
  StatusBar1->SetText(1, QStringLiteral("Nick"));
  column->addWidget(JvGradient1, 1);
  column->addWidget(StatusBar1);
  setCentralWidget(central);

  auto* area = new TAnchorLayout(JvGradient1, AreaSize);
  RichEdit1 = Named(new QTextEdit(JvGradient1), "RichEdit1");
  RichEdit1->setReadOnly(true);
  RichEdit1->setFont(TahomaFont());
  area->Add(RichEdit1, {8, 8, 393, 225}, AnchorAll);
  SmileyView = Named(new Controls::TRichEditSmajl(JvGradient1), "SmileyView");
  area->Add(SmileyView, {9, 9, 391, 223}, AnchorAll);

  InputLine = Named(new Controls::TTabEdit(JvGradient1), "InputLine");
  InputLine->setMaxLength(250);
  area->Add(InputLine, {8, 240, 313, 21}, AnchorLeft | AnchorRight | AnchorBottom);
  Button3 = Named(new QPushButton(QStringLiteral("Poslat"), JvGradient1), "Button3");
  QPalette blue = Button3->palette();
  blue.setColor(QPalette::ButtonText, Qt::blue);
  Button3->setPalette(blue);
  area->Add(Button3, {328, 240, 75, 21}, AnchorRight | AnchorBottom);
  Septani = Named(new QComboBox(JvGradient1), "Septani");
  Septani->addItem(QStringLiteral("Všem (0)"));
  Septani->setCurrentIndex(0);
  area->Add(Septani, {408, 240, 145, 21}, AnchorRight | AnchorBottom);
  PageControl1 = Named(new QTabWidget(JvGradient1), "PageControl1");
  auto* compact = new TCompactTabs;
  compact->setParent(PageControl1);
  PageControl1->tabBar()->setStyle(compact);
  area->Add(PageControl1, {408, 8, 145, 225}, AnchorTop | AnchorRight | AnchorBottom);
  BuildTabs();

  // A main window has no default button: Enter in the input line presses "Poslat" itself.
  connect(InputLine, &QLineEdit::returnPressed, Button3, &QPushButton::click);
  connect(Button3, &QPushButton::clicked, this, [this] { Guarded([this] { Button3Click(); }); });
  connect(InputLine, &QLineEdit::textChanged, this, [this] { Edit1Change(); });

  Messages = std::make_unique<TMessageArea>(RichEdit1, SmileyView);
  Transfers = std::make_unique<TTransferBar>(StatusBar1);
  UserLists = std::make_unique<TUserLists>(Uzivatele, Septani, InputLine);
  UserLists->OnTargetGone = [this](const std::string& nick) {
    AddLine(QStringLiteral("Šeptání uživateli %1 skončilo, zprávy půjdou všem").arg(ToUi(nick)), Qt::blue,
            TLineStyle::SystemLine);
  };

  auto* hotTracking = new THotTrack(this);  // owned by the window
  hotTracking->TrackCaption(Button3);
  hotTracking->TrackBackground(Septani);
  hotTracking->TrackBackground(InputLine);
}

void TForm1::BuildTabs()
{
  auto* list = Named(new QWidget, "TabSheet1");
  auto* listLayout = new QVBoxLayout(list);
  listLayout->setContentsMargins(0, 0, 0, 0);
  Uzivatele = Named(new QListWidget(list), "Uzivatele");
  listLayout->addWidget(Uzivatele);
  PageControl1->addTab(list, QStringLiteral("List"));

  auto* smileys = Named(new QWidget, "TabSheet2");
  auto* smileyLayout = new QHBoxLayout(smileys);
  smileyLayout->setContentsMargins(0, 0, 0, 0);
  smileyLayout->addStretch(1);
  ScrollBar1 = Named(new QScrollBar(Qt::Vertical, smileys), "ScrollBar1");
  ScrollBar1->setFixedWidth(17);
  ScrollBar1->setRange(0, 2);
  ScrollBar1->setPageStep(0);
  smileyLayout->addWidget(ScrollBar1);
  PageControl1->addTab(smileys, QStringLiteral("Smajlíci"));

  auto* commands = Named(new QWidget, "TabSheet3");
  PageControl1->addTab(commands, QStringLiteral("Příkazy"));
}

void TForm1::FormResize()
{
  const std::array<int, 4> widths = MainStatusPanelWidths(
      frameGeometry().width(), StatusBar1->TextWidth(StatusBar1->Text(2)), StatusBar1->TextWidth(StatusBar1->Text(3)));
  // The last panel first, as the status bar measures them.
  for (int panel = 3; panel >= 0; --panel)
    StatusBar1->SetWidth(panel, widths[static_cast<std::size_t>(panel)]);
  SmileyView->resize(RichEdit1->width() - 2, RichEdit1->height() - 2);
  Transfers->Place();
}

void TForm1::resizeEvent(QResizeEvent* event)
{
  QMainWindow::resizeEvent(event);
  FormResize();
}

bool TForm1::event(QEvent* event)
{
  if (event->type() == StopSearchEvent) {
    WMStopSearch();
    return true;
  }
  if (event->type() == PlugInUnloadEvent) {
    WMPlugInUnload();
    return true;
  }
  return QMainWindow::event(event);
}

void TForm1::WMStopSearch()
{
  if (Session)
    Session->StopSearch();
}

bool TForm1::SafeToFree() const
{
  // A wait of the session or a modal dialog's loop below this handler would return into what
  // the close sequence frees.
  return KlientU::ActiveWaits() == 0 && QThread::currentThread()->loopLevel() <= 1;
}

void TForm1::DeferClose()
{
  ClosePending = true;
  hide();
  if (SplashWindow)
    SplashWindow->hide();
  // A search need not run to its end for a window that is closing.
  if (Session)
    Session->StopSearch();
  CloseRetry.start();
}

void TForm1::closeEvent(QCloseEvent* event)
{
  if (IsClosed) {
    event->accept();
    return;
  }
  if (!SafeToFree()) {
    event->ignore();
    DeferClose();
    return;
  }
  event->accept();
  FormClose();
}

void TForm1::FormClose()
{
  if (IsClosed)
    return;
  IsClosed = true;
  CloseRetry.stop();
  CloseCommandLineForm();
  EndPlugIn();
  Session.reset();
  if (AssignedServer())
    DestroyServer();
  IgnoreList.clear();
  SettingsFile.reset();
  QCoreApplication::exit(0);
}

void TForm1::Konec1Click()
{
  // exit, not quit: quit would first close every window, and so run the close sequence.
  QCoreApplication::exit(0);
}

}  // namespace Windows
