// The server's handling of one line from a connection in each state: without a nick, with one, and
// after its record was removed while the connection stayed open. The engine is real and runs on
// loopback; the input's first byte picks the state and where the connection comes from, the rest
// is written as it is, followed by CR LF, and then the writing side ends. The server must go on:
// handle the bytes, close the connection, and serve the next input's connection.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include <unistd.h>

#include "FuzzCheck.h"
#include "LineClient.h"
#include "EngineProbe.h"
#include "ServerU.h"

namespace {

using namespace std::chrono_literals;
using Fuzz::Require;

enum class TState { Unnamed, Named, Removed };

// The one engine of the fuzzing process, never destroyed: libFuzzer may end the process anywhere.
ServerU::TServer& Server()
{
  static ServerU::TServer* server = [] {
    ServerU::TServerConfig config;
    config.TcpPort = 0;
    config.ServerUdpPort = 0;
    config.ClientUdpPort = 9;  // discovery answers go nowhere
    config.BroadcastAddress = "127.255.255.255";
    config.PingInterval = std::chrono::hours(24);  // no ping cycle in the middle of an input
    config.FileQuietGap = std::chrono::milliseconds(1);
    static const auto folder =
        std::filesystem::temp_directory_path() / ("chat-fuzz-relay-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(folder, ignored);
    });
    config.RelayFolder = folder.string();
    return new ServerU::TServer(config);
  }();
  return *server;
}

int Count()
{
  return ServerU::TEngineProbe::Locked(Server(), [](ServerU::TEngineState& s) { return s.Clients.Count(); });
}

// What a line may have changed for everybody goes back to how it was, so that each input meets the
// same server: a ban of the loopback address or a lock would refuse every later connection.
void ResetShared()
{
  ServerU::TEngineProbe::Locked(Server(), [](ServerU::TEngineState& s) {
    s.BanList.clear();
    s.Locked = false;
    s.Topic.clear();
    return 0;
  });
}

// The input before the current one, printed when the current one cannot even start: whatever
// went wrong was left behind by it.
std::string& PreviousInput()
{
  static std::string previous;
  return previous;
}

void PrintPrevious()
{
  std::fprintf(stderr, "previous input (%zu bytes):", PreviousInput().size());
  for (const unsigned char c : PreviousInput())
    std::fprintf(stderr, " %02x", c);
  std::fprintf(stderr, "\n");
}

std::unique_ptr<Testing::TLineClient> Open(TState state, const std::string& source)
{
  auto client = std::make_unique<Testing::TLineClient>(static_cast<std::uint16_t>(Server().GetPort()), source);
  if (state == TState::Unnamed)
    return client;
  client->Send("STNFuzzer");
  const auto started = std::chrono::steady_clock::now();
  std::string seen;
  bool taken = false;
  while (auto line = client->Read(10s)) {
    seen += *line + " | ";
    if ((taken = line->starts_with("LCS")))
      break;
  }
  if (!taken) {
    std::fprintf(stderr, "locked %d, ban list:", Server().IsLocked() ? 1 : 0);
    for (const auto& entry : Server().BanList())
      std::fprintf(stderr, " [%s]", entry.c_str());
    std::fprintf(stderr, "\n");
  }
  if (!taken)
    std::fprintf(
        stderr, "after %lld ms, %d records, lines: %s\n",
        static_cast<long long>(
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count()),
        Count(), seen.c_str());
  if (!taken)
    PrintPrevious();
  Require(taken, "the server takes a nick");
  client->Send("RPL");
  const auto asked = std::chrono::steady_clock::now();
  if (!client->Sync(10s)) {
    std::string after;
    while (auto line = client->Read(100ms))
      after += *line + " | ";
    std::fprintf(
        stderr, "no version answer after %lld ms; closed %d; %d records; lines after the join: %s\n",
        static_cast<long long>(
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - asked).count()),
        client->WaitClosed(100ms) ? 1 : 0, Count(), after.c_str());
    PrintPrevious();
    Require(false, "the server answers");
  }
  if (state == TState::Removed)
    Require(ServerU::TEngineProbe::Drop(Server(), "Fuzzer"), "the named record is there");
  return client;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  if (size == 0)
    return 0;
  const auto state = static_cast<TState>(data[0] % 3);
  // From the server's own machine the connection has every right; from elsewhere only a user's.
  const std::string source = data[0] & 0x80 ? "127.0.0.1" : "127.0.0.2";
  const std::string line(reinterpret_cast<const char*>(data) + 1, size - 1);

  ResetShared();
  {
    auto client = Open(state, source);
    try {
      client->SendRaw(line + "\r\n");
      client->ShutdownWrite();
    } catch (const std::runtime_error&) {
      // The server closed first: a line over the limit ends the connection while it is written.
    }
    if (!client->WaitClosed(20s)) {
      std::fprintf(stderr, "the server did not close a connection whose peer ended; %d records\n", Count());
      PrintPrevious();
      std::abort();
    }
  }
  // The record goes with the connection; nothing stays behind for the next input.
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  while (Count() != 0) {
    Require(std::chrono::steady_clock::now() < deadline, "the record of a closed connection is removed");
    std::this_thread::sleep_for(100us);
  }
  PreviousInput().assign(reinterpret_cast<const char*>(data), size);
  return 0;
}
