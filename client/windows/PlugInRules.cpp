/*
 * Holds the plug-in host's decisions as plain functions over strings and flags: choosing folders,
 * merging listings, filtering names, cleaning display names, judging ownership, and mapping
 * between the chooser's two lists. ListPlugIns builds parallel lists that share indexes, and
 * DisplayNameOf and ChosenFileOf translate one into the other through that shared index.
 */
#include "PlugInRules.h"

#include <algorithm>

#include <QSet>

namespace Windows {

QStringList ChoosePlugInFolders(const QString& explicitFolder, const TPlugInPlaces& places)
{
  // An explicit folder is used alone, even when it does not exist.
  if (!explicitFolder.isEmpty())
    return {explicitFolder};
  const QString beside = places.ProgramDir + u'/' + QLatin1String(PlugInFolderName);
  // A portable program gets the beside folder alone, whether or not it exists yet.
  if (places.ProgramDirWritable)
    return {beside};
  const QString user = places.DataHome + QStringLiteral("/chat/") + QLatin1String(PlugInFolderName);
  QStringList folders;
  if (places.UserFolderExists)
    folders << user;
  if (places.BesideExists)
    folders << beside;
  if (!places.InstalledFolder.isEmpty())
    folders << places.InstalledFolder;
  // When no folder exists, the user's folder is returned so there is always one place to look.
  if (folders.isEmpty())
    folders << user;
  return folders;
}

std::vector<TLibraryPlace> MergeListings(const QStringList& folders, const std::vector<QStringList>& listings)
{
  std::vector<TLibraryPlace> merged;
  QSet<QString> taken;
  // Only indexes present in both inputs are used.
  for (qsizetype i = 0; i < folders.size() && i < static_cast<qsizetype>(listings.size()); ++i)
    for (const QString& name : listings[static_cast<std::size_t>(i)])
      if (!taken.contains(name)) {
        taken.insert(name);
        merged.push_back({folders[i], name});
      }
  // QString's operator< compares code units, so letter case matters: "B.so" sorts before "a.so".
  std::stable_sort(merged.begin(), merged.end(),
                   [](const TLibraryPlace& a, const TLibraryPlace& b) { return a.FileName < b.FileName; });
  return merged;
}

bool IsLibraryName(const QString& fileName)
{
  // The length check rules out a bare ".so", which the leading-dot check also drops.
  return fileName.size() > 3 && fileName.endsWith(QLatin1String(".so")) && !fileName.startsWith(u'.');
}

bool IsPlainLibraryName(const QString& value)
{
  // A backslash is an ordinary character of a Linux file name, but a settings file carried over
  // from Windows means a folder by it: neither may leave the folder.
  for (const QChar c : value)
    if (c == u'/' || c == u'\\' || c == QChar(0) || c.category() == QChar::Other_Control)
      return false;
  return IsLibraryName(value);
}

QString CleanDisplayName(const QString& name)
{
  // Only the text before the first newline is kept: "Foo\nBar" becomes "Foo".
  QString line = name.section(u'\n', 0, 0);
  QString clean;
  for (const QChar c : line)
    if (c.category() != QChar::Other_Control && c.category() != QChar::Other_Format)
      clean += c;
  clean = clean.trimmed();
  // Trimming again after the cut means a cut that lands on a blank leaves no trailing blank.
  if (clean.size() > MaxDisplayName)
    clean = clean.left(MaxDisplayName).trimmed();
  return clean;
}

QString PlacementProblem(const TPlacement& placement, unsigned me)
{
  const QString what = placement.Folder ? QStringLiteral("složka plug-inu") : QStringLiteral("knihovna");
  // Being writable by all is reported ahead of ownership; files owned by root (0) or by `me` pass.
  if (placement.WritableByAll)
    return what + QStringLiteral(" je zapisovatelná pro všechny uživatele");
  if (placement.Owner != me && placement.Owner != 0)
    return what + QStringLiteral(" patří jinému uživateli");
  return {};
}

QString StartCaption(const QString& displayName)
{
  const QString start = QStringLiteral("Spusť");
  return displayName.isEmpty() ? start : start + u' ' + displayName;
}

TPlugInList ListPlugIns(const std::vector<TFoundLibrary>& found)
{
  TPlugInList list;
  // Libraries without a display name are not offered, so both lists grow together and keep
  // matching indexes.
  for (const TFoundLibrary& library : found)
    if (library.DisplayName) {
      list.FileNames << library.FileName;
      list.DisplayNames << *library.DisplayName;
    }
  return list;
}

std::optional<QString> DisplayNameOf(const TPlugInList& list, const QString& fileName)
{
  // The comparison ignores letter case, and the first match wins.
  for (qsizetype i = 0; i < list.FileNames.size(); ++i)
    if (list.FileNames[i].compare(fileName, Qt::CaseInsensitive) == 0)
      return list.DisplayNames[i];
  return std::nullopt;
}

QString ChosenFileOf(const TPlugInList& list, const QString& shown)
{
  for (qsizetype i = 0; i < list.DisplayNames.size(); ++i)
    if (list.DisplayNames[i].compare(shown, Qt::CaseInsensitive) == 0)
      return list.FileNames[i];
  return {};
}

QString DefaultPlugInFile(const QStringList& namesInOrder)
{
  // The first name that IsLibraryName accepts is taken, in the order given.
  for (const QString& name : namesInOrder)
    if (IsLibraryName(name))
      return name;
  return {};
}

}  // namespace Windows
