#pragma once
// A scripted line client for driving a server over a real TCP connection, as a peer would:
// it writes lines (scrambled with its key) and reads the server's lines with time limits.
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "LineFraming.h"

namespace Testing {

using namespace std::chrono_literals;

class TLineClient {
public:
  // Connects to 127.0.0.1:port from `source` (any 127.x.y.z address; 127.0.0.1 by default).
  explicit TLineClient(std::uint16_t port, const std::string& source = "127.0.0.1");
  ~TLineClient();
  TLineClient(const TLineClient&) = delete;
  TLineClient& operator=(const TLineClient&) = delete;

  void SetKey(std::string key) { Key = std::move(key); }

  // Writes the line scrambled with the key, then CR LF.
  void Send(std::string_view line);
  // Writes bytes as they are.
  void SendRaw(std::string_view bytes);

  // The next line, unscrambled with the key; nullopt when none arrives in time or the server closed.
  std::optional<std::string> Read(std::chrono::milliseconds timeout = 2s);
  // Reads lines until one starts with `prefix`, answering nothing; the lines passed over are lost.
  std::optional<std::string> ReadUntil(std::string_view prefix, std::chrono::milliseconds timeout = 2s);
  // True when no line arrives within the time.
  bool Silent(std::chrono::milliseconds time = 300ms);
  // Exactly `count` raw bytes (what follows a line, such as a relayed file), or nullopt on timeout.
  std::optional<std::string> ReadBytes(std::size_t count, std::chrono::milliseconds timeout = 5s);
  // Hands `count` raw bytes to `sink` as they arrive, holding no more than one read in memory.
  bool ReadBytesStreamed(std::size_t count, const std::function<void(std::string_view)>& sink,
                         std::chrono::milliseconds timeout = 60s);
  // True when the server closes the connection within the time (lines before the close are skipped).
  bool WaitClosed(std::chrono::milliseconds timeout = 3s);

  // Ends the client's writing side; the server sees the end of the stream.
  void ShutdownWrite();
  void Close();
  int Fd() const { return Socket; }

private:
  // Reads what is available into the reader; false on close or timeout.
  bool Fill(std::chrono::steady_clock::time_point deadline);

  int Socket = -1;
  std::string Key;
  Protocol::TLineReader Reader;
  bool PeerClosed = false;
};

// The plain "$#@" separator, to keep the test lines readable.
inline constexpr std::string_view Sep = "$#@";

}  // namespace Testing
