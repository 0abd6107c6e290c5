#pragma once
// The server under soak, in a child process of its own so that its memory and descriptors are its
// alone. The child runs the engine and answers measurement requests on a pipe.
#include <cstdint>
#include <filesystem>
#include <sys/types.h>

namespace Soak {

struct TServerFigures {
  long HeapBytes = 0;   // bytes the server's allocator hands out right now
  long RssKb = 0;       // resident memory
  int Descriptors = 0;  // open file descriptors
  int RelayFiles = 0;   // files in the relay folder
};

class TSoakServer {
public:
  // Forks: call before this process starts any thread.
  explicit TSoakServer(const std::filesystem::path& relayFolder);
  ~TSoakServer();
  TSoakServer(const TSoakServer&) = delete;
  TSoakServer& operator=(const TSoakServer&) = delete;

  std::uint16_t Port() const { return TcpPort; }
  TServerFigures Measure();
  // False when the server process has died.
  bool Alive();

private:
  std::filesystem::path RelayFolder;
  pid_t Child = -1;
  int Request = -1;
  int Reply = -1;
  std::uint16_t TcpPort = 0;
};

}  // namespace Soak
