#pragma once
// Files received from other users: where they go and what they are called there. A received name
// comes from another user, so only its last path component is used, a name that means nothing on
// its own ("", ".", "..") is replaced, and an existing file is never overwritten.
#include <memory>
#include <string>
#include <string_view>

#include <QString>

class QTemporaryFile;

namespace KlientU {

// The folder of its own under the user's download folder (the application data folder when there
// is none). Never the program's folder; created only when a file arrives.
QString DefaultReceivedFolder();

// The part of a received name after the last "/" or "\".
std::string BareFileName(std::string_view name);

// The name a received file tries on its `attempt`-th try (0 first): the bare name, then
// "stem (n).ext". Bare names that name no file ("", ".", "..") become "soubor".
std::string CandidateName(std::string_view bare, int attempt);

// The file-system form of a wire name (Windows-1250 -> UTF-8; control bytes become "_").
QString FileSystemName(std::string_view name);

// One file being received: written under a temporary name in the folder and given its own name
// only when complete, so a half-received file never carries a real name.
class TReceivedFile {
public:
  // Creates the folder when needed and the temporary file; Failed() tells whether that worked.
  TReceivedFile(const QString& folder, std::string_view wireName);
  ~TReceivedFile();
  TReceivedFile(const TReceivedFile&) = delete;
  TReceivedFile& operator=(const TReceivedFile&) = delete;

  // A write that fails marks the file failed; later bytes are dropped.
  void Append(const char* data, qint64 size);
  bool Failed() const { return IsFailed; }
  // Gives the file its name (the first candidate not taken); returns that name, in Windows-1250,
  // or an empty string when the file failed. The temporary name is removed in every case.
  std::string Commit();
  const std::string& WireName() const { return Bare; }

private:
  QString Folder;
  std::string Bare;
  std::unique_ptr<QTemporaryFile> File;
  bool IsFailed = false;
};

}  // namespace KlientU
