#pragma once
// A file's bytes read in blocks and handed to a connection's outbound queue.
#include <cstddef>

namespace ServerU {

// Owns an open file descriptor and closes it when freed. The relay gives it a file that is already
// unlinked, so nothing is left on disk however the stream ends.
class TFileStream {
public:
  explicit TFileStream(int fd) : Fd(fd) {}
  ~TFileStream();
  TFileStream(const TFileStream&) = delete;
  TFileStream& operator=(const TFileStream&) = delete;

  // Up to `size` next bytes into `buffer`; 0 at the end of the file or on a read error.
  std::size_t Read(char* buffer, std::size_t size);

private:
  int Fd;
};

}  // namespace ServerU
