/*
 * Creates a relay file under a number no other relay of the same set holds, trying 0-9 in shuffled
 * order and then 10 to 999 in order. The number stays in the shared set until the file's name is
 * removed, either by Finish, which hands the open descriptor to a TFileStream, or by the
 * destructor. Remove clears FileNumber, so the name is unlinked and the number released only once.
 */
#include "RelayFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <numeric>
#include <random>
#include <stdexcept>
#include <unistd.h>
#include <vector>

namespace ServerU {
namespace {

// Numbers 0-9 are drawn first, in random order, as peers expect; more relays than that at once
// go on with 10, 11, ... rather than fail.
constexpr int DrawnNumbers = 10;
constexpr int MaxNumber = 1000;

std::vector<int> CandidateNumbers()
{
  std::vector<int> numbers(DrawnNumbers);
  std::iota(numbers.begin(), numbers.end(), 0);
  thread_local std::mt19937 generator{std::random_device{}()};
  std::shuffle(numbers.begin(), numbers.end(), generator);
  for (int n = DrawnNumbers; n < MaxNumber; ++n)
    numbers.push_back(n);
  return numbers;
}

}  // namespace

TRelayFile::TRelayFile(const std::string& folder, std::set<int>& numbersInUse) : NumbersInUse(numbersInUse)
{
  for (const int n : CandidateNumbers()) {
    if (NumbersInUse.contains(n))
      continue;
    const std::string path = folder + "/FileBridge" + std::to_string(n) + ".dat";
    // With O_EXCL any existing name fails with EEXIST and that number is skipped; O_NOFOLLOW
    // refuses a symbolic link, and mode 0600 leaves the file to the server's user.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
      Fd = fd;
      FileNumber = n;
      FilePath = path;
      NumbersInUse.insert(n);
      return;
    }
    if (errno != EEXIST)
      throw std::runtime_error("Cannot create relay file " + path + ": " + std::strerror(errno));
  }
  throw std::runtime_error("Cannot create a relay file in " + folder + ": every name is taken");
}

TRelayFile::~TRelayFile()
{
  Remove();
  if (Fd >= 0)
    ::close(Fd);
}

bool TRelayFile::Append(std::string_view bytes)
{
  while (!bytes.empty()) {
    const ssize_t n = ::write(Fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR)
        continue;
      return false;
    }
    // A write may take only part of the bytes, so the loop goes on with the rest until none is
    // left.
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

std::shared_ptr<TFileStream> TRelayFile::Finish()
{
  Remove();
  if (::lseek(Fd, 0, SEEK_SET) != 0)
    throw std::runtime_error("Cannot read back relay file " + FilePath + ": " + std::strerror(errno));
  auto stream = std::make_shared<TFileStream>(Fd);
  // The stream now owns the descriptor, and -1 keeps the destructor from closing it.
  Fd = -1;
  return stream;
}

void TRelayFile::Remove()
{
  if (FileNumber < 0)
    return;
  ::unlink(FilePath.c_str());
  NumbersInUse.erase(FileNumber);
  FileNumber = -1;
}

}  // namespace ServerU
