#pragma once
// A scripted line client for driving a server over a real TCP connection, as a peer would:
// it writes lines (scrambled with its key) and reads the server's lines with time limits.
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "LineFraming.h"

namespace Testing {

using namespace std::chrono_literals;

// A notice from System: a "MSG" to every client with a nick, or an "SPT" whisper to one.
struct TSystemNotice {
  bool ToAll = false;
  std::string Addressee;  // the whisper's addressee field; empty for a notice to all
  std::string Text;       // without the colour and the time
  bool operator==(const TSystemNotice&) const = default;
};
void PrintTo(const TSystemNotice& notice, std::ostream* os);
// The notice a line carries, or nullopt when the line is not one from System.
std::optional<TSystemNotice> ParseSystemNotice(std::string_view line);

class TLineClient {
public:
  // Connects to server:port from `source`: on loopback any 127.x.y.z address; a test on a LAN host
  // names that host's address and the server's.
  explicit TLineClient(std::uint16_t port, const std::string& source = "127.0.0.1",
                       const std::string& server = "127.0.0.1");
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
  // As a live peer reads: Read, then Acknowledge for the line that came.
  std::optional<std::string> ReadAck(std::chrono::milliseconds timeout = 2s);

  // Sends "GVR" and waits for its answer. The server handles one connection's lines in order and
  // writes that answer straight out, so once it is here every line sent before it has been handled.
  // Lines that arrive ahead of the answer are kept for Read(). False on timeout or close.
  bool Sync(std::chrono::milliseconds timeout = 2s);
  // Sends "RPL" for `line` and Sync(): a line the server sends afterwards comes without `line` again
  // in front. Resends of `line` that arrived meanwhile are dropped.
  bool Acknowledge(std::string_view line);
  // As a live peer reads: ReadUntil, then Acknowledge for the line found.
  std::optional<std::string> ReadUntilAcked(std::string_view prefix, std::chrono::milliseconds timeout = 2s);
  // The next notice from System (other lines are passed over), acknowledged.
  std::optional<TSystemNotice> ReadNotice(std::chrono::milliseconds timeout = 2s);
  // Sync(), then takes every unread line that came ahead of its answer, unscrambled and not
  // acknowledged; nullopt when the answer does not come. Once the lines of the client a test acts
  // through are known to be handled (an answer read, or its own Sync()), an empty list proves that
  // nothing they caused was sent to this client: the barrier for "nothing arrives".
  std::optional<std::vector<std::string>> ReadToSync(std::chrono::milliseconds timeout = 2s);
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
  // The next line off the wire as it came, not unscrambled.
  std::optional<std::string> ReadWire(std::chrono::steady_clock::time_point deadline);

  int Socket = -1;
  std::string Key;
  Protocol::TLineReader Reader;
  std::deque<std::string> Early;  // lines as read, set aside by Sync()
  bool PeerClosed = false;
};

// The plain "$#@" separator, to keep the test lines readable.
inline constexpr std::string_view Sep = "$#@";

}  // namespace Testing
