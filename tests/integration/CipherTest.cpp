// Lines scrambled with the shared key, and changing the key while clients are connected.
#include <gmock/gmock.h>

#include "EngineFixture.h"
#include "Scramble.h"

namespace Testing {
namespace {

using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::Optional;
using ::testing::StartsWith;

const std::string KeyChangedNotice = "MSGSystem:Zpr\xE1vy budou cryptov\xE1ny jin\xFDm heslem$#@clRed$#@";

std::string Unscramble(const std::optional<std::string>& raw, const std::string& key)
{
  return raw ? Protocol::Scramble(*raw, key, Protocol::TDirection::Back) : "(no line)";
}

class Cipher : public TRunningEngine {
protected:
  // Joins with the key already set on both sides.
  std::unique_ptr<TLineClient> JoinWithKey(const std::string& nick, const std::string& source, const std::string& key)
  {
    auto client = Connect(source);
    client->SetKey(key);
    client->Send("STN" + nick);
    EXPECT_THAT(client->ReadAck(), Optional(StartsWith("SPTSystem$#@")));
    EXPECT_THAT(client->ReadAck(), Optional(StartsWith("LCS")));
    return client;
  }
};

TEST_F(Cipher, LinesTravelScrambledWithTheKeyAndAreLoggedPlain)
{
  Server->SetKey("tajne");
  auto jana = JoinWithKey("Jana", "127.0.0.2", "tajne");
  auto karel = JoinWithKey("Karel", "127.0.0.3", "tajne");
  EXPECT_EQ(jana->ReadAck(), "ONLKarel1");
  karel->Send("MSGAhoj$#@clRed");
  EXPECT_TRUE(WaitForLog("127.0.0.3 : MSGAhoj$#@clRed", 0));
  EXPECT_THAT(karel->ReadAck(), Optional(StartsWith("MSGKarel:Ahoj$#@clRed$#@")));
  jana->SetKey("");
  const auto raw = jana->Read();
  EXPECT_THAT(raw, Optional(Not(StartsWith("MSG"))));
  EXPECT_THAT(Unscramble(raw, "tajne"), StartsWith("MSGKarel:Ahoj$#@clRed$#@"));
}

// A line in another key reads as some other code, which is ignored.
TEST_F(Cipher, LineInAnotherKeyIsIgnored)
{
  Server->SetKey("tajne");
  auto jana = JoinWithKey("Jana", "127.0.0.2", "tajne");
  auto karel = JoinWithKey("Karel", "127.0.0.3", "tajne");
  EXPECT_EQ(jana->ReadAck(), "ONLKarel1");
  karel->SetKey("jine");
  karel->Send("MSGAhoj$#@clRed");
  karel->Send("GL2");
  karel->SetKey("tajne");
  karel->Send("GL2");
  // The first answer he gets is the one to the line in the key: the two before went unanswered.
  EXPECT_EQ(karel->ReadAck(), "USLJana1$#@");
  EXPECT_THAT(jana->ReadToSync(), Optional(IsEmpty()));
}

// The notice of a new key still goes out in the old one; what follows is in the new one. A line
// first written in the old key is written again in it.
TEST_F(Cipher, KeyChangeNoticeReadsUnderTheOldKeyAndTheNextLineOnlyUnderTheNew)
{
  auto clients = JoinQuietly({"Jana", "Karel"});
  auto& jana = clients[0];
  auto& karel = clients[1];
  auto unnamed = Connect("127.0.0.9");
  Server->SetKey("tajne");
  const auto notice = jana->Read();
  EXPECT_THAT(notice, Optional(StartsWith(KeyChangedNotice)));
  EXPECT_THAT(karel->Read(), Optional(StartsWith(KeyChangedNotice)));
  // A notice to all goes to clients with a nick only. (The barrier's own line must be in the key.)
  unnamed->SetKey("tajne");
  EXPECT_THAT(unnamed->ReadToSync(), Optional(IsEmpty()));

  karel->SetKey("tajne");
  karel->Send("RPL");
  karel->Send("MSGnovy klic$#@clRed");
  EXPECT_THAT(karel->ReadAck(), Optional(StartsWith("MSGKarel:novy klic$#@clRed$#@")));
  // Jana has not taken the new key (her acknowledgement would not be understood): the notice comes
  // again as it was, then Karel's line, readable only with the new key.
  EXPECT_EQ(jana->Read(), notice);
  const auto next = jana->Read();
  EXPECT_THAT(next, Optional(Not(StartsWith("MSG"))));
  EXPECT_THAT(Unscramble(next, "tajne"), StartsWith("MSGKarel:novy klic$#@clRed$#@"));
}

// A probe knows no key: it is answered, once, whatever key the server has. A client that sends the
// code scrambled is answered once too.
TEST_F(Cipher, TopicIsAnsweredOnceWhateverTheKey)
{
  Server->SetKey("tajne");
  Locked([](ServerU::TEngineState& s) {
    s.Topic = "(Turnaj)";
    return 0;
  });
  for (const std::string line : {"GTT", "Gtt"}) {
    SCOPED_TRACE(line);
    TLineClient probe(static_cast<std::uint16_t>(Server->GetPort()), "127.0.0.9");
    probe.SendRaw(line + "\r\n");
    EXPECT_EQ(probe.Read(), "Turnaj");
    // A second answer would be left ahead of the barrier, whose own line must be in the key.
    probe.SetKey("tajne");
    EXPECT_THAT(probe.ReadToSync(), Optional(IsEmpty()));
  }

  auto jana = JoinWithKey("Jana", "127.0.0.2", "tajne");
  jana->Send("GTT");
  jana->SetKey("");
  EXPECT_EQ(jana->Read(), "Turnaj");
  jana->SetKey("tajne");
  EXPECT_THAT(jana->ReadToSync(), Optional(IsEmpty()));
}

TEST_F(Cipher, VersionAnswerIsNotScrambled)
{
  Server->SetKey("tajne");
  auto jana = JoinWithKey("Jana", "127.0.0.2", "tajne");
  jana->Send("GVR");
  jana->SetKey("");
  EXPECT_EQ(jana->Read(), "2.30");
}

}  // namespace
}  // namespace Testing
