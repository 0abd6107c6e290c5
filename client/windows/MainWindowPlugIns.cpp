// The main window's plug-in host: the start-up probe, "Spusť", the chooser from the menu, and the
// unload request (event 1824).
#include <QAction>
#include <QThread>

#include "LocalWait.h"
#include "MainWindow.h"
#include "PlugInHost.h"
#include "PlugInLibrary.h"
#include "PluginSet.h"

namespace Windows {

namespace {

const QString PlugInCaption = QStringLiteral("Plug-in");

}  // namespace

void TForm1::ConnectPlugInMenu()
{
  PlugIns = std::make_unique<TPlugInHost>(this);
  if (auto* item = findChild<QAction*>(QStringLiteral("NastaveniPluginu1")))
    connect(item, &QAction::triggered, this, [this] { Guarded([this] { NastavenPlugin1Click(); }); });
  PlugInUnloadRetry.setInterval(20);
  connect(&PlugInUnloadRetry, &QTimer::timeout, this, [this] { UnloadPlugInWhenSafe(); });
}

void TForm1::ProbePlugIn()
{
  const QStringList& folders = Options.PlugInFolders;
  PlugInFile = ToUi(ReadString("Plug-in", "Cesta", ""));
  if (PlugInFile.isEmpty()) {
    // A library taken this way need not be a plug-in: starting it then says so.
    QStringList names;
    for (const TLibraryPlace& place : LibraryPlaces(folders))
      names << place.FileName;
    PlugInFile = DefaultPlugInFile(names);
    if (!PlugInFile.isEmpty())
      WriteSetting("Plug-in", "Cesta", FromUi(PlugInFile));
  }
  QString caption;
  // A "Cesta" with a folder part names nothing: the host loads only from its plug-in folders.
  if (const QString path = PlugInPath(folders, PlugInFile); !path.isEmpty())
    caption = ReadDisplayName(path).value_or(QString());
  Action(QStringLiteral("SpustPlugIn"))->setText(PlainCaption(StartCaption(caption)));
}

void TForm1::SpustPlugInExecute()
{
  if (!Session)
    return;
  if (PlugIns->Running()) {
    // A second "Init" would leave two plug-ins on one session, and the next unload request would
    // take the wrong one away.
    ShowMessage(this,
                QStringLiteral("Plug-in %1 už běží. Další plug-in lze spustit až po jeho ukončení.")
                    .arg(PlugIns->RunningFile()),
                PlugInCaption, QMessageBox::Information);
    return;
  }
  QString reason;
  switch (PlugIns->Start(Options.PlugInFolders, PlugInFile, *Session, &reason)) {
  case TStartResult::Started:
  case TStartResult::AlreadyRunning:
    return;
  case TStartResult::NoFile:
    ShowMessage(this, QStringLiteral("Cesta k plug-inu neexistuje"), PlugInCaption, QMessageBox::Critical);
    return;
  case TStartResult::Broken:
    ShowMessage(this, QStringLiteral("Chybný plug-in!") + (reason.isEmpty() ? QString() : u'\n' + reason),
                PlugInCaption, QMessageBox::Critical);
    return;
  }
}

void TForm1::NastavenPlugin1Click()
{
  TPlugInSetting dialog(this, Options.PlugInFolders);
  dialog.SelectFile(PlugInFile);
  dialog.exec();
  ApplyPlugInChoice(dialog);
}

void TForm1::ApplyPlugInChoice(const TPlugInSetting& chooser)
{
  TakePlugInChoice(chooser);
  WriteSetting("Plug-in", "Cesta", FromUi(PlugInFile));
}

void TForm1::TakePlugInChoice(const TPlugInSetting& chooser)
{
  PlugInFile = chooser.ChosenFile();
  Action(QStringLiteral("SpustPlugIn"))->setText(PlainCaption(StartCaption(CleanDisplayName(chooser.CurrentName()))));
}

void TForm1::WMPlugInUnload()
{
  // The request may come from inside the plug-in's own code (a sent event, a nested loop it runs):
  // the library goes only once control is back in the top-level loop.
  if (!PlugInUnloadRetry.isActive())
    PlugInUnloadRetry.start();
}

void TForm1::UnloadPlugInWhenSafe()
{
  if (KlientU::ActiveWaits() != 0 || QThread::currentThread()->loopLevel() > 1 || PlugIns->InPlugInCode())
    return;
  PlugInUnloadRetry.stop();
  const QString name = PlugIns->RunningFile();
  if (PlugIns->Unload(Session.get()) == TUnloadResult::KeptLoaded)
    AddLine(QStringLiteral("Plug-in %1 skončil, ale nechal po sobě okna nebo objekty; jeho knihovna zůstane načtená "
                           "až do konce programu")
                .arg(name),
            Qt::blue, TLineStyle::SystemLine);
}

void TForm1::EndPlugIn()
{
  PlugInUnloadRetry.stop();
  if (PlugIns)
    PlugIns->Unload(Session.get());
}

}  // namespace Windows
