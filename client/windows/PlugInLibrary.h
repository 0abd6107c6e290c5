#pragma once
// The plug-in folder on disk and the short loads that read a library's display name.
#include <optional>
#include <vector>

#include <QString>
#include <QStringList>

#include "PlugInRules.h"

namespace Windows {

// The folder for this program (see ChoosePlugInFolder): its own folder, whether that can be
// written, and $XDG_DATA_HOME. Needs a QCoreApplication.
QString PlugInFolderFor(const QString& explicitFolder);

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

// Every library of the folder with its display name, in the order of LibraryNames.
std::vector<TFoundLibrary> FindPlugIns(const QString& folder);

}  // namespace Windows
