#pragma once
// The temporary file through which the server relays one file from sender to addressee.
#include <memory>
#include <set>
#include <string>
#include <string_view>

#include "FileStream.h"

namespace ServerU {

// "FileBridge<n>.dat" in the relay folder, created exclusively: an existing file or link of that
// name is never opened, and no two running relays share a number. The file is removed when the
// object is freed or handed over with Finish(), so no outcome leaves it behind.
class TRelayFile {
public:
  // Throws std::runtime_error when no file can be created. `numbersInUse` must outlive the object;
  // it is shared by the relays of one engine (io thread only).
  TRelayFile(const std::string& folder, std::set<int>& numbersInUse);
  ~TRelayFile();
  TRelayFile(const TRelayFile&) = delete;
  TRelayFile& operator=(const TRelayFile&) = delete;

  // Appends bytes; false on a write error (disk full), after which the relay is lost.
  bool Append(std::string_view bytes);
  // Removes the file's name and returns its bytes from the start, for streaming.
  std::shared_ptr<TFileStream> Finish();

  const std::string& Path() const { return FilePath; }
  int Number() const { return FileNumber; }

private:
  void Remove();

  std::set<int>& NumbersInUse;
  std::string FilePath;
  int FileNumber = -1;
  int Fd = -1;
};

}  // namespace ServerU
