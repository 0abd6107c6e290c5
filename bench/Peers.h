#pragma once
// The servers compared side by side, each started with a configuration of its own in a temporary
// folder and listening on a loopback port of its own. Every peer is configured fairly for the
// benchmark: no flood penalties or fake lag, per-address and connection limits far above the
// clients, send queues as large as the server allows.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Dialect.h"
#include "ServerProcess.h"

namespace Bench {

struct TPeer {
  std::string Name;
  std::function<std::unique_ptr<TDialect>()> MakeDialect;
  // Writes what the server needs into `folder` and returns how to start it on `port`.
  std::function<TServerCommand(const std::filesystem::path& folder, std::uint16_t port)> Command;
};

// Ours first, then the IRC servers whose programs are installed. `ours` says which of our programs
// runs: "daemon" (chat-server), "engine" (this binary's server mode) or "auto" (chat-server when built).
std::vector<TPeer> Peers(const std::string& ours);

// A fresh temporary folder, removed with the object.
class TScratchFolder {
public:
  TScratchFolder();
  ~TScratchFolder();
  TScratchFolder(const TScratchFolder&) = delete;
  TScratchFolder& operator=(const TScratchFolder&) = delete;
  const std::filesystem::path& Path() const { return Folder; }

private:
  std::filesystem::path Folder;
};

}  // namespace Bench
