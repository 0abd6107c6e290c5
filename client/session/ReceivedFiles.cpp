#include "ReceivedFiles.h"

#include <cerrno>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryFile>

#include "CodePage.h"

namespace KlientU {
namespace {

// Gives up looking for a free name after this many; a folder that full is a fault of its own.
constexpr int MaxAttempts = 10000;

}  // namespace

QString DefaultReceivedFolder()
{
  QString base = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
  if (base.isEmpty())
    base = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
  return QDir(base).filePath(QStringLiteral("chat-prijate"));
}

std::string BareFileName(std::string_view name)
{
  const std::size_t slash = name.find_last_of("/\\");
  return std::string(slash == std::string_view::npos ? name : name.substr(slash + 1));
}

std::string CandidateName(std::string_view bare, int attempt)
{
  const std::string name = bare.empty() || bare == "." || bare == ".." ? std::string("soubor") : std::string(bare);
  if (attempt == 0)
    return name;
  // "archiv.tar" -> "archiv (1).tar"; a leading dot is part of the stem, not an extension.
  std::size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0)
    dot = name.size();
  return name.substr(0, dot) + " (" + std::to_string(attempt) + ")" + name.substr(dot);
}

QString FileSystemName(std::string_view name)
{
  std::string safe(name);
  for (char& c : safe)
    if (static_cast<unsigned char>(c) < 32 || c == 127)
      c = '_';
  return QString::fromStdString(Protocol::Cp1250ToUtf8(safe));
}

TReceivedFile::TReceivedFile(const QString& folder, std::string_view wireName)
    : Folder(folder),
      Bare(BareFileName(wireName))
{
  if (!QDir().mkpath(folder)) {
    IsFailed = true;
    return;
  }
  File = std::make_unique<QTemporaryFile>(QDir(folder).filePath(QStringLiteral(".chat-XXXXXX.part")));
  IsFailed = !File->open();
}

TReceivedFile::~TReceivedFile() = default;

void TReceivedFile::Append(const char* data, qint64 size)
{
  if (IsFailed || size <= 0)
    return;
  if (File->write(data, size) != size)
    IsFailed = true;
}

std::string TReceivedFile::Commit()
{
  if (IsFailed || !File->flush()) {
    IsFailed = true;
    File.reset();
    return {};
  }
  const QByteArray temporary = QFile::encodeName(File->fileName());
  for (int attempt = 0; attempt < MaxAttempts; ++attempt) {
    const std::string candidate = CandidateName(Bare, attempt);
    const QByteArray target = QFile::encodeName(QDir(Folder).filePath(FileSystemName(candidate)));
    // link() never replaces an existing file, so a name taken meanwhile is never overwritten.
    if (::link(temporary.constData(), target.constData()) == 0) {
      File.reset();  // removes the temporary name; the data stays under the new one
      return candidate;
    }
    if (errno != EEXIST)
      break;
  }
  IsFailed = true;
  File.reset();
  return {};
}

}  // namespace KlientU
