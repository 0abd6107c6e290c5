#pragma once
// The main window of the program `chat`: it owns the client session and the settings file, and
// carries the message area, the input line, the user and whisper lists, the tabs, the status bar,
// the menus and the actions.
//
// Life: the program creates the window, then runs FormCreate, the start-up sequence, which waits
// for the server search while events run and ends with the window shown and connected (to the
// server found, or to one it started in this process). Closing the window closes the session,
// destroys a server hosted here and ends the program. A close that arrives while a wait is running
// (the search, a connect, a modal dialog, a file being sent) is held until the wait returns, so
// the session is never freed while its own code is still running.
//
// Threads: GUI thread only. Window handlers never let an exception into Qt's event loop: an error
// is shown in a message box and the program goes on.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <QMainWindow>
#include <QPointer>
#include <QRect>
#include <QTimer>

#include "AvgKryti.h"
#include "CommandLineForm.h"
#include "KlientU.h"
#include "MessageArea.h"
#include "NastaveniForm.h"
#include "SettingsFile.h"
#include "SplashScreen.h"
#include "UserLists.h"

class QAction;
class QComboBox;
class QListWidget;
class QMenu;
class QPushButton;
class QScrollBar;
class QSystemTrayIcon;
class QTabWidget;
class QTextEdit;

namespace Controls {
class TImageList;
class TRichEditSmajl;
class TTabEdit;
}  // namespace Controls

namespace Windows {

class TGradient;
class TPlugInHost;
class TPlugInSetting;
class TSmileyPalette;
class TStatusPanels;
class TTransferBar;

struct TStartOptions {
  // The settings file (see SettingsPathFor).
  QString SettingsPath;
  // Ports, broadcast address and timings of the session.
  KlientU::TSessionConfig SessionConfig;
  // The plug-in folders, searched in order (see PlugInFoldersFor); none: no plug-ins.
  QStringList PlugInFolders;
};

// The default line formats and the other values the window reads at start when the settings
// file has none.
inline constexpr const char* DefaultPublicFormat = "[%0:s] %1:s : %2:s";
inline constexpr const char* DefaultWhisperFormat = "[%0:s] %1:s -> %3:s : %2:s";

class TForm1 : public QMainWindow {
  Q_OBJECT

public:
  // Design client area (under the menu bar) and its smallest size.
  static constexpr int DesignWidth = 560;
  static constexpr int DesignHeight = 289;
  static constexpr int MinimumWidth = 292;
  static constexpr int MinimumHeight = 146;

  explicit TForm1(TStartOptions options);
  ~TForm1() override;

  // The start-up sequence. Returns once the window is shown; the search window may stay a while.
  void FormCreate();
  // Lays out the status panels and the smiley view; runs on every resize and once at start.
  void FormResize();
  // "Soubor" > "Konec": ends the event loop at once; the program's end frees the rest.
  void Konec1Click();
  // The close sequence; the window's close event runs it when nothing waits.
  void FormClose();
  // True once the close sequence has run.
  bool Closed() const { return IsClosed; }

  // Starts a server in this process unless one runs, and switches the hosting actions; a server
  // that cannot start is explained in a message box. True when a server runs afterwards.
  bool HostServer();
  // "Aktivovat server": hosts, then connects to it on the session's chat port.
  void AktiveServerExecute();
  // "Manuálně připojit": the connect dialog, modal.
  void ManualConnectExecute();
  // "Odpojit vše": the console closed, the session disconnected, a server hosted here stopped.
  void OdpojitExecute();
  // "Automaticky připojit": searches and connects, with a busy strip over the status bar.
  void AutoConnectExecute();
  // "Příkazový řádek": the hosted server's console window, opened or brought to the front.
  void CommandLineExecute();
  // "About Server": facts about the server connected to, modal.
  void AboutServerUExecute();
  // "Server Setting": the hosted server's settings dialog, modal.
  void ServerSettingUExecute();
  // The tray icon's click and "Viditelnost": minimise (to the tray), hide or show the window.
  void Schovat1Click();
  // Ctrl+A: into the disguise window, or back from it.
  void AVGHideExecute();
  // "Help" > "About".
  void About1Click();
  // The tray icon, the application's and the window's icon take tray picture `index`.
  void ApplyTrayPicture(int index);
  TAVGForm* Disguise() const { return AVGForm; }
  // The title the task bar shows for the program: the window's, or the disguise's while it is up.
  QString ApplicationTitle = QStringLiteral("Chat");
  // The picture the tray icon shows now.
  int TrayPictureShown = 3;
  // Whether the desktop has a notification area; without one nothing hides to it.
  bool TrayAvailable = false;

