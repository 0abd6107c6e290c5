// The main window in the notification area: the tray icon and its pictures, hiding and showing
// the window, minimising to the tray, the disguise window and the about box.
#include <QApplication>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QTimer>

#include "AboutBox.h"
#include "Artwork.h"
#include "AvgKryti.h"
#include "DisguiseArt.h"
#include "MainWindow.h"
#include "TrayVisibility.h"

namespace Windows {

namespace {

QIcon TrayIcon(int index)
{
  QIcon icon;
  for (int size : {16, 24, 32, 48, 64})
    icon.addPixmap(TrayPicture(index, size));
  return icon;
}

}  // namespace

void TForm1::BuildTrayIcon(QMenu* menu)
{
  TrayAvailable = QSystemTrayIcon::isSystemTrayAvailable();
  TrayIcon1 = new QSystemTrayIcon(this);
  TrayIcon1->setObjectName(QStringLiteral("TrayIcon1"));
  TrayIcon1->setToolTip(QStringLiteral("Chat"));
  TrayIcon1->setContextMenu(menu);
  connect(TrayIcon1, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
    if (reason == QSystemTrayIcon::Trigger)
      Schovat1Click();
  });
  ShowTrayPicture(TrayIconIndex);
  if (TrayAvailable)
    TrayIcon1->show();
}

void TForm1::ShowTrayPicture(int index)
{
  // A number from a hand-edited file must not leave an icon with no picture, nothing to click.
  if (index < 0 || index > 7)
    index = 3;
  TrayPictureShown = index;
  TrayIcon1->setIcon(TrayIcon(index));
}

void TForm1::ApplyTrayPicture(int index)
{
  TrayIconIndex = index;
  ShowTrayPicture(index);
  setWindowIcon(TrayIcon1->icon());
  QApplication::setWindowIcon(TrayIcon1->icon());
}

void TForm1::Schovat1Click()
{
  switch (NextVisibilityStep(isVisible(), MinToTray && TrayAvailable)) {
  case TVisibilityStep::Minimise:
    showMinimized();
    break;
  case TVisibilityStep::Hide:
    hide();
    break;
  case TVisibilityStep::Show:
    setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
    break;
  }
}

void TForm1::changeEvent(QEvent* event)
{
  QMainWindow::changeEvent(event);
  // Hidden after the state change has been handled: the task bar entry goes with the window.
  // Asked again when the time comes: the platform may report one change twice, and the user may
  // have restored the window meanwhile. Without a notification area there would be no way back,
  // so the window then only minimises.
  const auto toTray = [this] { return isMinimized() && MinToTray && TrayAvailable; };
  if (event->type() == QEvent::WindowStateChange && toTray())
    QTimer::singleShot(0, this, [this, toTray] {
      if (toTray())
        hide();
    });
}

void TForm1::AVGHideExecute()
{
  if (!AVGForm) {
    AVGForm = new TAVGForm(this, Action(QStringLiteral("AVGHide")));
    AVGForm->OnProgram = [this] { show(); };
    AVGForm->OnClosed = [this] { DisguiseClosed(); };
    AVGForm->show();
    hide();
    QApplication::setWindowIcon(AVGForm->windowIcon());
    ApplicationTitle = AVGForm->windowTitle();
    ShowTrayPicture(0);
    return;
  }
  show();
  // Ctrl+A may have come from inside the disguise window: it goes once its event is over.
  TAVGForm* disguise = AVGForm;
  AVGForm = nullptr;
  disguise->OnClosed = nullptr;
  disguise->hide();
  disguise->deleteLater();
  QApplication::setWindowIcon(windowIcon());
  ApplicationTitle = windowTitle();
  ShowTrayPicture(ReadInteger("Zobrazeni", "TrayIkona", 3));
}

void TForm1::DisguiseClosed()
{
  AVGForm = nullptr;
  // With no notification area the tray icon could not bring the chat back.
  if (!isVisible() && !TrayAvailable)
    show();
}

void TForm1::About1Click()
{
  TAboutBox box(this);
  box.exec();
}

}  // namespace Windows
