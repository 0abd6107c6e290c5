/*
 * Reads the owned descriptor's bytes, retrying interrupted reads, and closes it when freed.
 */
#include "FileStream.h"

#include <cerrno>
#include <unistd.h>

namespace ServerU {

TFileStream::~TFileStream()
{
  if (Fd >= 0)
    ::close(Fd);
}

std::size_t TFileStream::Read(char* buffer, std::size_t size)
{
  for (;;) {
    const ssize_t n = ::read(Fd, buffer, size);
    if (n >= 0)
      return static_cast<std::size_t>(n);
    // Other errors end the stream like end of file.
    if (errno != EINTR)
      return 0;
  }
}

}  // namespace ServerU