  // "Nastavení" > "Nastavení": the settings dialog, modal; what it saved is applied at once.
  void Nastaven91Click();
  void ApplySettings(const TSettingsChoice& choice);

  // "Plug-in" > "Spusť": starts the chosen plug-in.
  void SpustPlugInExecute();
  // "Plug-in" > "Nastavení Plug-inů": the plug-in chooser, modal.
  void NastavenPlugin1Click();
  // What closing the chooser (or "Ulož" of the settings dialog, which embeds it) does: its choice
  // becomes PlugInFile and "Cesta", and its current name the action's caption.
  void ApplyPlugInChoice(const TPlugInSetting& chooser);
  // The same without writing "Cesta" (the settings dialog stores it with its other keys).
  void TakePlugInChoice(const TPlugInSetting& chooser);
  // Event 1824 from a plug-in: it asks to be unloaded. Handled later, from the top-level event
  // loop, so that none of the plug-in's code is running when its library goes.
  void WMPlugInUnload();
  // The chosen plug-in's file name in the plug-in folder; empty when none.
  QString PlugInFile;
  // The running plug-in, if any.
  std::unique_ptr<TPlugInHost> PlugIns;

  // The console window while it is open.
  TCommandLineForm* CommandLine() const { return CommandLineForm; }

  // Appends a line to the message area shown, unless it equals the area's last line.
  void AddLine(const QString& text, const QColor& color, TLineStyle style);
  // The session's events.
  void OnMessage(int sender, int recipient, const std::string& text, Protocol::TColor color,
                 const Protocol::TDateTime& time);
  void OnUsersChanged();
  void OnUserEvent(int index, KlientU::TUserEventKind kind);
  void OnNickRequired(std::string& nick);
  void OnFileReceived(const std::string& fileName);
  void OnServerLost();
  // Ignoring a present user's messages, by nick (any letter case); each says so in the message
  // area. The argument is shown as given.
  void Ignore(const std::string& nick);
  void Deignore(const std::string& nick);
  bool IsIgnored(const std::string& nick) const;
  // Asks for a file and sends it to the user of that nick, if still present once it is chosen.
  void SendFileTo(const std::string& nick);
  // "Poslat": sends the input line's text (a message, a whisper or a command) and empties it.
  void Button3Click();
  // Sends one text as the input line would.
  void SendText(const QString& text);
  // Carries out a local command (`line` without its "/"); false when its word is none of the seven.
  bool LocalCommand(const std::string& line);
  // The input line changed: a "/CRYPTPASS" line is shown masked.
  void Edit1Change();
  // "Vložit a poslat": what is typed, then each line of the clipboard's text.
  void Vloitaposlat1Click();
  // Text the program puts into the input line; never cut at the typed limit.
  void SetInputText(const QString& text);
  void InsertInput(const QString& code);
  // The user list: double-click, the pop-up menu opening, and its items.
  void UzivateleDblClick();
  void PopupMenu2Popup();
  void Poslatsoubor1Click(QAction* item);

  // The action of that name (AVGHide, AktiveServer, Odpojit, AutoConnect, ManualConnect,
  // CommandLine, SpustPlugIn, AboutServerU, ServerSettingU).
  QAction* Action(const QString& name) const;
  TSplashScreen* SearchWindow() const { return SplashWindow; }
  TSplashScreen* FoundWindow() const { return FoundNotice; }

