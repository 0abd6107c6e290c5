#include "SettingsFile.h"

#include <stdexcept>
#include <utility>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <SimpleIni.h>

#include "SettingsValues.h"

namespace Settings {
namespace {

// Not UTF-8: SimpleIni then passes every byte through, and the file is Windows-1250.
constexpr bool StoreIsUtf8 = false;

std::runtime_error Failure(const QString& what, const QString& path, const QString& reason)
{
  return std::runtime_error(QStringLiteral("%1 %2: %3").arg(what, path, reason).toStdString());
}

// Loads the file into `ini`; a missing file leaves it empty. Returns why the file could not be
// read, empty when it could (or is missing).
QString LoadInto(CSimpleIniA& ini, const QString& path)
{
  const QFileInfo info(path);
  if (!info.exists())
    return {};
  if (info.isDir())
    return QStringLiteral("na tomto místě je složka, ne soubor");
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    return file.errorString();
  const QByteArray bytes = file.readAll();
  if (file.error() != QFileDevice::NoError)
    return file.errorString();
  if (ini.LoadData(bytes.constData(), static_cast<std::size_t>(bytes.size())) < 0)
    return QStringLiteral("obsah souboru nelze přečíst");
  return {};
}

// Writes the whole text under a temporary name and renames it over the file, so the file is
// either the old one or the new one. Returns why that failed, empty when it worked.
QString SaveAtomically(const QString& path, const std::string& text)
{
  const QString folder = QFileInfo(path).absolutePath();
  if (!QDir().mkpath(folder))
    return QStringLiteral("nelze vytvořit složku %1").arg(folder);
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly))
    return file.errorString();
  const auto size = static_cast<qint64>(text.size());
  // Leaving without commit() removes the temporary file.
  if (file.write(text.data(), size) != size || !file.commit())
    return file.errorString();
  return {};
}

// Sets the keys in the file as it is now and saves it once. Returns why that failed, empty when it
// worked.
QString StoreValues(const QString& path, const std::vector<TSettingsValue>& values)
{
  CSimpleIniA ini(StoreIsUtf8);
  if (const QString failure = LoadInto(ini, path); !failure.isEmpty())
    return failure;
  // "Nick=Pepa" as the file has always been written, not SimpleIni's "Nick = Pepa".
  ini.SetSpaces(false);
  for (const TSettingsValue& value : values)
    if (ini.SetValue(value.Section.c_str(), value.Key.c_str(), value.Value.c_str()) < 0)
      return QStringLiteral("nedostatek paměti");
  std::string text;
  if (ini.Save(text) < 0)
    return QStringLiteral("nedostatek paměti");
  return SaveAtomically(path, text);
}

bool HasLineBreak(std::string_view text)
{
  return text.find_first_of("\r\n") != std::string_view::npos;
}

}  // namespace

TSettingsFile::TSettingsFile(QString path) : FilePath(std::move(path))
{
  CSimpleIniA ini(StoreIsUtf8);
  if (const QString failure = LoadInto(ini, FilePath); !failure.isEmpty())
    throw Failure(QStringLiteral("Nelze načíst nastavení ze souboru"), FilePath, failure);
}

std::optional<std::string> TSettingsFile::Lookup(std::string_view section, std::string_view key) const
{
  CSimpleIniA ini(StoreIsUtf8);
  // A file that has become unreadable stays empty here and so reads as missing.
  LoadInto(ini, FilePath);
  const char* value = ini.GetValue(std::string(section).c_str(), std::string(key).c_str(), nullptr);
  if (value == nullptr)
    return std::nullopt;
  return std::string(value);
}

std::string TSettingsFile::ReadString(std::string_view section, std::string_view key, std::string_view fallback) const
{
  return Lookup(section, key).value_or(std::string(fallback));
}

std::int32_t TSettingsFile::ReadInteger(std::string_view section, std::string_view key, std::int32_t fallback) const
{
  const auto text = Lookup(section, key);
  return text ? ReadIntegerText(*text).value_or(fallback) : fallback;
}

bool TSettingsFile::ReadBool(std::string_view section, std::string_view key, bool fallback) const
{
  const auto text = Lookup(section, key);
  return text ? ReadBooleanText(*text).value_or(fallback) : fallback;
}

Protocol::TColor TSettingsFile::ReadColor(std::string_view section, std::string_view key,
                                          std::string_view fallbackText) const
{
  return Protocol::ReadColor(Lookup(section, key).value_or(std::string(fallbackText)));
}

void TSettingsFile::WriteString(std::string_view section, std::string_view key, std::string_view value)
{
  WriteValues({{std::string(section), std::string(key), std::string(value)}});
}

void TSettingsFile::WriteValues(const std::vector<TSettingsValue>& values)
{
  for (const TSettingsValue& value : values)
    if (HasLineBreak(value.Section) || HasLineBreak(value.Key) || HasLineBreak(value.Value))
      throw std::invalid_argument("A settings text must be one line");
  const QString failure = StoreValues(FilePath, values);
  if (!failure.isEmpty())
    throw Failure(QStringLiteral("Nelze uložit nastavení do souboru"), FilePath, failure);
}

void TSettingsFile::WriteInteger(std::string_view section, std::string_view key, std::int32_t value)
{
  WriteString(section, key, WriteIntegerText(value));
}

void TSettingsFile::WriteBool(std::string_view section, std::string_view key, bool value)
{
  WriteString(section, key, WriteBooleanText(value));
}

void TSettingsFile::WriteColor(std::string_view section, std::string_view key, Protocol::TColor value)
{
  WriteString(section, key, Protocol::WriteColor(value));
}

}  // namespace Settings
