#pragma once
// The plug-in folder on disk and the short loads that read a library's display name.
#include <optional>
#include <vector>

#include <QString>
#include <QStringList>

#include "PlugInRules.h"

namespace Windows {

// The plug-in folders for this program (see ChoosePlugInFolders): its own folder, whether that can
// be written, and $XDG_DATA_HOME. Needs a QCoreApplication.
QStringList PlugInFoldersFor(const QString& explicitFolder);

// The library names in `folder`, ordered by name (a folder's own listing order differs from one
// file system to the next, and a person choosing expects the order they see). Empty when the
// folder is missing.
QStringList LibraryNames(const QString& folder);

// Why the library at `path` must not be loaded (PlacementProblem for the file, the folder that
// holds it and, for a link, the folder of what it names); empty when it may be.
QString UnsafePlacement(const QString& path);

// Loads the library at `path`, calls its "Info" and unloads it again. The display name (cleaned
// by CleanDisplayName) when it has "Info"; nothing when it cannot be loaded or has none, with the
// loader's reason in `reason` when given. A library UnsafePlacement refuses is not loaded.
std::optional<QString> ReadDisplayName(const QString& path, QString* reason = nullptr);

// The libraries of all `folders` (see MergeListings).
std::vector<TLibraryPlace> LibraryPlaces(const QStringList& folders);

// Where `fileName` is loaded from: the first of `folders` that holds it. Empty when none does, or
// when the name has a folder part (see IsPlainLibraryName).
QString PlugInPath(const QStringList& folders, const QString& fileName);

// Every library of the folders with its display name, in the order of LibraryPlaces.
std::vector<TFoundLibrary> FindPlugIns(const QStringList& folders);

}  // namespace Windows
