#include "PlugInHost.h"

#include <dlfcn.h>

#include <QApplication>
#include <QCoreApplication>
#include <QFileInfo>
#include <QLibrary>
#include <QWidget>

#include "ChatPlugin.h"
#include "PlugInLibrary.h"
#include "PlugInRules.h"

namespace Windows {

TSessionSlots TSessionSlots::Of(const KlientU::TKlient& s)
{
  return {s.OnMessage,    s.OnStatus,     s.OnUsersChanged, s.OnUserEvent,    s.OnNickRequired, s.OnFileReceived,
          s.OnServerLost, s.OnPluginData, s.OnError,        s.OnDisconnected, s.OnSendProgress, s.OnReceiveProgress};
}

void TSessionSlots::RestoreInto(KlientU::TKlient& s) const
{
  s.OnMessage = OnMessage;
  s.OnStatus = OnStatus;
  s.OnUsersChanged = OnUsersChanged;
  s.OnUserEvent = OnUserEvent;
  s.OnNickRequired = OnNickRequired;
  s.OnFileReceived = OnFileReceived;
  s.OnServerLost = OnServerLost;
  s.OnPluginData = OnPluginData;
  s.OnError = OnError;
  s.OnDisconnected = OnDisconnected;
  s.OnSendProgress = OnSendProgress;
  s.OnReceiveProgress = OnReceiveProgress;
}

namespace {

// The start of the loaded image that holds `address`, or nothing.
const void* ImageOf(const void* address)
{
  Dl_info info{};
  if (address == nullptr || dladdr(address, &info) == 0)
    return nullptr;
  return info.dli_fbase;
}

// The image that holds an object's class: where its virtual table is.
const void* ClassImageOf(const QObject* object)
{
  return ImageOf(*reinterpret_cast<const void* const*>(object));
}

// Counts a call into the plug-in's code for as long as it runs, however it ends.
class TCallGuard {
public:
  explicit TCallGuard(int& depth) : Depth(depth) { ++Depth; }
  ~TCallGuard() { --Depth; }
  TCallGuard(const TCallGuard&) = delete;
  TCallGuard& operator=(const TCallGuard&) = delete;

private:
  int& Depth;
};

template <typename TFunction>
TFunction Resolve(QLibrary& library, const char* name)
{
  return reinterpret_cast<TFunction>(library.resolve(name));
}

}  // namespace

TPlugInHost::TPlugInHost(QWidget* mainWindow) : MainWindow(mainWindow) {}

// A running plug-in is not unloaded at the program's end: it ends with the process (a QLibrary
// object that goes does not unload its library), as its windows may still run its code while Qt
// tears down.
TPlugInHost::~TPlugInHost() = default;

TStartResult TPlugInHost::Start(const QStringList& folders, const QString& fileName, KlientU::TKlient& session,
                                QString* reason)
{
  if (Running())
    return TStartResult::AlreadyRunning;
  const QString path = PlugInPath(folders, fileName);
  if (path.isEmpty())
    return TStartResult::NoFile;

  if (const QString problem = UnsafePlacement(path); !problem.isEmpty()) {
    if (reason != nullptr)
      *reason = problem;
    return TStartResult::Broken;
  }
  auto library = std::make_unique<QLibrary>(path);
  const auto broken = [&](const QString& why) {
    if (reason != nullptr)
      *reason = why;
    if (library->isLoaded())
      library->unload();
    return TStartResult::Broken;
  };
  if (!library->load())
    return broken(library->errorString());
  const auto init = Resolve<ChatPlugin::TInit>(*library, "Init");
  if (init == nullptr)
    return broken(QStringLiteral("knihovna nemá funkci \"Init\""));
  if (const auto contract = Resolve<ChatPlugin::TContract>(*library, "ChatPluginContract")) {
    const int version = contract();
    if (version != ChatPlugin::ContractVersion)
      return broken(QStringLiteral("plug-in je pro verzi rozhraní %1, chat má verzi %2")
                        .arg(version)
                        .arg(ChatPlugin::ContractVersion));
  }

  Saved = TSessionSlots::Of(session);
  WindowsBefore.clear();
  for (QWidget* window : QApplication::topLevelWidgets())
    WindowsBefore.emplace_back(window);
  ImageBase = ImageOf(reinterpret_cast<const void*>(init));
  PlugInInit = init;
  PlugInLib = std::move(library);
  RunningName = fileName;
  try {
    const TCallGuard inside(CallDepth);
    init(MainWindow, session);
  } catch (const std::exception& failure) {
    // It ends as if it had asked to: whatever it set up is taken back.
    const QString why = QString::fromUtf8(failure.what());
    Unload(&session);
    if (reason != nullptr)
      *reason = QStringLiteral("\"Init\" skončila chybou: ") + why;
    return TStartResult::Broken;
  } catch (...) {
    Unload(&session);
    if (reason != nullptr)
      *reason = QStringLiteral("\"Init\" skončila chybou");
    return TStartResult::Broken;
  }
  return TStartResult::Started;
}

TUnloadResult TPlugInHost::Unload(KlientU::TKlient* session)
{
  if (!Running())
    return TUnloadResult::NotRunning;
  if (const auto done = Resolve<ChatPlugin::TDone>(*PlugInLib, "Done")) {
    try {
      const TCallGuard inside(CallDepth);
      done();
    } catch (...) {
      // Whatever Done left undone is caught by the check below.
    }
  }
  // The slots hold callables whose code is the plug-in's: they go while it is still loaded.
  if (session != nullptr)
    Saved.RestoreInto(*session);
  Saved = {};
  // What Done gave to deleteLater goes now, before the check.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

  std::unique_ptr<QLibrary> library = std::move(PlugInLib);
  PlugInInit = nullptr;
  RunningName.clear();
  const bool outlives = SomethingOutlives();
  WindowsBefore.clear();
  ImageBase = nullptr;
  if (outlives) {
    Kept.push_back(std::move(library));
    return TUnloadResult::KeptLoaded;
  }
  library->unload();
  return TUnloadResult::Unloaded;
}

bool TPlugInHost::SomethingOutlives() const
{
  const auto existedBefore = [&](const QObject* window) {
    for (const QPointer<QObject>& before : WindowsBefore)
      if (before == window)
        return true;
    return false;
  };
  // A window shown since the start is the plug-in's when its class is the plug-in's or plain Qt
  // (a QWidget it made); one of the chat's own classes, or of another library, is not.
  const void* qtWidgets = ImageOf(&QWidget::staticMetaObject);
  std::vector<QObject*> roots;
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (!existedBefore(window) && window->isVisible()) {
      const void* image = ClassImageOf(window);
      if (image == qtWidgets || (image != nullptr && image == ImageBase))
        return true;
    }
    roots.push_back(window);
  }
  if (QCoreApplication* application = QCoreApplication::instance())
    roots.push_back(application);
  if (ImageBase == nullptr)
    return false;
  for (QObject* root : roots) {
    if (ClassImageOf(root) == ImageBase)
      return true;
    for (QObject* object : root->findChildren<QObject*>())
      if (ClassImageOf(object) == ImageBase)
        return true;
  }
  return false;
}

QStringList TPlugInHost::KeptLoaded() const
{
  QStringList paths;
  for (const auto& library : Kept)
    paths << library->fileName();
  return paths;
}

}  // namespace Windows
