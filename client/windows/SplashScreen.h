#pragma once
// The search window: shown while the session looks for a server at start-up, with a busy strip
// and "Stop search"; after a successful connect a second one names the server found for four
// seconds, on top of the other windows, and then goes by itself.
//
// "Stop search" sends StopSearchEvent synchronously to the main window given at construction.
// The window frees itself when "x" is pressed or its found-mode time is up, and tells its owner
// through OnClosed first, so that the owner's reference never outlives it. GUI thread only.
#include <functional>

#include <QString>
#include <QTimer>
#include <QWidget>

class QLabel;
class QToolButton;

namespace Windows {

class TStatusPanels;
class TWaitingGradient;

// The version text the window shows: "Verze " and the version, or the notice that the program
// carries none.
QString VersionCaption(const char* version);

class TSplashScreen : public QWidget {
public:
  static constexpr int DesignWidth = 279;
  static constexpr int DesignHeight = 158;
  static constexpr int FoundTimeMs = 4000;

  // `mainWindow` receives the stop request; `owner`, when given, owns this window.
  explicit TSplashScreen(QWidget* mainWindow, QWidget* owner = nullptr);

  // Switches to the found mode: names `address`, hides the search controls and the status bar,
  // and starts the four seconds after which the window closes.
  void ShowFound(const QString& address);
  bool Found() const { return InFoundMode; }

  // Called once, just before the window goes.
  std::function<void()> OnClosed;

  // "Stop search"
  void JvTransparentButton1Click();
  // "x": closes the window without stopping the search.
  void JvTransparentButton2Click();
  void Timer1Timer();

private:
  void FormCreate();
  void Dispose();

  QWidget* MainWindow;
  QLabel* Label1 = nullptr;
  QLabel* Label3 = nullptr;
  QLabel* Image2 = nullptr;
  QToolButton* StopButton = nullptr;
  TWaitingGradient* BusyStrip = nullptr;
  QWidget* BusyFrame = nullptr;
  TStatusPanels* StatusBar1 = nullptr;
  QTimer Timer1;
  bool InFoundMode = false;
  bool Disposed = false;
};

}  // namespace Windows
