// chat-server as a real process: console on its standard input and output, users on TCP.
#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include "ChildProcess.h"
#include "LineClient.h"
#include "Ports.h"

namespace Testing {
namespace {

// The environment of every child the fixture starts: all three ports are 0 and broadcasts go to a
// loopback address, so the TCP port in use is not known beforehand and SetUp reads it from the
// program's first line.
const std::map<std::string, std::string> TestPorts = {
    {"CHAT_TCP_PORT", "0"},
    {"CHAT_SERVER_UDP_PORT", "0"},
    {"CHAT_CLIENT_UDP_PORT", "0"},
    {"CHAT_BROADCAST_ADDRESS", "127.255.255.255"},
};

class ChatServer : public ::testing::Test {
protected:
  void SetUp() override
  {
    Program = std::make_unique<TChildProcess>(CHAT_SERVER_PROGRAM, std::vector<std::string>{}, TestPorts);
    // The program starts by telling the operator its port.
    const auto first = Program->ReadLine(5s);
    // A fatal failure in SetUp makes gtest skip the test body, so no test runs against a Port of
    // 0.
    ASSERT_TRUE(first.has_value()) << "chat-server said nothing";
    const std::string prefix = "DefaultPort set to ";
    ASSERT_TRUE(first->starts_with(prefix)) << *first;
    // The number follows the 19-character prefix: "DefaultPort set to 40123" gives 40123.
    Port = static_cast<std::uint16_t>(std::stoi(first->substr(prefix.size())));
  }

  // Logs a user in from its own loopback source address and returns once the login exchange is
  // done; EXPECT is used because gtest's ASSERT macros need a function returning void.
  std::unique_ptr<TLineClient> Join(const std::string& nick, const std::string& source)
  {
    auto client = std::make_unique<TLineClient>(Port, source);
    client->Send("STN" + nick);
    EXPECT_TRUE(client->ReadUntil("LCS").has_value()) << nick;
    client->Send("RPL");
    EXPECT_TRUE(client->Sync());
    return client;
  }

  std::unique_ptr<TChildProcess> Program;
  std::uint16_t Port = 0;
};

TEST_F(ChatServer, ConsoleOnStandardInputAndOutput)
{
  auto ann = Join("Ann", "127.0.0.2");
  auto bob = Join("Bob", "127.0.0.3");
  // Lower case works because the console upper-cases the command word; Ann's nick, her address and
  // a dashed line follow the count line.
  Program->Write("klients\n");
  // Console lines are printed in UTF-8.
  EXPECT_TRUE(Program->WaitForLine("Počet klientů : 2"));
  EXPECT_EQ(Program->ReadLine(), "Ann");
  EXPECT_EQ(Program->ReadLine(), "127.0.0.2");
  EXPECT_EQ(Program->ReadLine(), "-------");

  // The carriage return is not part of the word: the report shows the word, one blank and the
  // empty argument.
  Program->Write("FOO\r\n");
  EXPECT_TRUE(Program->WaitForLine("Fail command (FOO )"));
  Program->Write("setport abc\n");
  EXPECT_TRUE(Program->WaitForLine("Chyba: 'abc' is not a valid integer value"));
  Program->Write("SYSMSG Dobrý den\n");
  EXPECT_TRUE(Program->WaitForLine("Send sysmsg (Dobrý den)"));
  // What the operator types in UTF-8 reaches the users in the wire's code page.
  EXPECT_EQ(ann->ReadNotice(), (TSystemNotice{true, "", "Dobr\xfd den"}));
  EXPECT_EQ(bob->ReadNotice(), (TSystemNotice{true, "", "Dobr\xfd den"}));
}

TEST_F(ChatServer, KeepsServingAfterInputEndsAndSaysGoodbyeOnSigterm)
{
  auto ann = Join("Ann", "127.0.0.2");
  auto bob = Join("Bob", "127.0.0.3");
  // With its standard input at an end the server must go on relaying between users.
  Program->CloseInput();
  ann->Send("MSGstill here$#@clBlack");
  const auto line = bob->ReadUntilAcked("MSGAnn:");
  ASSERT_TRUE(line.has_value());
  EXPECT_TRUE(line->starts_with("MSGAnn:still here$#@clBlack$#@")) << *line;
  EXPECT_TRUE(Program->Running());

  // SIGTERM must reach every user as SDW before the program exits with status 0.
  Program->Signal(SIGTERM);
  EXPECT_EQ(ann->ReadUntil("SDW"), "SDW");
  EXPECT_EQ(bob->ReadUntil("SDW"), "SDW");
  EXPECT_EQ(Program->Wait(), 0);
}

TEST_F(ChatServer, SigintShutsDownCleanlyToo)
{
  auto ann = Join("Ann", "127.0.0.2");
  Program->Signal(SIGINT);
  EXPECT_EQ(ann->ReadUntil("SDW"), "SDW");
  EXPECT_EQ(Program->Wait(), 0);
}

TEST(ChatServerOptions, HelpExplainsCommandsAndEnvironment)
{
  // ReadLine yields nothing once the help output has ended, which ends the loop.
  TChildProcess help(CHAT_SERVER_PROGRAM, {"--help"});
  std::string text;
  while (const auto line = help.ReadLine())
    text += *line + "\n";
  EXPECT_EQ(help.Wait(), 0);
  for (const char* needed : {"KLIENTS", "CRYPTPASS", "SETPORT", "CHAT_TCP_PORT", "CHAT_SERVER_UDP_PORT",
                             "CHAT_CLIENT_UDP_PORT", "CHAT_BROADCAST_ADDRESS", "SIGTERM"})
    EXPECT_NE(text.find(needed), std::string::npos) << needed;

  // An unknown option must end the program with status 2, unlike the 1 of a failed start below.
  TChildProcess wrong(CHAT_SERVER_PROGRAM, {"--frobnicate"});
  EXPECT_EQ(wrong.Wait(), 2);
}

TEST(ChatServerStart, TakenDiscoveryPortEndsWithAnError)
{
  const std::string discovery = std::to_string(FreeUdpPort());
  TChildProcess first(CHAT_SERVER_PROGRAM, {},
                      {{"CHAT_TCP_PORT", "0"},
                       {"CHAT_SERVER_UDP_PORT", discovery},
                       {"CHAT_CLIENT_UDP_PORT", "0"},
                       {"CHAT_BROADCAST_ADDRESS", "127.255.255.255"}});
  // Waiting for the first line keeps the two starts in order, so it is the second server that
  // meets the taken discovery port and exits with 1 while the first runs on.
  ASSERT_TRUE(first.ReadLine(5s).has_value());
  TChildProcess second(CHAT_SERVER_PROGRAM, {},
                       {{"CHAT_TCP_PORT", "0"},
                        {"CHAT_SERVER_UDP_PORT", discovery},
                        {"CHAT_CLIENT_UDP_PORT", "0"},
                        {"CHAT_BROADCAST_ADDRESS", "127.255.255.255"}});
  EXPECT_EQ(second.Wait(), 1);
  EXPECT_TRUE(first.Running());
}

}  // namespace
}  // namespace Testing
