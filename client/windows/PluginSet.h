#pragma once
// The plug-in chooser "Nastavení Plug-Inů": the current plug-in's display name (which the user may
// also type), the list of every plug-in found in the plug-in folder, and "Nastav" to take the
// selected one. The main window shows it modally from "Plug-in" > "Nastavení Plug-inů"; the
// settings dialog embeds it in its tab "Plug-iny" (Embed).
//
// The listing loads each library once to read its display name (FormCreate, from the
// constructor); libraries without "Info", and files that are no library, are not listed.
//
// Threads: GUI thread only.
#include <QDialog>
#include <QString>
#include <QStringList>

#include "PlugInRules.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace Windows {

class TPlugInSetting : public QDialog {
public:
  static constexpr int DesignWidth = 352;
  static constexpr int DesignHeight = 208;

  // Lists the plug-ins of `folders` (see LibraryPlaces).
  TPlugInSetting(QWidget* parent, QStringList folders);

  // Shows the display name of that file in Edit1 when the file is listed (letter case aside);
  // otherwise nothing changes.
  void SelectFile(const QString& fileName);
  // The file of the first listed display name equal to Edit1's text (letter case aside); empty
  // when Edit1 names none.
  QString ChosenFile() const;
  // The display name as Edit1 shows it now.
  QString CurrentName() const;
  // For the settings dialog: no border, no "Zavřít", placed in `page` (which lays it out).
  void Embed(QWidget* page);

  // Handlers.
  void FormCreate();
  void Button2Click();
  void ListBox1Click();
  void Button1Click();

  // FileNames and the display names of ListBox1, parallel.
  const TPlugInList& Listed() const { return List; }

  QLineEdit* Edit1 = nullptr;
  QPushButton* Button1 = nullptr;
  QPushButton* Button2 = nullptr;
  QListWidget* ListBox1 = nullptr;
  QLabel* Label3 = nullptr;

private:
  QStringList Folders;
  TPlugInList List;
};

}  // namespace Windows
