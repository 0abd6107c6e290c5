/*
 * Builds each notice's text by kind, converting the UTF-8 literals to Windows-1250 through Cp,
 * while nicks, addresses and other inserted values are appended unchanged. Kinds that need two
 * values take them from `name` split into First and Rest; the others use `name` whole. The info
 * and ping kinds take their numbers from the extra arguments.
 */
#include "Notices.h"

#include "CodePage.h"
#include "Fields.h"

namespace ServerU {
namespace {

// The source holds the texts in UTF-8; the wire wants Windows-1250.
std::string Cp(std::string_view utf8)
{
  return Protocol::Utf8ToCp1250(utf8);
}

}  // namespace

std::string NoticeText(TNotice kind, std::string_view name, std::int64_t pingSeconds, const TInfoFacts& info)
{
  // Split for every kind, even those that use `name` whole: for Kicked with name "Bob$#@Ann",
  // First is "Bob" and Rest is "Ann".
  const Protocol::TFields two = Protocol::SplitField(name);
  const std::string n(name);
  switch (kind) {
  case TNotice::UnknownNick:
    return Cp("Neexistující nick (") + n + ")";
  case TNotice::NoRight:
    return Cp("Na příkaz ") + n + Cp(" nemáte oprávnění!");
  case TNotice::NowAdmin:
    return Cp("Uživatel ") + n + Cp(" je nyní admin");
  case TNotice::NoLongerAdmin:
    return Cp("Uživatel ") + n + Cp(" už není admin");
  case TNotice::UnknownCommand:
    return Cp("Neexistující příkaz (") + n + ")";
  case TNotice::Info:
    return "Info: " + info.Nick + Cp(", Práva : ") + info.RightsName + ", IP adresa : " + info.Ip +
           ", Ping Time Out : " + std::to_string(info.PingSeconds) + "s";
  case TNotice::Banned:
    // Literals of pure ASCII skip Cp, since ASCII bytes are the same in UTF-8 and Windows-1250.
    return "Nastaven ban na " + two.First + Cp(" uživatelem ") + two.Rest;
  case TNotice::Unbanned:
    return "Odnastaven ban na " + two.First + Cp(" uživatelem ") + two.Rest;
  case TNotice::Kicked:
    return Cp("Uživatel ") + two.First + " byl vyhozen " + Cp("uživatelem ") + two.Rest;
  case TNotice::PingTimeOut:
    return Cp("Chyba spojení s uživatelem ") + n + " (Ping time out " + std::to_string(pingSeconds) + ")";
  case TNotice::ConnectError:
    // "uživtelem" is the text peers have always shown; kept as it is.
    return Cp("Chyba spojení s uživtelem ") + n + " (Connect error)";
  case TNotice::Locked:
    return n + " zamknul server";
  case TNotice::Unlocked:
    return n + " odemknul server";
  case TNotice::TopicSet:
    return two.First + Cp(" nastavil téma serveru na \"") + two.Rest + "\"";
  case TNotice::KeyChanged:
    return Cp("Zprávy budou cryptovány jiným heslem");
  }
  // Reached only for a value outside the listed kinds, which yields an empty text.
  return {};
}

std::string WelcomeText(std::string_view address, std::string_view topic)
{
  return Cp("Jste připojen k serveru ") + std::string(address) + " " + std::string(topic);
}

}  // namespace ServerU
