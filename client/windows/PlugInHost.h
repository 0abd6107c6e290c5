#pragma once
// The running plug-in: the library loaded by a start, its "Init", and what the host must give back
// when it goes.
//
// Start saves every event slot of the session before "Init" and Unload puts them all back before
// the library goes, so no slot (OnPluginData above all) can point into unloaded code, whatever
// the plug-in changed. Unload calls the plug-in's optional "Done" first, lets deferred deletions
// run, and then unloads only when nothing the plug-in made can still run: when an object of a
// class from the plug-in's code survives, or a window that appeared while it ran is still shown,
// the library stays loaded for the rest of the process (the plug-in counts as ended all the same).
// A shown window counts as the plug-in's when its class is the plug-in's or plain Qt; the chat's
// own windows (a console opened meanwhile) and other libraries' do not.
//
// One plug-in at a time: Start while one runs loads nothing and says so.
//
// Threads: GUI thread only. Unload must not run while the plug-in's code is on the stack; the main
// window calls it from its top-level event loop only (see TForm1::WMPlugInUnload).
#include <functional>
#include <memory>
#include <vector>

#include <QPointer>
#include <QString>

#include "KlientU.h"

class QLibrary;
class QObject;
class QWidget;

namespace Windows {

// Every event slot of the session, as a plug-in may change them.
struct TSessionSlots {
  KlientU::TKlient::TMessageEvent OnMessage;
  KlientU::TKlient::TStatusEvent OnStatus;
  KlientU::TKlient::TNotifyEvent OnUsersChanged;
  KlientU::TKlient::TUserEvent OnUserEvent;
  KlientU::TKlient::TNickEvent OnNickRequired;
  KlientU::TKlient::TFileEvent OnFileReceived;
  KlientU::TKlient::TNotifyEvent OnServerLost;
  KlientU::TKlient::TPluginEvent OnPluginData;
  KlientU::TKlient::TErrorEvent OnError;
  KlientU::TKlient::TNotifyEvent OnDisconnected;
  KlientU::TKlient::TFileProgressEvent OnSendProgress;
  KlientU::TKlient::TFileProgressEvent OnReceiveProgress;

  static TSessionSlots Of(const KlientU::TKlient& session);
  void RestoreInto(KlientU::TKlient& session) const;
};

enum class TStartResult { Started, NoFile, Broken, AlreadyRunning };
enum class TUnloadResult { NotRunning, Unloaded, KeptLoaded };

class TPlugInHost {
public:
  explicit TPlugInHost(QWidget* mainWindow);
  ~TPlugInHost();
  TPlugInHost(const TPlugInHost&) = delete;
  TPlugInHost& operator=(const TPlugInHost&) = delete;

  // Loads `fileName` from the first of `folders` that holds it (PlugInPath) and calls its "Init"
  // with the main window and the session. NoFile: no such file, or a name with a folder part;
  // Broken: it cannot be loaded, lacks "Init", was built for another contract, or "Init" threw
  // (the library is unloaded again and `reason` says why); also when another user could have
  // changed it (UnsafePlacement); AlreadyRunning: a plug-in runs, nothing was loaded.
  TStartResult Start(const QStringList& folders, const QString& fileName, KlientU::TKlient& session,
                     QString* reason = nullptr);
  // Ends the running plug-in (see above). Also when the session it was lent has gone meanwhile:
  // pass nullptr, and no slot is restored.
  TUnloadResult Unload(KlientU::TKlient* session);

  bool Running() const { return PlugInLib != nullptr; }
  // "Init" or "Done" is running (it may let events run inside): no unload now.
  bool InPlugInCode() const { return CallDepth > 0; }
  // The running plug-in's file name.
  const QString& RunningFile() const { return RunningName; }
  // The libraries kept loaded after their plug-in ended (see above), by path.
  QStringList KeptLoaded() const;

  // The library loaded by the last start and its "Init", while it runs.
  std::unique_ptr<QLibrary> PlugInLib;
  void (*PlugInInit)(QWidget*, KlientU::TKlient&) = nullptr;

private:
  bool SomethingOutlives() const;

  QWidget* MainWindow;
  int CallDepth = 0;
  QString RunningName;
  TSessionSlots Saved;
  const void* ImageBase = nullptr;               // where the running library is mapped
  std::vector<QPointer<QObject>> WindowsBefore;  // top-level windows when it started
  std::vector<std::unique_ptr<QLibrary>> Kept;
};

}  // namespace Windows
