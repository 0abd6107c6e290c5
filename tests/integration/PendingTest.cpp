// The pending line that is written again until acknowledged, and the answers that bypass it.
#include <gmock/gmock.h>

#include "EngineFixture.h"

namespace Testing {
namespace {

using ::testing::IsEmpty;
using ::testing::Optional;
using ::testing::StartsWith;

class Pending : public TTwoUserFixture {
protected:
  // Karel says `text` to everybody and reads it himself; Jana's copy is left to the test.
  void KarelSays(const std::string& text)
  {
    Karel->Send("MSG" + text + "$#@clRed");
    EXPECT_THAT(Karel->ReadAck(), Optional(StartsWith("MSGKarel:" + text + "$#@")));
  }
};

TEST_F(Pending, UnacknowledgedLineIsWrittenAgainBeforeTheNextOne)
{
  KarelSays("jedna");
  const auto first = Jana->Read();
  EXPECT_THAT(first, Optional(StartsWith("MSGKarel:jedna$#@")));
  KarelSays("dva");
  // Byte for byte as it first went out, time included.
  EXPECT_EQ(Jana->Read(), first);
  const auto second = Jana->Read();
  EXPECT_THAT(second, Optional(StartsWith("MSGKarel:dva$#@")));
  // Only the last line is pending: the first is not written a third time.
  KarelSays("tri");
  EXPECT_EQ(Jana->Read(), second);
  EXPECT_THAT(Jana->ReadAck(), Optional(StartsWith("MSGKarel:tri$#@")));
  KarelSays("ctyri");
  EXPECT_THAT(Jana->ReadAck(), Optional(StartsWith("MSGKarel:ctyri$#@")));
  EXPECT_THAT(Jana->ReadToSync(), Optional(IsEmpty()));
}

// "RPL" carries no reference: one acknowledgement clears whatever line is pending, even one the
// client has not read yet.
TEST_F(Pending, AnyRplClearsThePendingLine)
{
  KarelSays("jedna");
  Jana->Send("RPL");
  // The acknowledgement is handled before Karel's next line, which comes after it on the server.
  Jana->Send("GVR");
  EXPECT_THAT(Jana->Read(), Optional(StartsWith("MSGKarel:jedna$#@")));
  EXPECT_EQ(Jana->Read(), "2.30");
  KarelSays("dva");
  EXPECT_THAT(Jana->ReadAck(), Optional(StartsWith("MSGKarel:dva$#@")));
  EXPECT_THAT(Jana->ReadToSync(), Optional(IsEmpty()));
}

// Answers of every kind that carry a code are held like any other line: the list too.
TEST_F(Pending, ListAnswersArePendingLikeOtherLines)
{
  Jana->Send("GL2");
  EXPECT_EQ(Jana->Read(), "USLKarel1$#@");
  Jana->Send("GTL");
  EXPECT_EQ(Jana->Read(), "USLKarel1$#@");
  EXPECT_EQ(Jana->ReadAck(), "Karel1$#@");
  Jana->Send("PIG");
  EXPECT_EQ(Jana->ReadAck(), "POG");
  EXPECT_THAT(Jana->ReadToSync(), Optional(IsEmpty()));
}

// The version and topic answers go straight out: the pending line is not written before them and
// they never become pending themselves.
TEST_F(Pending, VersionAndTopicAnswersBypassThePendingLine)
{
  Locked([](ServerU::TEngineState& s) {
    s.Topic = "(Turnaj)";
    return 0;
  });
  KarelSays("jedna");
  const auto first = Jana->Read();
  Jana->Send("GVR");
  EXPECT_EQ(Jana->Read(), "2.30");
  Jana->Send("GTT");
  EXPECT_EQ(Jana->Read(), "Turnaj");
  EXPECT_EQ(Jana->Read(), "Turnaj");
  KarelSays("dva");
  EXPECT_EQ(Jana->Read(), first);
  EXPECT_THAT(Jana->ReadAck(), Optional(StartsWith("MSGKarel:dva$#@")));
  EXPECT_THAT(Jana->ReadToSync(), Optional(IsEmpty()));
}

struct TProbeCase {
  std::string Topic;  // as the engine holds it
  std::string Line;
  std::string Answer;
};

// With no key a topic probe's line is answered twice: once as read, once as the unscrambled code.
TEST_F(Pending, TopicProbeIsAnsweredTwiceWithoutAKey)
{
  const TProbeCase cases[] = {
      {"(Turnaj)", "GTT", "Turnaj"},
      {"(Turnaj)", "Gtt", "Turnaj"},
      {"(Turnaj)", "gtt", "Turnaj"},
      {"(Dnes ve\xE8"
       "er turnaj)",
       "GTT",
       "Dnes ve\xE8"
       "er turnaj"},
      {"()", "GTT", ""},
      {"", "GTT", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Line + " with topic " + c.Topic);
    Locked([&](ServerU::TEngineState& s) {
      s.Topic = c.Topic;
      return 0;
    });
    TLineClient probe(static_cast<std::uint16_t>(Server->GetPort()), "127.0.0.9");
    probe.SendRaw(c.Line + "\r\n");
    EXPECT_EQ(probe.Read(), c.Answer);
    EXPECT_EQ(probe.Read(), c.Answer);
    EXPECT_THAT(probe.ReadToSync(), Optional(IsEmpty()));
  }
}

// Only a line that is "GTT" as a whole is a probe; with a payload it is answered once, by its code.
TEST_F(Pending, TopicCodeWithAPayloadIsAnsweredOnce)
{
  Locked([](ServerU::TEngineState& s) {
    s.Topic = "(Turnaj)";
    return 0;
  });
  Jana->Send("GTTneco");
  EXPECT_EQ(Jana->Read(), "Turnaj");
  EXPECT_THAT(Jana->ReadToSync(), Optional(IsEmpty()));
}

TEST_F(Pending, VersionIsAnsweredOnce)
{
  auto unnamed = Connect("127.0.0.9");
  unnamed->Send("GVR");
  EXPECT_EQ(unnamed->Read(), "2.30");
  unnamed->Send("gvr");
  EXPECT_EQ(unnamed->Read(), "2.30");
  // The list comes next, so no second version answer came before it (one would pass for the
  // answer that Sync() waits for).
  unnamed->Send("GL2");
  EXPECT_EQ(unnamed->Read(), "USLJana1$#@Karel1$#@");
}

}  // namespace
}  // namespace Testing
