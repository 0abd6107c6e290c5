#include "Dialect.h"

namespace Bench {
namespace {

constexpr std::string_view Crlf = "\r\n";

// "t<sender>:<sequence>:<ns>:" starts every measured text; anything else is echoed as Other.
std::string_view Sequence(std::string_view text)
{
  const auto first = text.find(':');
  if (first == std::string_view::npos)
    return "0";
  const auto second = text.find(':', first + 1);
  return second == std::string_view::npos ? std::string_view("0") : text.substr(first + 1, second - first - 1);
}

class TChatDialect final : public TDialect {
public:
  std::string Name() const override { return "chat"; }

  std::string Hello(std::string_view nick) const override { return "STN" + std::string(nick) + std::string(Crlf); }

  TReadLine Read(std::string_view line, std::string& answer) const override
  {
    // Every line read is acknowledged before it is handled, as the chat's own client does.
    answer += "RPL\r\n";
    const std::string_view code = line.substr(0, 3);
    if (code == "PIG")
      answer += "POG\r\n";
    if (code == "LCS")
      return {TReadLine::Joined, {}};
    if (code != "MSG")
      return {};
    // "MSG" nick ":" text "$#@" colour "$#@" date
    const auto colon = line.find(':');
    if (colon == std::string_view::npos)
      return {};
    std::string_view text = line.substr(colon + 1);
    text = text.substr(0, text.find("$#@"));
    return {TReadLine::Message, text};
  }

  std::string Say(std::string_view text) const override { return "MSG" + std::string(text) + "$#@clBlue\r\n"; }

  bool EchoesToSender() const override { return true; }
};

class TIrcDialect final : public TDialect {
public:
  std::string Name() const override { return "irc"; }

  std::string Hello(std::string_view nick) const override
  {
    const std::string name(nick);
    return "NICK " + name + "\r\nUSER " + name + " 0 * :" + name + "\r\n";
  }

  TReadLine Read(std::string_view line, std::string& answer) const override
  {
    if (line.starts_with("PING ")) {
      answer += "PONG " + std::string(line.substr(5)) + std::string(Crlf);
      return {};
    }
    // ":prefix COMMAND params"
    std::string_view rest = line;
    if (rest.starts_with(':'))
      rest.remove_prefix(std::min(rest.size(), rest.find(' ') + 1));
    const std::string_view command = rest.substr(0, rest.find(' '));
    if (command == "PRIVMSG") {
      const auto colon = rest.find(" :");
      const std::string_view text = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 2);
      answer += "PONG :" + std::string(Sequence(text)) + std::string(Crlf);
      return {TReadLine::Message, text};
    }
    // The lines of logging in and joining are not answered: a client that answers each of the
    // room's join announcements floods ngircd, which takes three commands per client per turn,
    // and its join then takes minutes instead of seconds.
    if (command == "001")
      answer += "JOIN " + std::string(IrcChannel) + std::string(Crlf);
    if (command == "366")
      return {TReadLine::Joined, {}};
    return {};
  }

  std::string Say(std::string_view text) const override
  {
    return "PRIVMSG " + std::string(IrcChannel) + " :" + std::string(text) + std::string(Crlf);
  }

  bool EchoesToSender() const override { return false; }
};

}  // namespace

std::unique_ptr<TDialect> MakeChatDialect()
{
  return std::make_unique<TChatDialect>();
}

std::unique_ptr<TDialect> MakeIrcDialect()
{
  return std::make_unique<TIrcDialect>();
}

}  // namespace Bench
