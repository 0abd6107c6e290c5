#include "SettingsPath.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace Settings {
namespace {

const QString FileName = QStringLiteral("Nastaveni.ini");

}  // namespace

QString ChooseSettingsPath(const QString& explicitPath, const QString& programDir, bool programDirWritable,
                           const QString& configHome)
{
  if (!explicitPath.isEmpty())
    return explicitPath;
  if (programDirWritable)
    return programDir + u'/' + FileName;
  return configHome + QStringLiteral("/chat/") + FileName;
}

QString DefaultConfigHome()
{
  const QString variable = qEnvironmentVariable("XDG_CONFIG_HOME");
  if (variable.isEmpty())
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
  if (QDir::isAbsolutePath(variable))
    return variable;
  // The XDG rules say a relative value is to be ignored; Qt would take it as it is, relative to
  // whatever the current folder happens to be, so the XDG default stands in for it.
  return QDir::homePath() + QStringLiteral("/.config");
}

QString PlugInFolderFromProgram()
{
  return QStringLiteral(CHAT_PLUGIN_DIR_FROM_PROGRAM);
}

QString InstalledPlugInFolder(const QString& programDir)
{
  const QFileInfo folder(programDir + u'/' + PlugInFolderFromProgram());
  return folder.isDir() ? folder.canonicalFilePath() : QString();
}

QString SettingsPathFor(const QString& explicitPath)
{
  const QString programDir = QCoreApplication::applicationDirPath();
  const bool portable = QFileInfo(programDir).isWritable() && InstalledPlugInFolder(programDir).isEmpty();
  return ChooseSettingsPath(explicitPath, programDir, portable, DefaultConfigHome());
}

}  // namespace Settings
