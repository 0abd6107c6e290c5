// The main window's start-up sequence.
#include <QGuiApplication>
#include <QHostInfo>
#include <QScreen>

#include "Artwork.h"
#include "ImageList.h"
#include "MainWindow.h"
#include "RichEditSmajl.h"
#include "Snap.h"
#include "SplashScreen.h"
#include "StatusPanels.h"

namespace Windows {

// The steps run in a required order. Settings are opened before anything reads them, and the
// session is made and its events attached before the search. ClosePending is checked only after
// the search, which can last. If a connection was made, the found notice is shown; otherwise
// AktiveServerExecute runs before the splash goes. The smiley palette is built last, once the
// window is shown and sized.
void TForm1::FormCreate()
{
  if (const QScreen* screen = this->screen())
    WorkArea = screen->availableGeometry();
  new TWindowSnapper(this, WorkArea);  // owned by the window
  OpenSettings();
  PublicFormat = ReadString("Zobrazeni", "FormatZprav", DefaultPublicFormat);
  WhisperFormat = ReadString("Zobrazeni", "FormatSeptani", DefaultWhisperFormat);
  ProbePlugIn();
  IgnoreList.clear();
  ReadDisplaySettings();
  CreateSession();
  ShowSearchWindow();
  SearchAndConnect();
  if (ClosePending) {
    // Closed while it searched (a signal, say): nothing more is shown or started.
    delete SplashWindow.data();
    return;
  }
  MinToTray = ReadBool("Zobrazeni", "MinToTray", false);
  if (Session && Session->IsConnected()) {
    delete SplashWindow.data();
    show();
    ShowFoundWindow();
  } else {
    // Not connected: AktiveServerExecute runs through Guarded while the search window is still up,
    // and only then is that window deleted.
    Guarded([this] { AktiveServerExecute(); });
    delete SplashWindow.data();
  }
  ShowHostNames();
  FormResize();
  show();
  if (FoundNotice) {
    FoundNotice->raise();
    FoundNotice->activateWindow();
  }
  // BuildSmileyPalette copies the current tab's geometry, so it needs the window's final layout
  // from FormResize and show.
  BuildSmileyPalette();
}

// On failure SettingsFile stays null. The Read functions then return their fallbacks and
// WriteSetting refuses to write.
void TForm1::OpenSettings()
{
  try {
    SettingsFile = std::make_unique<Settings::TSettingsFile>(Options.SettingsPath);
  } catch (const std::exception&) {
    ShowMessage(this, QStringLiteral("Chyba při načítání souboru Nastaveni.ini"), QStringLiteral("Chyba"),
                QMessageBox::Critical);
  }
}

// With no settings file, the given fallback is returned as a std::string.
std::string TForm1::ReadString(const char* section, const char* key, const char* fallback) const
{
  return SettingsFile ? SettingsFile->ReadString(section, key, fallback) : std::string(fallback);
}

int TForm1::ReadInteger(const char* section, const char* key, int fallback) const
{
  return SettingsFile ? SettingsFile->ReadInteger(section, key, fallback) : fallback;
}

bool TForm1::ReadBool(const char* section, const char* key, bool fallback) const
{
  return SettingsFile ? SettingsFile->ReadBool(section, key, fallback) : fallback;
}

void TForm1::ReadDisplaySettings()
{
  SmileyImages = std::make_unique<Controls::TImageList>(Controls::LoadSmileyImages());
  SmileyView->Images = SmileyImages.get();
  SmileyView->setVisible(ReadBool("Zobrazeni", "Smajl", true));
}

void TForm1::CreateSession()
{
  Session = std::make_unique<KlientU::TKlient>(Options.SessionConfig);
  AttachSessionEvents();
  Session->SetNick(ReadString("Klient", "Nick", "System"));
  // With no settings file the colour is 0.
  Session->Color = SettingsFile ? SettingsFile->ReadColor("Klient", "Barva", "clBlack") : 0;
  StatusBar1->SetText(1, ToUi(Session->Nick));
  // Picture 3 is the default, and ShowTrayPicture also turns any number outside 0 to 7 into 3.
  ApplyTrayPicture(ReadInteger("Zobrazeni", "TrayIkona", 3));
}

void TForm1::ShowSearchWindow()
{
  SplashWindow = new TSplashScreen(this);
  // The pointer is cleared when the window closes, so FormCreate's later deletes act only on a
  // window still open; deleting a null pointer does nothing.
  SplashWindow->OnClosed = [this] { SplashWindow = nullptr; };
  SplashWindow->show();
}

void TForm1::SearchAndConnect()
{
  Guarded([this] { Session->SearchAndConnect(); });
}

void TForm1::ShowFoundWindow()
{
  FoundNotice = new TSplashScreen(this, this);
  FoundNotice->OnClosed = [this] { FoundNotice = nullptr; };
  FoundNotice->show();
  FoundNotice->ShowFound(ToUi(Session->Host()));
}

void TForm1::ShowHostNames()
{
  // The computer name is shown at once in panel 2. The IPv4 address arrives later in panel 3, and
  // FormResize then fits the panels to the new text.
  StatusBar1->SetText(2, ToUi(KlientU::ComputerName()));
  // A slow name service must not hold the window up: the address comes when the look-up answers.
  QHostInfo::lookupHost(QHostInfo::localHostName(), this, [this](const QHostInfo& info) {
    StatusBar1->SetText(3, ToUi(KlientU::FirstIPv4Address(info)));
    FormResize();
  });
}

}  // namespace Windows
