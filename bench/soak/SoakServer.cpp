/*
 * Runs the chat server in a forked child and talks to it over two pipes. The child builds the
 * server on a system-chosen port, writes that port back, then answers each 'm' byte with a raw
 * TServerFigures holding its own heap, resident memory and descriptor counts. Any other byte, or
 * the end of the request pipe, makes it destroy the server and exit, which the destructor waits
 * for. Measure adds the relay folder count on the parent's side. The figures cross as raw bytes,
 * which works because both sides are the same program.
 */
#include "SoakServer.h"

#include <fcntl.h>
#include <malloc.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>

#include "ServerU.h"

namespace Soak {
namespace {

// A folder that cannot be opened counts 0, and an error while stepping stops the count where it
// is.
int CountEntries(const std::filesystem::path& folder)
{
  int count = 0;
  std::error_code error;
  for (auto it = std::filesystem::directory_iterator(folder, error);
       !error && it != std::filesystem::directory_iterator(); it.increment(error))
    ++count;
  return count;
}

// A write may take fewer bytes than asked, so the loop goes on; a failure or a zero-byte write
// throws.
void WriteAll(int fd, const void* data, std::size_t size)
{
  const auto* bytes = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = ::write(fd, bytes, size);
    if (n <= 0)
      throw std::runtime_error("pipe write failed");
    bytes += n;
    size -= static_cast<std::size_t>(n);
  }
}

// Returns false at end of file, when the other side has closed its end or exited, leaving the
// caller to decide what that means.
bool ReadAll(int fd, void* data, std::size_t size)
{
  auto* bytes = static_cast<char*>(data);
  while (size > 0) {
    const ssize_t n = ::read(fd, bytes, size);
    if (n <= 0)
      return false;
    bytes += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

TServerFigures OwnFigures()
{
  TServerFigures figures;
  // Bytes in use from glibc's arenas plus those in separately mapped blocks.
  const struct mallinfo2 heap = ::mallinfo2();
  figures.HeapBytes = static_cast<long>(heap.uordblks + heap.hblkhd);
  std::ifstream statm("/proc/self/statm");
  long size = 0, resident = 0;
  statm >> size >> resident;
  // The second field of statm is resident pages; with 4096-byte pages each counts 4 KiB.
  figures.RssKb = resident * (::sysconf(_SC_PAGESIZE) / 1024);
  figures.Descriptors = CountEntries("/proc/self/fd") - 1;  // less the one reading the folder
  return figures;
}

// The child: an engine on an ephemeral port, serving until told to quit or the parent goes.
[[noreturn]] void RunServer(const std::filesystem::path& relayFolder, int request, int reply)
{
  ::signal(SIGPIPE, SIG_IGN);
  ServerU::TServerConfig config;
  // Port 0 lets the system choose; the actual port comes from GetPort.
  config.TcpPort = 0;
  config.ServerUdpPort = 0;
  config.ClientUdpPort = 9;  // discovery answers go nowhere
  config.BroadcastAddress = "127.255.255.255";
  config.RelayFolder = relayFolder.string();
  auto server = std::make_unique<ServerU::TServer>(config);
  const auto port = static_cast<std::uint16_t>(server->GetPort());
  // The port crosses the pipe as a raw uint16 in host byte order.
  WriteAll(reply, &port, sizeof port);
  char command = 0;
  // Ends on 'q', on any other byte, or on end of file once the parent has closed the pipe or
  // exited.
  while (ReadAll(request, &command, 1) && command == 'm') {
    const TServerFigures figures = OwnFigures();
    WriteAll(reply, &figures, sizeof figures);
  }
  // _exit runs no destructors, so the server is destroyed explicitly first.
  server.reset();
  ::_exit(0);
}

}  // namespace

TSoakServer::TSoakServer(const std::filesystem::path& relayFolder) : RelayFolder(relayFolder)
{
  int toChild[2], fromChild[2];
  if (::pipe2(toChild, O_CLOEXEC) != 0 || ::pipe2(fromChild, O_CLOEXEC) != 0)
    throw std::runtime_error("pipe failed");
  Child = ::fork();
  if (Child < 0)
    throw std::runtime_error("fork failed");
  // Each side closes the pipe ends it does not use, so a read sees end of file once the other side
  // is gone.
  if (Child == 0) {
    ::close(toChild[1]);
    ::close(fromChild[0]);
    try {
      // RunServer never returns, and an exception exits too, so the child never runs on into the
      // parent's code.
      RunServer(relayFolder, toChild[0], fromChild[1]);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "soak server: %s\n", e.what());
      ::_exit(1);
    }
  }
  ::close(toChild[0]);
  ::close(fromChild[1]);
  Request = toChild[1];
  Reply = fromChild[0];
  // Blocks until the child reports its port; end of file means the child died before that.
  if (!ReadAll(Reply, &TcpPort, sizeof TcpPort))
    throw std::runtime_error("the server did not start");
}

TSoakServer::~TSoakServer()
{
  // The 'q' ends the child's loop, and closing Request gives it end of file even if that write
  // failed.
  const char quit = 'q';
  (void)::write(Request, &quit, 1);
  ::close(Request);
  ::close(Reply);
  int status = 0;
  ::waitpid(Child, &status, 0);
}

TServerFigures TSoakServer::Measure()
{
  const char measure = 'm';
  TServerFigures figures;
  // A failed write or a short reply means the child has exited.
  if (::write(Request, &measure, 1) != 1 || !ReadAll(Reply, &figures, sizeof figures))
    throw std::runtime_error("the server process is gone");
  figures.RelayFiles = CountEntries(RelayFolder);
  return figures;
}

bool TSoakServer::Alive()
{
  int status = 0;
  // WNOHANG returns 0 while the child runs; once it has exited, this call reaps it.
  return ::waitpid(Child, &status, WNOHANG) == 0;
}

}  // namespace Soak
