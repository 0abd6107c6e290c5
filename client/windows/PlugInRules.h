#pragma once
// The plug-in host's rules that need neither files nor widgets: which names in the plug-in folder
// are libraries, what a "Cesta" value may name, which folders are searched and how their listings
// become one, the chooser's lists and its choice, the display name as the host shows it, and the
// caption of the action that starts it.
#include <optional>
#include <vector>

#include <QString>
#include <QStringList>

namespace Windows {

// The folder's name beside the program.
inline constexpr const char* PlugInFolderName = "Plug-Ins";

// Where the plug-in folder may be, as the file system shows it.
struct TPlugInPlaces {
  QString ProgramDir;
  bool BesideExists = false;  // "Plug-Ins" beside the program
  bool ProgramDirWritable = false;
  QString DataHome;               // $XDG_DATA_HOME or its default
  bool UserFolderExists = false;  // "chat/Plug-Ins" under DataHome
  QString InstalledFolder;        // the installed plug-in folder; empty when there is none
};

// The plug-in folders, searched in this order: `explicitFolder` alone when given (--plugins DIR);
// "Plug-Ins" beside the program alone for a portable program (its folder writable, no install
// around it: the build tree, a portable copy). Else, as installed software: the user's own
// "chat/Plug-Ins" under the data home, "Plug-Ins" beside the program and the installed folder,
// those that exist; the user's folder alone when none does, the place to put one.
QStringList ChoosePlugInFolders(const QString& explicitFolder, const TPlugInPlaces& places);

// A library in one of the plug-in folders.
struct TLibraryPlace {
  QString Folder;
  QString FileName;
  QString Path() const { return Folder + u'/' + FileName; }
  friend bool operator==(const TLibraryPlace&, const TLibraryPlace&) = default;
};
// The libraries of several folders as one list: `listings[i]` holds the library names of
// `folders[i]`. A name found in two folders is the one of the earlier folder (the user's own copy
// shadows the installed one); the list is ordered by name.
std::vector<TLibraryPlace> MergeListings(const QStringList& folders, const std::vector<QStringList>& listings);

// A name the folder's listing offers as a library: "*.so", not hidden.
bool IsLibraryName(const QString& fileName);

// A value of "Cesta" that may be loaded: a bare file name of a library, no folder part, so a
// settings file can never make the host load code from outside the plug-in folder.
bool IsPlainLibraryName(const QString& value);

// A display name as the host shows it: its first line, control characters dropped, blanks at
// the ends trimmed, at most MaxDisplayName characters.
inline constexpr int MaxDisplayName = 64;
QString CleanDisplayName(const QString& name);

// Who may change a file or folder, as the file system says.
struct TPlacement {
  unsigned Owner = 0;  // user id
  bool WritableByAll = false;
  bool Folder = false;
};
// Why code from a library so placed must not be loaded: the file or a folder it lies in can be
// changed by another user of this machine (writable by all, or owned by somebody other than
// `me` or root). Empty when it may be loaded.
QString PlacementProblem(const TPlacement& placement, unsigned me);

// "Spusť" for no name, else "Spusť " + the name.
QString StartCaption(const QString& displayName);

// One library found in the folder: its file name and its display name when it exports "Info".
struct TFoundLibrary {
  QString FileName;
  std::optional<QString> DisplayName;
};

// The chooser's two parallel lists: the file names and display names of the libraries that have
// a display name, in the order found.
struct TPlugInList {
  QStringList FileNames;
  QStringList DisplayNames;
};
TPlugInList ListPlugIns(const std::vector<TFoundLibrary>& found);

// SelectFile: the display name at the position of the first file name equal to `fileName` (letter
// case aside); nothing when it is not listed.
std::optional<QString> DisplayNameOf(const TPlugInList& list, const QString& fileName);
// ChosenFile: the file name at the position of the first display name equal to `shown` (letter
// case aside); empty when it is not listed.
QString ChosenFileOf(const TPlugInList& list, const QString& shown);

// The library the start-up probe takes when "Cesta" is empty: the first library name in
// `namesInOrder`, empty when there is none.
QString DefaultPlugInFile(const QStringList& namesInOrder);

}  // namespace Windows
