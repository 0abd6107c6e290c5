#pragma once
// "Nastavení": the user's own settings (nick, message colour, tray picture, minimising to the tray,
// the smiley view, the two message formats with live previews) and, on its second tab, the
// plug-in chooser. "Ulož" writes them to the settings file in one save; the main window applies
// them once the dialog has closed with OK.
#include <optional>
#include <string>
#include <vector>

#include <QDialog>
#include <QString>

#include "ColorText.h"
#include "SettingsFile.h"

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QTabWidget;

namespace Windows {

class TPlugInSetting;

// The last text of each format field that formatted without error. They live as long as the main
// window, not as long as one dialog: an invalid stored format then falls back to what the user
// last had working in this run.
struct TValidFormats {
  QString Public;
  QString Whisper;
};

// What the dialog holds when "Ulož" is pressed.
struct TSettingsChoice {
  std::string Nick;  // Windows-1250, as the settings file and the session keep it
  Protocol::TColor Color = 0;
  int TrayIcon = 3;
  bool MinToTray = false;
  bool Smileys = true;
  std::string PublicFormat;
  std::string WhisperFormat;
};

// The keys "Ulož" writes for a choice, in the order it writes them.
std::vector<Settings::TSettingsValue> SettingsValuesOf(const TSettingsChoice& choice);

// A format's preview line, with the dialog's sample texts; nothing when the format does not apply.
std::optional<QString> FormatPreview(const QString& format, bool whisper, const QString& time);

// The tray pictures' captions, by index.
QStringList TrayIconCaptions();

// The colours the drop-down offers after its custom entry: the 16 standard ones, the 4 extra ones
// and the default, in that order.
std::vector<Protocol::TColorName> OfferedColors();

class TNastaveniForm : public QDialog {
public:
  static constexpr int DesignWidth = 386;
  static constexpr int DesignHeight = 298;

  // `file` and `formats` are not owned; both outlive the dialog. The tab "Plug-iny" lists the
  // plug-ins of `plugInFolders` with `plugInFile` preselected.
  TNastaveniForm(QWidget* parent, Settings::TSettingsFile* file, TValidFormats& formats,
                 const QStringList& plugInFolders = {}, const QString& plugInFile = {});

  // Fills the fields from the settings file as it is now.
  void FormCreate();
  // Writes every key in one save. False (and a message box says why) when nothing could be written
  // or the nick is empty; the dialog then stays open.
  bool UlozClick();
  void FormatZpravEChange();
  void FormatSeptaniEChange();
  void ColorBox1Change();
  // Opens the colour chooser; an accepted colour goes to the swatch and the drop-down.
  void Shape1MouseDown();
  // Selects `color` in the drop-down: its own entry, or the custom entry holding it.
  void SelectColor(Protocol::TColor color);

  TSettingsChoice Choice() const;
  // The plug-in chooser in the tab "Plug-iny".
  const TPlugInSetting& PlugInChooser() const { return *PlugInSetting; }

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void BuildGeneralTab(QWidget* tab);
  void BuildFormatGroup(QWidget* tab);
  // The preview of one format field; see FormatZpravEChange.
  void Preview(QLineEdit* field, QLabel* preview, QString& lastValid, bool whisper);
  Protocol::TColor SelectedColor() const;

  Settings::TSettingsFile* File;
  TValidFormats& Formats;
  QTabWidget* PageControl1 = nullptr;
  QWidget* TabSheet2 = nullptr;
  TPlugInSetting* PlugInSetting = nullptr;
  QLineEdit* NickE = nullptr;
  QComboBox* ColorBox1 = nullptr;
  QFrame* Shape1 = nullptr;
  QComboBox* TrayIkona = nullptr;
  QCheckBox* MinToTray = nullptr;
  QCheckBox* Smajlici = nullptr;
  QLineEdit* FormatZpravE = nullptr;
  QLineEdit* FormatSeptaniE = nullptr;
  QLabel* Label3 = nullptr;
  QLabel* Label4 = nullptr;
};

}  // namespace Windows
