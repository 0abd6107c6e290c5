// Lines from a connection whose record is gone while the connection stays open (a ping time-out,
// the operator's removal).
#include <gmock/gmock.h>

#include "EngineFixture.h"

namespace Testing {
namespace {

struct TOrphanCase {
  std::string Line;
  std::vector<std::string> Answers;  // written straight, before anything else
  bool Closes;
};

void PrintTo(const TOrphanCase& c, std::ostream* os)
{
  *os << c.Line;
}

class RemovedRecord : public TEngineFixture, public ::testing::WithParamInterface<TOrphanCase> {
protected:
  void SetUp() override
  {
    TEngineFixture::SetUp();
    StartServer();
    Locked([](ServerU::TEngineState& s) {
      s.Topic = "(Turnaj)";
      return 0;
    });
    auto clients = JoinQuietly({"Jana", "Karel"});
    Jana = std::move(clients[0]);
    Karel = std::move(clients[1]);
    ASSERT_EQ(Server->Delete("Jana"), ServerU::TOutcome::Done);
  }

  std::unique_ptr<TLineClient> Jana, Karel;
};

TEST_P(RemovedRecord, LineIsAnsweredIgnoredOrClosesTheConnection)
{
  const TOrphanCase& c = GetParam();
  Jana->Send(c.Line);
  for (const auto& answer : c.Answers)
    EXPECT_EQ(Jana->Read(), answer);
  if (c.Closes) {
    EXPECT_TRUE(Jana->WaitClosed());
  } else {
    // Still open, and the line before left nothing behind.
    Jana->Send("GVR");
    EXPECT_EQ(Jana->Read(), "2.30");
  }
  // The others hear nothing of it either way, and the engine carries on.
  EXPECT_THAT(Karel->ReadToSync(), ::testing::Optional(::testing::IsEmpty()));
  Karel->Send("GL2");
  EXPECT_EQ(Karel->ReadAck(), "USL");
}

INSTANTIATE_TEST_SUITE_P(
    Lines, RemovedRecord,
    ::testing::Values(TOrphanCase{"GTT", {"Turnaj", "Turnaj"}, false}, TOrphanCase{"GVR", {"2.30"}, false},
                      TOrphanCase{"MSGAhoj$#@clRed", {}, false}, TOrphanCase{"SPTKarel$#@Ahoj$#@clRed", {}, false},
                      TOrphanCase{"SPTNikdo$#@Ahoj$#@clRed", {}, false}, TOrphanCase{"XYZ", {}, false},
                      TOrphanCase{"RPL", {}, true}, TOrphanCase{"STNJana", {}, true}, TOrphanCase{"STNNovak", {}, true},
                      TOrphanCase{"GL2", {}, true}, TOrphanCase{"GTL", {}, true},
                      TOrphanCase{"CMDinfo Karel", {}, true}, TOrphanCase{"POG", {}, true},
                      TOrphanCase{"PIG", {}, true}, TOrphanCase{"RCS-1", {}, true}, TOrphanCase{"RCSxyz", {}, true},
                      TOrphanCase{"CBEKarel$#@data", {}, true}, TOrphanCase{"SFEa.txt$#@Karel", {}, true}));

}  // namespace
}  // namespace Testing
