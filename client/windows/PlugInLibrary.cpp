/*
 * Works out which folders hold plug-ins, lists the libraries in them, checks who may change a
 * library and its folders before it is loaded, and loads each one briefly to read its display
 * name. FindPlugIns lists every folder through LibraryNames, merges the listings with
 * MergeListings, then runs ReadDisplayName on each result; ReadDisplayName refuses any path
 * UnsafePlacement objects to before QLibrary touches it. PlugInPath accepts only a bare library
 * name and returns it joined to the first folder that holds the file.
 */
#include "PlugInLibrary.h"

#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibrary>
#include <QStandardPaths>

#include "ChatPlugin.h"
#include "SettingsPath.h"

namespace Windows {

QStringList PlugInFoldersFor(const QString& explicitFolder)
{
  TPlugInPlaces places;
  // applicationDirPath needs a QCoreApplication to exist, hence the precondition in the header.
  places.ProgramDir = QCoreApplication::applicationDirPath();
  places.DataHome = qEnvironmentVariable("XDG_DATA_HOME");
  // The XDG rules say a relative value is to be ignored.
  if (places.DataHome.isEmpty() || !QDir::isAbsolutePath(places.DataHome))
    places.DataHome = QDir::homePath() + QStringLiteral("/.local/share");
  places.BesideExists = QFileInfo(places.ProgramDir + u'/' + QLatin1String(PlugInFolderName)).isDir();
  places.InstalledFolder = Settings::InstalledPlugInFolder(places.ProgramDir);
  // An install its user may write to is still an install (see InstalledPlugInFolder).
  places.ProgramDirWritable = QFileInfo(places.ProgramDir).isWritable() && places.InstalledFolder.isEmpty();
  places.UserFolderExists =
      QFileInfo(places.DataHome + QStringLiteral("/chat/") + QLatin1String(PlugInFolderName)).isDir();
  return ChoosePlugInFolders(explicitFolder, places);
}

QStringList LibraryNames(const QString& folder)
{
  if (folder.isEmpty())
    return {};
  QStringList names;
  const QDir dir(folder);
  // The file system sorts by name and keeps only "*.so" files; IsLibraryName then also drops
  // hidden ones, so ".x.so" is skipped and "a.so" is kept.
  for (const QString& name : dir.entryList({QStringLiteral("*.so")}, QDir::Files, QDir::Name))
    if (IsLibraryName(name))
      names << name;
  return names;
}

namespace {

QString ProblemOf(const QString& path, bool folder)
{
  struct stat status {};
  // stat follows a link, so for a linked path these are the owner and mode of what it names.
  if (::stat(QFile::encodeName(path).constData(), &status) != 0)
    return {};  // what is missing cannot be loaded; the loader says so
  // Only the write bit for others counts as writable by all.
  return PlacementProblem({status.st_uid, (status.st_mode & S_IWOTH) != 0, folder}, ::getuid());
}

}  // namespace

QString UnsafePlacement(const QString& path)
{
  const QFileInfo given(path);
  // The list holds file and folder pairs, so an odd index marks a folder. A link "/p/a.so" to
  // "/q/a.so" gives four entries: "/p/a.so", "/p", "/q/a.so", "/q". canonicalFilePath is empty for
  // a missing file, which adds no pair.
  QStringList places = {given.absoluteFilePath(), given.absolutePath()};
  const QString target = given.canonicalFilePath();
  if (!target.isEmpty() && target != given.absoluteFilePath())
    places << target << QFileInfo(target).absolutePath();
  // The first problem found is returned, and a file is checked before its folder.
  for (qsizetype i = 0; i < places.size(); ++i)
    if (QString problem = ProblemOf(places[i], i % 2 == 1); !problem.isEmpty())
      return problem;
  return {};
}

std::optional<QString> ReadDisplayName(const QString& path, QString* reason)
{
  if (const QString problem = UnsafePlacement(path); !problem.isEmpty()) {
    if (reason != nullptr)
      *reason = problem;
    return std::nullopt;
  }
  QLibrary library(path);
  if (!library.load()) {
    if (reason != nullptr)
      *reason = library.errorString();
    return std::nullopt;
  }
  std::optional<QString> name;
  // Throwing from "Info" is caught so that one library cannot stop the whole listing.
  if (auto info = reinterpret_cast<ChatPlugin::TInfo>(library.resolve("Info"))) {
    std::string text;
    try {
      info(text);
      name = CleanDisplayName(QString::fromUtf8(text));
    } catch (...) {
      // A plug-in that throws from "Info" has no name to show; it is treated as one without "Info".
      if (reason != nullptr)
        *reason = QStringLiteral("\"Info\" skončila chybou");
    }
  } else if (reason != nullptr) {
    *reason = library.errorString();
  }
  // The library is unloaded on every path that loaded it, including after "Info" threw.
  library.unload();
  return name;
}

std::vector<TLibraryPlace> LibraryPlaces(const QStringList& folders)
{
  std::vector<QStringList> listings;
  for (const QString& folder : folders)
    listings.push_back(LibraryNames(folder));
  return MergeListings(folders, listings);
}

QString PlugInPath(const QStringList& folders, const QString& fileName)
{
  // Names with a folder part are refused before any file is looked up.
  if (!IsPlainLibraryName(fileName))
    return {};
  // The order of the folders decides which copy is loaded, just as an earlier folder shadows a
  // later one in MergeListings.
  for (const QString& folder : folders)
    if (!folder.isEmpty() && QFileInfo(folder + u'/' + fileName).isFile())
      return folder + u'/' + fileName;
  return {};
}

std::vector<TFoundLibrary> FindPlugIns(const QStringList& folders)
{
  std::vector<TFoundLibrary> found;
  // No reason is collected here: a library that fails simply ends up without a display name.
  for (const TLibraryPlace& place : LibraryPlaces(folders))
    found.push_back({place.FileName, ReadDisplayName(place.Path())});
  return found;
}

}  // namespace Windows
