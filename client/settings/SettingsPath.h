#pragma once
// Where the settings file lives: beside the program when its folder is writable (the build tree, a
// portable copy), else in the user's configuration folder; "--settings FILE" names another file.
#include <QString>

namespace Settings {

// `explicitPath` when it is not empty; else "Nastaveni.ini" in `programDir` when that folder is
// writable; else "chat/Nastaveni.ini" under `configHome`.
QString ChooseSettingsPath(const QString& explicitPath, const QString& programDir, bool programDirWritable,
                           const QString& configHome);

// $XDG_CONFIG_HOME when it is set to an absolute path; "~/.config" when it is set to a relative one
// (which the XDG rules say to ignore); Qt's generic configuration folder when it is not set.
QString DefaultConfigHome();

// The choice above for this program: its own folder and whether it can be written. Needs a
// QCoreApplication.
QString SettingsPathFor(const QString& explicitPath);

}  // namespace Settings
