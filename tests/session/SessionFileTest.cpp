// Files from one session to another through the engine's relay, with lines before and after.
#include <algorithm>
#include <fstream>
#include <sys/socket.h>
#include <unistd.h>

#include <QFile>

#include "Ports.h"
#include "SessionFixture.h"

namespace Testing {
namespace {

using SessionFile = TSessionFixture;

// Deterministic content for a size and seed. The state is mixed once from the seed, then shifted
// and xored for each byte, and bits 24 to 31 become the byte. The same arguments always give the
// same bytes, so the sent file can be compared with what arrives.
std::string Bytes(std::size_t size, std::uint64_t seed)
{
  std::string bytes(size, '\0');
  std::uint64_t x = seed * 0x9E3779B97F4A7C15ull + 1;
  for (char& byte : bytes) {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    byte = static_cast<char>(x >> 24);
  }
  return bytes;
}

// Binary mode keeps "\r\n" and zero bytes exactly as given; an empty string makes an empty file.
void Write(const std::filesystem::path& path, const std::string& bytes)
{
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string Read(const QString& path)
{
  QFile file(path);
  // Returns "<missing>" rather than an empty string, so a file that never arrived cannot pass for
  // the empty file that EmptyFile expects.
  return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string("<missing>");
}

std::ptrdiff_t Position(const std::vector<std::string>& lines, const std::string& line)
{
  // Gives the index of the first equal line, or lines.size() when there is none. A missing line
  // then sorts after every present one, so EXPECT_LT with it on the left fails; with two missing
  // lines the positions are equal and it fails too.
  return std::find(lines.begin(), lines.end(), line) - lines.begin();
}

TEST_F(SessionFile, SeveralMegabytesArriveWholeAndInOrder)
{
  StartServer();
  // The same key goes on the engine here and on each session before Connect, so the whole run has
  // a key on both sides.
  Server->SetKey("klic");
  auto ann = NewSession("Ann", "127.0.0.2");
  auto bob = NewSession("Bob", "127.0.0.3");
  for (auto* session : {ann.get(), bob.get()}) {
    session->Key = "klic";
    ASSERT_TRUE(session->Connect("127.0.0.1", Server->GetPort()));
  }
  ASSERT_TRUE(WaitUntil([&] { return ann->Users.IndexOf("Bob") >= 0 && bob->Users.IndexOf("Ann") >= 0; }));

  // The size is 6291579 bytes, which is not a multiple of 1024.
  const std::string content = Bytes(6 * 1024 * 1024 + 123, 1);
  Write(Temp / "data.bin", content);
  const QString path = QString::fromStdString((Temp / "data.bin").string());
  ann->SendMessage("before", -1);
  // Sent to Bob's index in Ann's list, between chat lines whose order against the file is checked
  // on Bob's side.
  ann->SendFile(path, ann->Users.IndexOf("Bob"));
  ann->SendMessage("after", -1);
  // The same name again: the first file is not overwritten.
  ann->SendFile(path, ann->Users.IndexOf("Bob"));
  ann->SendMessage("last", -1);

  auto& events = Events(*bob);
  // Allows sixty seconds for over 12 MiB in two files through the relay. On a timeout, the
  // engine's log lines, cut to 120 characters, are printed before the failure.
  const bool last = WaitUntil([&] { return events.Has("Message 0 -2 last clBlack"); }, 60s);
  if (!last)
    for (const auto& line : LogLines())
      std::printf("%d %s\n", line.Kind, line.Text.substr(0, 120).c_str());
  ASSERT_TRUE(last) << ::testing::PrintToString(events.Lines);
  const auto& lines = events.Lines;
  EXPECT_LT(Position(lines, "Message 0 -2 before clBlack"), Position(lines, "FileReceived data.bin"));
  EXPECT_LT(Position(lines, "FileReceived data.bin"), Position(lines, "Message 0 -2 after clBlack"));
  // Bob saves the second file of the same name as "data (1).bin", after the "after" line and
  // before "last".
  EXPECT_LT(Position(lines, "Message 0 -2 after clBlack"), Position(lines, "FileReceived data (1).bin"));
  EXPECT_LT(Position(lines, "FileReceived data (1).bin"), Position(lines, "Message 0 -2 last clBlack"));
  EXPECT_TRUE(Read(bob->ReceivedFilePath("data.bin")) == content);
  EXPECT_TRUE(Read(bob->ReceivedFilePath("data (1).bin")) == content);
  EXPECT_TRUE(events.With("Error").empty()) << ::testing::PrintToString(events.Lines);
  EXPECT_TRUE(ann->IsConnected());
  // The sender's short connections are gone; the chat connections stay.
  EXPECT_TRUE(WaitForClients(2));
}

TEST_F(SessionFile, BytesThatLookLikeLinesStayBytes)
{
  StartServer();
  auto ann = JoinSession("Ann", "127.0.0.2");
  auto bob = JoinSession("Bob", "127.0.0.3");
  ASSERT_TRUE(WaitUntil([&] { return ann->Users.Count() == 1; }));
  Write(Temp / "small.txt", "ahoj\r\nSDW\r\n");  // bytes that look like lines stay bytes
  ann->SendFile(QString::fromStdString((Temp / "small.txt").string()), 0);
  ASSERT_TRUE(WaitUntil([&] { return Events(*bob).Has("FileReceived small.txt"); }));
  EXPECT_EQ(Read(bob->ReceivedFilePath("small.txt")), "ahoj\r\nSDW\r\n");
  EXPECT_TRUE(bob->IsConnected());
}

TEST_F(SessionFile, EmptyFile)
{
  StartServer();
  auto ann = JoinSession("Ann", "127.0.0.2");
  auto bob = JoinSession("Bob", "127.0.0.3");
  ASSERT_TRUE(WaitUntil([&] { return ann->Users.Count() == 1; }));
  // A file of zero bytes with no extension. The chat line sent after it must arrive after it, so
  // the file was taken whole first.
  Write(Temp / "empty", "");
  ann->SendFile(QString::fromStdString((Temp / "empty").string()), 0);
  ann->SendMessage("po", -1);
  ASSERT_TRUE(WaitUntil([&] { return Events(*bob).Has("Message 0 -2 po clBlack"); }));
  EXPECT_LT(Position(Events(*bob).Lines, "FileReceived empty"),
            Position(Events(*bob).Lines, "Message 0 -2 po clBlack"));
  EXPECT_EQ(Read(bob->ReceivedFilePath("empty")), "");
}

TEST_F(SessionFile, WhatCannotBeSent)
{
  StartServer();
  auto ann = JoinSession("Ann", "127.0.0.2");
  auto bob = JoinSession("Bob", "127.0.0.3");
  ASSERT_TRUE(WaitUntil([&] { return ann->Users.Count() == 1; }));
  Write(Temp / "x.txt", "x");
  const QString path = QString::fromStdString((Temp / "x.txt").string());
  // No file at the path: nothing happens, whatever the index.
  EXPECT_NO_THROW(ann->SendFile(QString::fromStdString((Temp / "missing").string()), 5));
  // Bob is alone in Ann's list, so only index 0 is valid. Both 1 and -1 throw out_of_range, -1
  // too, because a file goes to exactly one user.
  EXPECT_THROW(ann->SendFile(path, 1), std::out_of_range);
  EXPECT_THROW(ann->SendFile(path, -1), std::out_of_range);
  // A server that refuses the connection.
  Locked([](ServerU::TEngineState& s) { s.Locked = true; });
  Write(Temp / "big.bin", Bytes(8 * 1024 * 1024, 2));
  // The engine is locked, so the connection for the file is refused and SendFile throws
  // runtime_error.
  EXPECT_THROW(ann->SendFile(QString::fromStdString((Temp / "big.bin").string()), 0), std::runtime_error);
  ann->Disconnect();
  // Disconnect empties the list. Bob is put back by hand so index 0 passes the index check, and
  // the throw comes from the missing connection instead.
  ann->Users.Add(KlientU::TUser{"Bob", 1});
  EXPECT_THROW(ann->SendFile(path, 0), std::runtime_error);
  // Bob has handled everything the engine sent him before this; a file would have been taken
  // whole first, as the engine holds the next line back for longer than his quiet gap.
  ASSERT_TRUE(SyncSession("Bob", "127.0.0.3"));
  EXPECT_TRUE(Events(*bob).With("FileReceived").empty());
}

}  // namespace
}  // namespace Testing

namespace Testing {
namespace {

// One progress call as recorded. The tests below expect Total to be -1 on the receiving side, and
// Ended to be true on exactly one call of a transfer.
struct TProgress {
  std::string Name;
  std::int64_t Done;
  std::int64_t Total;
  bool Ended;
};

TEST_F(SessionFile, BothSidesReportProgressAndTheEnd)
{
  StartServer();
  auto ann = NewSession("Ann", "127.0.0.2");
  auto bob = NewSession("Bob", "127.0.0.3");
  for (auto* session : {ann.get(), bob.get()})
    ASSERT_TRUE(session->Connect("127.0.0.1", Server->GetPort()));
  ASSERT_TRUE(WaitUntil([&] { return ann->Users.IndexOf("Bob") >= 0 && bob->Users.IndexOf("Ann") >= 0; }));
  std::vector<TProgress> sent, received;
  ann->OnSendProgress = [&](KlientU::TKlient&, const std::string& name, std::int64_t done, std::int64_t total,
                            bool ended) {
    sent.push_back({name, done, total, ended});
  };
  bob->OnReceiveProgress = [&](KlientU::TKlient&, const std::string& name, std::int64_t done, std::int64_t total,
                               bool ended) {
    received.push_back({name, done, total, ended});
  };

  const std::string content = Bytes(1024 * 1024 + 7, 2);
  Write(Temp / "obraz.bin", content);
  ann->SendFile(QString::fromStdString((Temp / "obraz.bin").string()), ann->Users.IndexOf("Bob"));
  // Waits at most 30 s for the receiver's ending call; the sender's calls are checked afterwards.
  ASSERT_TRUE(WaitUntil([&] { return !received.empty() && received.back().Ended; }, 30s));

  ASSERT_GE(sent.size(), 2u);
  EXPECT_TRUE(sent.back().Ended);
  EXPECT_EQ(sent.back().Done, static_cast<std::int64_t>(content.size()));
  for (std::size_t i = 0; i < sent.size(); ++i) {
    EXPECT_EQ(sent[i].Name, "obraz.bin");
    EXPECT_EQ(sent[i].Total, static_cast<std::int64_t>(content.size()));
    // Only the last call ends the transfer: of n calls, index n-1 alone has Ended set.
    EXPECT_EQ(sent[i].Ended, i + 1 == sent.size()) << "only the last one ends it";
    if (i > 0) {
      EXPECT_GE(sent[i].Done, sent[i - 1].Done) << "never backwards";
    }
  }
  ASSERT_GE(received.size(), 2u);
  // The receiver reports Done 0 at its start and the full 1048583 bytes at its end.
  EXPECT_EQ(received.front().Done, 0);
  EXPECT_EQ(received.back().Done, static_cast<std::int64_t>(content.size()));
  for (const TProgress& step : received) {
    EXPECT_EQ(step.Name, "obraz.bin");
    EXPECT_EQ(step.Total, -1) << "a received file's size is not known before its end";
  }
  EXPECT_EQ(std::count_if(received.begin(), received.end(), [](const TProgress& p) { return p.Ended; }), 1);
}

TEST_F(SessionFile, AFailedSendingEndsItsProgressToo)
{
  // A server that takes connections and then nothing more: the file never gets through.
  std::uint16_t port = 0;
  // A stream socket bound to a port, which is written into `port`. The session connects to it, but
  // no chat lines ever come back.
  const int silent = BoundSocket(SOCK_STREAM, port);
  auto ann = NewSession("Ann");
  ASSERT_TRUE(ann->Connect("127.0.0.1", port));
  // No list comes from that socket, so Bob is added by hand to make index 0 valid.
  ann->Users.Add({"Bob", 1});
  // Lowered to 300 ms, so the sending that never gets through ends in the runtime_error below
  // within the test's run.
  ann->Config.FileStallLimit = 300ms;
  std::vector<TProgress> sent;
  ann->OnSendProgress = [&](KlientU::TKlient&, const std::string& name, std::int64_t done, std::int64_t total,
                            bool ended) {
    sent.push_back({name, done, total, ended});
  };
  Write(Temp / "x.bin", Bytes(1000, 3));
  EXPECT_THROW(ann->SendFile(QString::fromStdString((Temp / "x.bin").string()), 0), std::runtime_error);
  ::close(silent);
  ASSERT_FALSE(sent.empty());
  EXPECT_TRUE(sent.back().Ended);
  // Even a failed sending has exactly one ending call, and it is the last one.
  EXPECT_EQ(std::count_if(sent.begin(), sent.end(), [](const TProgress& p) { return p.Ended; }), 1);
}

}  // namespace
}  // namespace Testing
