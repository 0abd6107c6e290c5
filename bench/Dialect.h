#pragma once
// What a benchmark client says and understands, for each kind of server: our chat's line protocol
// or IRC. Pure text work, no sockets, so the fleet drives every server with one event loop.
#include <memory>
#include <string>
#include <string_view>

namespace Bench {

// What one line read from the server means to a client.
struct TReadLine {
  enum TKind { Other, Joined, Message };
  TKind Kind = Other;
  std::string_view Text;  // Message: the message text as its sender wrote it (padding included)
};

class TDialect {
public:
  virtual ~TDialect() = default;

  virtual std::string Name() const = 0;
  // Lines a fresh connection writes to log in and enter the room.
  virtual std::string Hello(std::string_view nick) const = 0;
  // Reads one line; appends what the client writes back to `answer`.
  virtual TReadLine Read(std::string_view line, std::string& answer) const = 0;
  // The line (terminator included) a sender writes to say `text` to the room.
  virtual std::string Say(std::string_view text) const = 0;
  // Whether the server sends a message back to its own sender too.
  virtual bool EchoesToSender() const = 0;
};

// Our chat: each line is acknowledged with "RPL", "PIG" answered with "POG"; joined at "LCS".
std::unique_ptr<TDialect> MakeChatDialect();
// IRC: NICK/USER, JOIN once welcomed (001), joined at the end of the names list (366). Every
// message read is answered with a short line ("PONG :<sequence>"), to do the same work as our
// acknowledgements; PING is answered with PONG.
std::unique_ptr<TDialect> MakeIrcDialect();

// The channel every IRC client joins.
inline constexpr std::string_view IrcChannel = "#bench";

}  // namespace Bench
