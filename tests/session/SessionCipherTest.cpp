// A key set on both sides: the chat works as without one, and the server's unscrambled answers
// (the version, the topic) still read right.
#include "SessionFixture.h"

namespace Testing {
namespace {

class SessionCipher : public TSessionFixture {
protected:
  void SetUp() override
  {
    TSessionFixture::SetUp();
    StartServer();
    Server->SetKey(Key);
  }
  std::unique_ptr<KlientU::TKlient> Keyed(const std::string& nick, const std::string& source)
  {
    auto session = NewSession(nick, source);
    session->Key = Key;
    EXPECT_TRUE(session->Connect("127.0.0.1", Server->GetPort()));
    EXPECT_TRUE(WaitUntil([&] { return IndexOfNick(nick) != -1; }));
    EXPECT_TRUE(SyncSession(nick, source));
    return session;
  }
  const std::string Key = "heslo";
};

TEST_F(SessionCipher, MessagesListsAndAnswersWithAKeyOnBothSides)
{
  auto ann = Keyed("Ann", "127.0.0.2");
  auto bob = Keyed("Bob", "127.0.0.3");
  ASSERT_TRUE(WaitUntil([&] { return ann->Users.Count() == 1 && bob->Users.Count() == 1; }));
  EXPECT_TRUE(Events(*ann).Has("UserEvent 0 0"));
  EXPECT_TRUE(Events(*bob).Has("UsersChanged Ann2") || Events(*bob).Has("UsersChanged Ann1"))
      << ::testing::PrintToString(Events(*bob).Lines);

  ann->SendMessage("Ahoj Bobe", -1);
  ann->SendMessage("jen tobe", 0);
  ASSERT_TRUE(WaitUntil([&] { return Events(*bob).Has("Message 0 -1 jen tobe clBlack"); }));
  EXPECT_TRUE(Events(*bob).Has("Message 0 -2 Ahoj Bobe clBlack"));
  EXPECT_TRUE(Events(*ann).Has("Message -1 -2 Ahoj Bobe clBlack"));

  EXPECT_EQ(ann->QueryVersion(), "2.30");
  Locked([](ServerU::TEngineState& s) { s.Topic = "(Dnes turnaj)"; });
  EXPECT_EQ(ann->QueryTopic("127.0.0.1"), "Dnes turnaj");
  EXPECT_TRUE(Events(*ann).With("Error").empty()) << ::testing::PrintToString(Events(*ann).Lines);
}

TEST_F(SessionCipher, TheVersionDoesNotSwallowALineThatComesFirst)
{
  auto ann = Keyed("Ann", "127.0.0.2");
  // Queued by the engine before the session even asks.
  SendTo("Ann", "MSGSystem:first$#@clRed$#@x");
  EXPECT_EQ(ann->QueryVersion(), "2.30");
  EXPECT_TRUE(Events(*ann).Has("Message -3 -2 first clRed"));
  // The chat line was acknowledged; the version answer needs none.
  ASSERT_TRUE(SyncSession("Ann", "127.0.0.2"));
  EXPECT_TRUE(WaitUntil(
      [&] { return Locked([](ServerU::TEngineState& s) { return s.Clients.FindNick("Ann")->Pending == nullptr; }); }));
}

TEST_F(SessionCipher, TopicOfAServerThatIsNotThereIsEmpty)
{
  auto ann = Keyed("Ann", "127.0.0.2");
  EXPECT_EQ(ann->QueryTopic("127.0.0.1"), "");  // no topic set
  const int port = Server->GetPort();
  StopServer();
  EXPECT_EQ(ann->QueryTopic("127.0.0.1"), "");
  EXPECT_EQ(ann->Port(), port);
  EXPECT_EQ(ann->QueryVersion(), "");
}

}  // namespace
}  // namespace Testing
