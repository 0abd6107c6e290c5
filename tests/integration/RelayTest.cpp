// Messages, whispers and plug-in data between clients.
#include <gmock/gmock.h>

#include <map>
#include <thread>
#include <vector>

#include "DateTimeText.h"
#include "EngineFixture.h"

namespace Testing {
namespace {

using ::testing::IsEmpty;

// The line without its last field, which must be a date-time text.
std::string WithoutTime(const std::optional<std::string>& line)
{
  if (!line)
    return "(no line)";
  const auto at = line->rfind(Sep);
  Protocol::TDateTime time;
  if (at == std::string::npos || !Protocol::TryReadDateTime(line->substr(at + Sep.size()), time))
    return "(no time) " + *line;
  return line->substr(0, at);
}

// Up to `count` lines without their times, read without acknowledging: each line but the first
// then comes after a resend of the one before, which is left out.
std::vector<std::string> DistinctLines(TLineClient& client, std::size_t count)
{
  std::vector<std::string> lines;
  while (lines.size() < count) {
    const auto line = client.Read(1s);
    if (!line)
      break;
    if (lines.empty() || lines.back() != WithoutTime(line))
      lines.push_back(WithoutTime(line));
  }
  return lines;
}

struct TRelayCase {
  std::string Sent;
  std::string Relayed;  // without the time
};

class Relaying : public TEngineFixture {
protected:
  void SetUp() override
  {
    TEngineFixture::SetUp();
    StartServer();
    auto clients = JoinQuietly({"Jana", "Karel", "Petr"});
    Jana = std::move(clients[0]);
    Karel = std::move(clients[1]);
    Petr = std::move(clients[2]);
  }

  // What each client (the one that sent included) has unread at a barrier, named. Petr, who sends
  // in these tests, goes first, so his lines have been handled when the others are asked.
  std::vector<std::string> Unread()
  {
    std::vector<std::string> unread;
    for (const auto& [nick, client] : {std::pair{"Petr", Petr.get()}, {"Jana", Jana.get()}, {"Karel", Karel.get()}}) {
      const auto lines = client->ReadToSync();
      if (!lines)
        unread.push_back(std::string(nick) + ": (no answer to the barrier)");
      for (const auto& line : lines.value_or(std::vector<std::string>{}))
        unread.push_back(std::string(nick) + ": " + line);
    }
    return unread;
  }

