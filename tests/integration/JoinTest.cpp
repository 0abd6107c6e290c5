// Joining, nicks and lists over real connections.
#include "EngineFixture.h"

namespace Testing {
namespace {

class Joining : public TEngineFixture {
protected:
  void SetUp() override
  {
    TEngineFixture::SetUp();
    StartServer();
  }
};

// Petr joins while Jana (a user) and Karel (an admin) are present, with no topic set.
TEST_F(Joining, SequenceOfTheExample)
{
  auto jana = Join("Jana", "127.0.0.2");
  auto karel = Join("Karel", "127.0.0.3");
  Locked([](ServerU::TServer& s) { s.Clients.Item(1).Rights = 0; return 0; });

  auto petr = Connect("127.0.0.4");
  const std::string serverNick = Locked([](ServerU::TServer& s) { return s.Clients.Item(2).Nick; });
  petr->Send("STNPetr");
  petr->Send("RCS-1");
  EXPECT_EQ(jana->ReadUntil("ONLP"), "ONLPetr1");
  EXPECT_EQ(karel->ReadUntil("ONL"), "ONLPetr1");
  auto welcome = petr->Read();
  ASSERT_TRUE(welcome);
  const std::string expected = "SPTSystem$#@" + serverNick + "$#@Jste p\xF8ipojen k serveru " + ServerU::TServer::LocalAddress() + " $#@clRed$#@";
  EXPECT_EQ(welcome->substr(0, expected.size()), expected);
  // The welcome was not acknowledged before "LCS" went out, so it comes again first.
  EXPECT_EQ(petr->Read(), welcome);
  EXPECT_EQ(petr->Read(), "LCS11");
  petr->Send("RPL");
  petr->Send("GL2");
  EXPECT_EQ(petr->Read(), "USLJana1$#@Karel0$#@");
}

}  // namespace
}  // namespace Testing
