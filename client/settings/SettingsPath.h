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

// The installed plug-in folder as a path from the program's folder ("../lib/chat/Plug-Ins").
QString PlugInFolderFromProgram();
// The plug-in folder of the install `programDir` belongs to, canonical; empty when there is none
// (the build tree, a portable copy). Its presence is what marks an installed program: one
// installed where its user may write (make install PREFIX=~/.local, or run by root) still keeps
// its settings and plug-ins in the user's folders, not beside the program.
QString InstalledPlugInFolder(const QString& programDir);

// The choice above for this program: its own folder and whether it can be written, an installed
// program counting as not writable. Needs a QCoreApplication.
QString SettingsPathFor(const QString& explicitPath);

}  // namespace Settings
