// The server's notice texts, byte for byte in Windows-1250 as peers display them.
// Escapes are split where a hex digit follows, so "\xED" "c" is two bytes, not one.
#include <cctype>

#include <gtest/gtest.h>

#include "Klient.h"
#include "Notices.h"

namespace {

using ServerU::TNotice;

struct TNoticeCase {
  TNotice Kind;
  std::string Name;
  std::string Expected;
};

// Test names stay plain ASCII: the separator and accented bytes are left out.
void PrintTo(const TNoticeCase& c, std::ostream* os)
{
  std::string name;
  for (const char ch : c.Name)
    if (std::isalnum(static_cast<unsigned char>(ch)))
      name += ch;
  *os << "kind " << static_cast<int>(c.Kind) << " " << (name.empty() ? "empty" : name);
}

class NoticesOfEveryKind : public ::testing::TestWithParam<TNoticeCase> {};

// Filled the way the "INFO" command fills it for a user three cycles behind at the default interval.
const ServerU::TInfoFacts Jana{"Jana", "U\x9Eivatel", "127.0.0.2", 90};

TEST_P(NoticesOfEveryKind, AreTheTextsPeersShow)
{
  const TNoticeCase& c = GetParam();
  EXPECT_EQ(ServerU::NoticeText(c.Kind, c.Name, 360, Jana), c.Expected);
}

INSTANTIATE_TEST_SUITE_P(
    AllFifteen, NoticesOfEveryKind,
    ::testing::Values(
        TNoticeCase{TNotice::UnknownNick, "Nikdo",
                    "Neexistuj\xED"
                    "c\xED nick (Nikdo)"},
        TNoticeCase{TNotice::UnknownNick, "",
                    "Neexistuj\xED"
                    "c\xED nick ()"},
        TNoticeCase{TNotice::NoRight, "KEY",
                    "Na p\xF8\xEDkaz KEY nem\xE1te opr\xE1vn\xEC"
                    "n\xED!"},
        TNoticeCase{TNotice::NowAdmin, "jana", "U\x9Eivatel jana je nyn\xED admin"},
        TNoticeCase{TNotice::NoLongerAdmin, "Jana", "U\x9Eivatel Jana u\x9E nen\xED admin"},
        TNoticeCase{TNotice::UnknownCommand, "FOO",
                    "Neexistuj\xED"
                    "c\xED p\xF8\xEDkaz (FOO)"},
        TNoticeCase{TNotice::Info, "jana",
                    "Info: Jana, Pr\xE1va : U\x9Eivatel, IP adresa : 127.0.0.2, Ping Time Out : 90s"},
        TNoticeCase{TNotice::Banned, "127.0.0.2$#@Karel", "Nastaven ban na 127.0.0.2 u\x9Eivatelem Karel"},
        TNoticeCase{TNotice::Unbanned, "jana$#@Karel", "Odnastaven ban na jana u\x9Eivatelem Karel"},
        TNoticeCase{TNotice::Kicked, "Petr$#@Karel", "U\x9Eivatel Petr byl vyhozen u\x9Eivatelem Karel"},
        TNoticeCase{TNotice::PingTimeOut, "Petr", "Chyba spojen\xED s u\x9Eivatelem Petr (Ping time out 360)"},
        // Kind 10 has always read "uživtelem"; peers match on it, so the slip stays.
        TNoticeCase{TNotice::ConnectError, "Petr", "Chyba spojen\xED s u\x9Eivtelem Petr (Connect error)"},
        TNoticeCase{TNotice::Locked, "Karel", "Karel zamknul server"},
        TNoticeCase{TNotice::Unlocked, "Karel", "Karel odemknul server"},
        TNoticeCase{TNotice::TopicSet,
                    "Karel$#@Dnes ve\xE8"
                    "er turnaj",
                    "Karel nastavil t\xE9ma serveru na \"Dnes ve\xE8"
                    "er turnaj\""},
        TNoticeCase{TNotice::TopicSet, "Karel$#@", "Karel nastavil t\xE9ma serveru na \"\""},
        TNoticeCase{TNotice::KeyChanged, "whatever", "Zpr\xE1vy budou cryptov\xE1ny jin\xFDm heslem"}));

// Two-value texts keep whatever follows the first separator, blanks and further separators included.
TEST(Notices, SecondValueIsTheWholeRest)
{
  EXPECT_EQ(ServerU::NoticeText(TNotice::TopicSet, "Jana$#@a $#@ b"), "Jana nastavil t\xE9ma serveru na \"a $#@ b\"");
}

TEST(Notices, PingTimeOutCarriesTheGivenSeconds)
{
  EXPECT_EQ(ServerU::NoticeText(TNotice::PingTimeOut, "Petr", 0),
            "Chyba spojen\xED s u\x9Eivatelem Petr (Ping time out 0)");
}

TEST(Notices, WelcomeEndsInABlankWithoutTopic)
{
  EXPECT_EQ(ServerU::WelcomeText("192.168.0.5",
                                 "(Dnes ve\xE8"
                                 "er turnaj)"),
            "Jste p\xF8ipojen k serveru 192.168.0.5 (Dnes ve\xE8"
            "er turnaj)");
  EXPECT_EQ(ServerU::WelcomeText("192.168.0.5", ""), "Jste p\xF8ipojen k serveru 192.168.0.5 ");
}

}  // namespace
