#pragma once
// The client's settings file "Nastaveni.ini": sections ("[Klient]") of keys ("Nick=Pepa").
//
// Nothing is kept in memory. Every read loads the file as it is on disk now, so a change made by
// another writer (a second copy of the client, a person with an editor) is seen. Every write loads
// it again, sets its one key and saves the whole file at once through a temporary file renamed over
// it, so a key another writer set meanwhile survives and a crash never leaves half a file. Two
// writes from two processes at the same instant can still lose one of the two keys: the last
// rename wins.
//
// Threads: one object serves the whole client, on the GUI thread only.
//
// Texts: sections, keys and values are Windows-1250 byte strings, stored byte for byte. Section
// and key names compare without regard to the case of ASCII letters. A value is one line, and the
// blanks around it are not kept.
//
// Errors: a missing file is no error; every key gives its fallback, and the first write creates the
// file and any missing folders above it. Opening a file that exists but cannot be read, and a write
// that fails, throw std::runtime_error with a message for the user (Czech, UTF-8) that names the
// path and the reason; a failed write leaves the file as it was. A text with a line break throws
// std::invalid_argument, as it could not be read back. Reads never throw: a file that has become
// unreadable since the opening reads as missing.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QString>

#include "ColorText.h"

namespace Settings {

// One key and its value text, for writing several at once.
struct TSettingsValue {
  std::string Section;
  std::string Key;
  std::string Value;
};

class TSettingsFile {
public:
  // Checks that the file can be read when it exists; throws std::runtime_error when it cannot.
  explicit TSettingsFile(QString path);
  TSettingsFile(const TSettingsFile&) = delete;
  TSettingsFile& operator=(const TSettingsFile&) = delete;

  const QString& Path() const { return FilePath; }

  // `fallback` only when the key is missing: an empty value reads as "".
  std::string ReadString(std::string_view section, std::string_view key, std::string_view fallback) const;
  // `fallback` also when the value is no integer text (SettingsValues.h).
  std::int32_t ReadInteger(std::string_view section, std::string_view key, std::int32_t fallback) const;
  // An integer, non-zero for true; `fallback` when missing or not an integer ("true" included).
  bool ReadBool(std::string_view section, std::string_view key, bool fallback) const;
  // The stored colour text, or `fallbackText` when the key is missing, read as Protocol::ReadColor
  // reads it: a text that is neither a colour name nor a number is black.
  Protocol::TColor ReadColor(std::string_view section, std::string_view key, std::string_view fallbackText) const;

  // Each saves the file at once; see Errors above.
  void WriteString(std::string_view section, std::string_view key, std::string_view value);
  void WriteInteger(std::string_view section, std::string_view key, std::int32_t value);
  void WriteBool(std::string_view section, std::string_view key, bool value);  // "1" or "0"
  // As Protocol::WriteColor writes it: a colour's name, else "$" and 8 hexadecimal digits.
  void WriteColor(std::string_view section, std::string_view key, Protocol::TColor value);
  // Sets every key and saves the file once: all of them are stored, or (on a failure) none.
  void WriteValues(const std::vector<TSettingsValue>& values);

private:
  std::optional<std::string> Lookup(std::string_view section, std::string_view key) const;

  QString FilePath;
};

}  // namespace Settings