  // Fields of the window, as the rest of the client uses them.
  std::unique_ptr<Settings::TSettingsFile> SettingsFile;
  std::string PublicFormat = DefaultPublicFormat;
  std::string WhisperFormat = DefaultWhisperFormat;
  int SmileysPerRow = 1;
  std::unique_ptr<KlientU::TKlient> Session;
  Controls::TRichEditSmajl* SmileyView = nullptr;
  // The nicks of the users whose messages are not shown (Windows-1250).
  std::vector<std::string> IgnoreList;
  QRect WorkArea;
  Controls::TTabEdit* InputLine = nullptr;
  int TrayIconIndex = 3;
  bool MinToTray = false;

  QTextEdit* RichEdit1 = nullptr;
  QPushButton* Button3 = nullptr;
  QComboBox* Septani = nullptr;
  QTabWidget* PageControl1 = nullptr;
  QListWidget* Uzivatele = nullptr;
  QScrollBar* ScrollBar1 = nullptr;
  TStatusPanels* StatusBar1 = nullptr;
  QMenu* PopupMenu2 = nullptr;
  std::unique_ptr<TMessageArea> Messages;
  std::unique_ptr<TUserLists> UserLists;
  TSmileyPalette* Palette = nullptr;
  std::unique_ptr<TTransferBar> Transfers;

protected:
  bool event(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

private:
  struct TActionRow;
  void BuildControls();
  void BuildTabs();
  void BuildCommandButtons();
  void BuildActions();
  void BuildMenus();
  void BuildUserList();
  void AttachSessionEvents();
  // Writes one key; a failure is shown to the user.
  void WriteSetting(const char* section, const char* key, const std::string& value);
  // The name a message shows for a user index: the own nick for -1, "System" for -3.
  std::string NameOf(int index) const;
  void SetHostingActions(bool hosting);
  void BuildTrayIcon(QMenu* menu);
  void ShowTrayPicture(int index);
  void DisguiseClosed();
  void CloseCommandLineForm();
  // Start-up steps.
  void OpenSettings();
  void ReadDisplaySettings();
  void CreateSession();
  void ShowSearchWindow();
  void SearchAndConnect();
  void ShowFoundWindow();
  void ShowHostNames();
  void BuildSmileyPalette();
  void FileProgress(bool sending, const std::string& name, std::int64_t done, std::int64_t total, bool ended);
  // Settings with their defaults, also when the file could not be opened.
  std::string ReadString(const char* section, const char* key, const char* fallback) const;
  int ReadInteger(const char* section, const char* key, int fallback) const;
  bool ReadBool(const char* section, const char* key, bool fallback) const;
  // A handler's body: errors end in a message box.
  template <typename TBody>
  void Guarded(TBody&& body);
  // Nothing runs that the session or a dialog would return into.
  bool SafeToFree() const;
  void DeferClose();
  void WMStopSearch();
  // Start-up: "Cesta", the default plug-in when it is empty, and the action's caption.
  void ProbePlugIn();
  void ConnectPlugInMenu();
  void UnloadPlugInWhenSafe();
  // Ends a running plug-in before the session it was lent goes.
  void EndPlugIn();

  TStartOptions Options;
  bool IsClosed = false;
  bool ClosePending = false;
  QTimer CloseRetry;
  QTimer PlugInUnloadRetry;
  std::unique_ptr<Controls::TImageList> SmileyImages;
  TGradient* JvGradient1 = nullptr;
  QPointer<TSplashScreen> SplashWindow;
  QPointer<TSplashScreen> FoundNotice;
  QPointer<TCommandLineForm> CommandLineForm;
  QPointer<TAVGForm> AVGForm;
  QSystemTrayIcon* TrayIcon1 = nullptr;
  std::map<QString, QAction*> Actions;
  std::vector<std::string> BadFormatsReported;
  // The settings dialog's last valid formats, kept for the whole run.
  TValidFormats ValidFormats;
};

}  // namespace Windows

#include "UiText.h"

namespace Windows {

template <typename TBody>
void TForm1::Guarded(TBody&& body)
{
  try {
    body();
  } catch (const std::exception& failure) {
    ShowMessage(this, QString::fromUtf8(failure.what()), QStringLiteral("Chyba"), QMessageBox::Critical);
  }
}

}  // namespace Windows