  std::unique_ptr<TLineClient> Jana, Karel, Petr;
};

TEST_F(Relaying, MessageGoesToEveryClientWithANickSenderIncluded)
{
  Petr->Send(
      "MSGAhoj v\x9A"
      "ichni$#@clBlue");
  for (auto* client : {Jana.get(), Karel.get(), Petr.get()})
    EXPECT_EQ(WithoutTime(client->ReadAck()),
              "MSGPetr:Ahoj v\x9A"
              "ichni$#@clBlue");
  EXPECT_TRUE(
      WaitForLog("127.0.0.4 : MSGAhoj v\x9A"
                 "ichni$#@clBlue",
                 0));
  EXPECT_THAT(Unread(), IsEmpty());
}

// The text is cut to 250 bytes and the colour is written anew from its value.
TEST_F(Relaying, MessageTextAndColourAsRelayed)
{
  const std::string a250(250, 'a');
  const TRelayCase cases[] = {
      {"Ahoj$#@clblue", "Ahoj$#@clBlue"},
      {"Ahoj$#@CLBLUE", "Ahoj$#@clBlue"},
      {"Ahoj$#@255", "Ahoj$#@clRed"},
      {"Ahoj$#@16711680", "Ahoj$#@clBlue"},
      {"Ahoj$#@$00ff0000", "Ahoj$#@clBlue"},
      {"Ahoj$#@$0080FF40", "Ahoj$#@$0080FF40"},
      {"Ahoj$#@8453952", "Ahoj$#@$0080FF40"},
      {"Ahoj$#@nonsense", "Ahoj$#@clBlack"},
      {"Ahoj$#@", "Ahoj$#@clBlack"},
      {"Ahoj", "Ahoj$#@clBlack"},
      {"Ahoj: clRed", "Ahoj: clRed$#@clBlack"},
      {"$#@clRed", "$#@clRed"},
      {"", "$#@clBlack"},
      {a250 + "$#@clRed", a250 + "$#@clRed"},
      {a250 + "b$#@clRed", a250 + "$#@clRed"},
      {a250 + std::string(50, 'b') + "$#@clRed", a250 + "$#@clRed"},
      {a250 + std::string(50, 'b'), a250 + "$#@clBlack"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("MSG" + c.Sent);
    Petr->Send("MSG" + c.Sent);
    EXPECT_EQ(WithoutTime(Jana->ReadAck()), "MSGPetr:" + c.Relayed);
    EXPECT_EQ(WithoutTime(Petr->ReadAck()), "MSGPetr:" + c.Relayed);
    EXPECT_EQ(WithoutTime(Karel->ReadAck()), "MSGPetr:" + c.Relayed);
  }
}

// The addressee and the sender get the same line; it names the addressee as the server knows it.
TEST_F(Relaying, WhisperGoesToTheAddresseeAndBackToTheSenderOnly)
{
  const std::string a250(250, 'a');
  const TRelayCase cases[] = {
      {"Jana$#@M\xE1\x9A chvilku?$#@$00804000", "SPTPetr$#@Jana$#@M\xE1\x9A chvilku?$#@$00804000"},
      {"jana$#@Ahoj$#@clblue", "SPTPetr$#@Jana$#@Ahoj$#@clBlue"},
      {"Jana$#@Ahoj", "SPTPetr$#@Jana$#@Ahoj$#@clBlack"},
      {"Jana$#@Ahoj$#@", "SPTPetr$#@Jana$#@Ahoj$#@clBlack"},
      {"Jana$#@" + a250 + std::string(50, 'b') + "$#@clRed", "SPTPetr$#@Jana$#@" + a250 + "$#@clRed"},
      {"Jana$#@" + a250 + std::string(50, 'b'), "SPTPetr$#@Jana$#@" + a250 + "$#@clBlack"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("SPT" + c.Sent);
    Petr->Send("SPT" + c.Sent);
    EXPECT_EQ(WithoutTime(Jana->ReadAck()), c.Relayed);
    EXPECT_EQ(WithoutTime(Petr->ReadAck()), c.Relayed);
  }
  EXPECT_THAT(Karel->ReadToSync(), ::testing::Optional(IsEmpty()));
}

// Two writes of the same whisper to one client: the first is not yet acknowledged when the second
// goes out, so it is written again in between.
TEST_F(Relaying, WhisperToOneselfArrivesTwice)
{
  Petr->Send("SPTPetr$#@Pozn\xE1mka$#@clRed");
  const std::string expected = "SPTPetr$#@Petr$#@Pozn\xE1mka$#@clRed";
  const auto first = Petr->Read();
  EXPECT_EQ(WithoutTime(first), expected);
  EXPECT_EQ(Petr->Read(), first);
  EXPECT_EQ(WithoutTime(Petr->ReadAck()), expected);
  EXPECT_THAT(Unread(), IsEmpty());
}

// A payload without a separator names nobody: its nick field is empty.
TEST_F(Relaying, WhisperToAnUnknownNickOnlyTellsTheSender)
{
  const TRelayCase cases[] = {
      {"Nikdo$#@Hal\xF3?$#@clRed", "Nikdo"},
      {"Jan$#@Hal\xF3?", "Jan"},
      {"Jana", ""},
      {"$#@Hal\xF3?$#@clRed", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("SPT" + c.Sent);
    Petr->Send("SPT" + c.Sent);
    EXPECT_EQ(WithoutTime(Petr->ReadAck()),
              "SPTSystem$#@Petr$#@Neexistuj\xED"
              "c\xED nick (" +
                  c.Relayed + ")$#@clRed");
  }
  EXPECT_THAT(Unread(), IsEmpty());
}

// Lines end at LF and lose one CR before it, whatever pieces they arrive in.
TEST_F(Relaying, LinesAreFramedByLfWhateverTheirPieces)
{
  Petr->SendRaw("MSGa\rb$#@clRed\r\n");
  EXPECT_EQ(WithoutTime(Jana->ReadAck()), "MSGPetr:a\rb$#@clRed");
  Petr->SendRaw("MSGbez CR$#@clRed\n");
  EXPECT_EQ(WithoutTime(Jana->ReadAck()), "MSGPetr:bez CR$#@clRed");
  Petr->SendRaw("MSGdva CR$#@clRed\r\r\n");
  EXPECT_EQ(WithoutTime(Jana->ReadAck()), "MSGPetr:dva CR$#@clBlack");
  for (const std::string piece : {"MS", "Gpo ", "kous",
                                  "c\xED"
                                  "ch$#@clRed\r",
                                  "\n"}) {
    Petr->SendRaw(piece);
    std::this_thread::sleep_for(10ms);
  }
  EXPECT_EQ(WithoutTime(Jana->ReadAck()),
            "MSGPetr:po kousc\xED"
            "ch$#@clRed");
  Petr->SendRaw("MSGjedna$#@clRed\r\nMSGdve$#@clRed\r\n");
  EXPECT_EQ(WithoutTime(Jana->Read()), "MSGPetr:jedna$#@clRed");
  EXPECT_EQ(WithoutTime(Jana->Read()), "MSGPetr:jedna$#@clRed");
  EXPECT_EQ(WithoutTime(Jana->ReadAck()), "MSGPetr:dve$#@clRed");
}

TEST_F(Relaying, CodesAreReadInAnyLetterCase)
{
  Petr->Send("msgmal\xE1 p\xEDsmena$#@clRed");
  for (auto* client : {Jana.get(), Karel.get(), Petr.get()})
    EXPECT_EQ(WithoutTime(client->ReadAck()), "MSGPetr:mal\xE1 p\xEDsmena$#@clRed");
  Petr->Send("sPtJana$#@tak\xE9$#@clRed");
  EXPECT_EQ(WithoutTime(Jana->ReadAck()), "SPTPetr$#@Jana$#@tak\xE9$#@clRed");
  EXPECT_EQ(WithoutTime(Petr->ReadAck()), "SPTPetr$#@Jana$#@tak\xE9$#@clRed");
}

// Until its nick is accepted a connection does not take part: its messages and whispers go nowhere,
// not even a notice back, while its other requests are answered.
TEST_F(Relaying, UnnamedConnectionReachesNobody)
{
  auto unnamed = Connect("127.0.0.9");
  unnamed->Send("MSGAhoj$#@clRed");
  unnamed->Send("SPTJana$#@Ahoj$#@clRed");
  unnamed->Send("SPTNikdo$#@Ahoj$#@clRed");
  unnamed->Send("GL2");
  EXPECT_EQ(unnamed->ReadAck(), "USLJana1$#@Karel1$#@Petr1$#@");
  EXPECT_THAT(Unread(), IsEmpty());
}

TEST_F(Relaying, PluginDataGoesToTheNamedClientOnly)
{
  Petr->Send("CBEjana$#@hra$#@tah 5");
  EXPECT_EQ(Jana->ReadAck(), "CBEPetr$#@hra$#@tah 5");
  EXPECT_THAT(Unread(), IsEmpty());
}

// Data for a nick nobody has goes nowhere, and the sender carries on as before.
TEST_F(Relaying, PluginDataForAnUnknownNickIsDropped)
{
  Petr->Send("CBENikdo$#@hra");
  Petr->Send("CBE");
  Petr->Send("CBEbez oddelovace");
  EXPECT_THAT(Unread(), IsEmpty());
  Petr->Send("GL2");
  EXPECT_EQ(Petr->ReadAck(), "USLJana1$#@Karel1$#@");
  Petr->Send("MSGstale tu$#@clRed");
  EXPECT_EQ(WithoutTime(Jana->ReadAck()), "MSGPetr:stale tu$#@clRed");
}

TEST_F(Relaying, UnknownCodesAndShortLinesAreIgnored)
{
  for (const std::string line : {"XYZAhoj", "", "MS", "M", "MSX$#@clRed", "OFLJana", "USL"})
    Petr->Send(line);
  EXPECT_THAT(Unread(), IsEmpty());
  Petr->Send("GL2");
  EXPECT_EQ(Petr->ReadAck(), "USLJana1$#@Karel1$#@");
}

// Three clients talk at once. Every line reaches every client whole and once, each sender's lines
// in the order sent, and all clients in the same order: the engine writes under one lock.
TEST_F(Relaying, ConcurrentSendersReachEveryoneOnceInOneOrder)
{
  constexpr int perSender = 100;
  std::vector<std::thread> senders;
  for (auto* client : {Jana.get(), Karel.get(), Petr.get()})
    senders.emplace_back([client] {
      for (int i = 0; i < perSender; ++i)
        client->Send("MSG" + std::to_string(i) + "$#@clRed");
    });
  for (auto& sender : senders)
    sender.join();

  std::vector<std::vector<std::string>> seen;
  for (auto* client : {Jana.get(), Karel.get(), Petr.get()})
    seen.push_back(DistinctLines(*client, 3 * perSender));
  ASSERT_EQ(seen[0].size(), 3u * perSender);
  std::map<std::string, int> next;
  for (const auto& line : seen[0]) {
    const auto colon = line.find(':');
    ASSERT_NE(colon, std::string::npos) << line;
    const std::string nick = line.substr(3, colon - 3);
    EXPECT_EQ(line.substr(colon), ":" + std::to_string(next[nick]++) + "$#@clRed");
  }
  EXPECT_EQ(next, (std::map<std::string, int>{{"Jana", perSender}, {"Karel", perSender}, {"Petr", perSender}}));
  EXPECT_EQ(seen[1], seen[0]);
  EXPECT_EQ(seen[2], seen[0]);
}

// A room larger than the connections the engine writes in one handler (it writes a large room in
// pieces, reading in between): lines from three threads at once still reach every client whole,
// once and in one order, the first clients and the last alike.
TEST_F(Relaying, RoomWrittenInPiecesGetsEveryLineOnceInOneOrder)
{
  std::vector<std::string> nicks;
  for (int i = 0; i < 70; ++i)
    nicks.push_back("Host" + std::to_string(i));
  const auto room = JoinQuietly(nicks);
  constexpr int perSender = 20;
  std::vector<std::thread> senders;
  for (const int at : {0, 35, 69})
    senders.emplace_back([&room, at] {
      for (int i = 0; i < perSender; ++i)
        room[at]->Send("MSG" + std::to_string(i) + "$#@clRed");
    });
  for (auto& sender : senders)
    sender.join();

  const auto first = DistinctLines(*room.front(), 3 * perSender);
  ASSERT_EQ(first.size(), 3u * perSender);
  for (std::size_t i = 1; i < room.size(); ++i)
    EXPECT_EQ(DistinctLines(*room[i], 3 * perSender), first) << "client " << i;
}

}  // namespace
}  // namespace Testing
