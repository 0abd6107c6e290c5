// File relay: the bytes after "SFE" go to a temporary file until the sender closes, then to the
// addressee after "IFE", streamed from disk.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sys/socket.h>
#include <thread>

#include "EngineFixture.h"

namespace Testing {
namespace {

namespace fs = std::filesystem;

// Byte `i` of a test file: fixed, but with no pattern a lost or shifted block could repeat.
char ByteAt(std::uint64_t i)
{
  std::uint64_t z = (i / 8) + 0x9E3779B97F4A7C15ull;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  z ^= z >> 31;
  return static_cast<char>(z >> (8 * (i % 8)));
}

std::string Content(std::uint64_t begin, std::size_t size)
{
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i)
    bytes[i] = ByteAt(begin + i);
  return bytes;
}

// Checks streamed bytes against Content(0, ...) at their places, holding nothing.
struct TContentCheck {
  std::uint64_t Offset = 0;
  std::uint64_t Wrong = 0;
  void operator()(std::string_view block)
  {
    for (const char byte : block)
      Wrong += byte != ByteAt(Offset++);
  }
};

// Compares without printing megabytes: the sizes and where they first differ.
::testing::AssertionResult SameBytes(const std::optional<std::string>& got, const std::string& expected)
{
  if (!got)
    return ::testing::AssertionFailure() << "no bytes (timeout or close); expected " << expected.size();
  if (*got == expected)
    return ::testing::AssertionSuccess();
  const auto diff = std::ranges::mismatch(*got, expected);
  return ::testing::AssertionFailure() << got->size() << " bytes, expected " << expected.size()
                                       << ", first difference at " << (diff.in1 - got->begin());
}

// Peak resident memory of this process in KiB, after resetting the peak when the kernel allows it.
long PeakKiB()
{
  std::ifstream status("/proc/self/status");
  std::string word;
  while (status >> word)
    if (word == "VmHWM:") {
      long kib = 0;
      status >> kib;
      return kib;
    }
  return -1;
}

void ResetPeak()
{
  std::ofstream("/proc/self/clear_refs") << "5";
}

std::string ReadText(const fs::path& path)
{
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class FileRelay : public TEngineFixture {
protected:
  void SetUp() override
  {
    TEngineFixture::SetUp();
    Config.FileQuietGap = 50ms;
  }

  // Jana, who receives, in the chat before the test's senders.
  void StartWithAddressee()
  {
    StartServer();
    jana = Join("Jana", "127.0.0.2");
  }
  // A sender joins; Jana reads and acknowledges its arrival, so her next line is the relay's.
  std::unique_ptr<TLineClient> JoinSender(const std::string& nick, const std::string& source)
  {
    auto sender = Join(nick, source);
    EXPECT_TRUE(jana->ReadUntilAcked("ONL" + nick));
    return sender;
  }
  std::set<std::string> BridgeFiles()
  {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(RelayFolder))
      if (entry.path().filename().string().starts_with("FileBridge"))
        names.insert(entry.path().filename().string());
    return names;
  }
  // Waits until `count` temporary files are in the relay folder.
  bool WaitForBridgeFiles(std::size_t count, std::chrono::milliseconds timeout = 2s)
  {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (BridgeFiles().size() != count)
      if (std::chrono::steady_clock::now() > deadline)
        return false;
      else
        std::this_thread::sleep_for(5ms);
    return true;
  }
  // Expects "IFE" as Jana's next line, then exactly `bytes`, then (after the quiet gap) the
  // sender's "OFL" without the announcement in front of it: written again, it would have no bytes.
  void ExpectDelivered(const std::string& ife, const std::string& bytes, const std::string& sender)
  {
    EXPECT_EQ(jana->Read(), ife);
    EXPECT_TRUE(SameBytes(jana->ReadBytes(bytes.size()), bytes));
    EXPECT_EQ(jana->ReadAck(), "OFL" + sender);
  }

  // The line and the start of the file in one write, so they reach the server in one read.
  static void SendFile(TLineClient& sender, const std::string& sfe, const std::string& bytes)
  {
    sender.SendRaw(Protocol::FrameLine(sfe) + bytes);
    sender.ShutdownWrite();
  }

  std::unique_ptr<TLineClient> jana;
};

struct TFileCase {
  std::string Payload;  // of the "SFE" line
  std::string Name;     // as "IFE" carries it
  std::string Bytes;
};

// Whatever the bytes, lines of the protocol among them too, they arrive as they were sent. The
// addressee is found in any letter case; a payload without a separator reads as an empty name and,
// as the nick, the payload from its third byte on.
TEST_F(FileRelay, FilesOfEverySizeArriveByteExact)
{
  std::string everyByte;
  for (int i = 0; i < 3 * 256; ++i)
    everyByte += static_cast<char>(i);
  const TFileCase cases[] = {
      {"prazdny.txt$#@Jana", "prazdny.txt", ""},
      {"a$#@jana", "a", "x"},
      {"lines.txt$#@Jana", "lines.txt", "STNHacker\r\nMSGahoj$#@clRed\r\nGTT\r\nSFEx$#@Jana\r\n\r\n"},
      {"C:\\Dokumenty\\p\xF8\xEDloha.doc$#@JANA", "C:\\Dokumenty\\p\xF8\xEDloha.doc", everyByte},
      {"..Jana", "", "bez jmena"},
      {"read-block+1.bin$#@Jana", "read-block+1.bin", Content(0, 32 * 1024 + 1)},
      {"file-block+3.bin$#@Jana", "file-block+3.bin", Content(0, 64 * 1024 + 3)},
      {"mega.bin$#@Jana", "mega.bin", Content(0, 1 << 20)},
  };
  StartWithAddressee();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Payload + ", " + std::to_string(c.Bytes.size()) + " bytes");
    auto petr = JoinSender("Petr", "127.0.0.3");
    SendFile(*petr, "SFE" + c.Payload, c.Bytes);
    ExpectDelivered("IFE" + c.Name + "$#@Petr", c.Bytes, "Petr");
    EXPECT_TRUE(WaitForClients(1));
    EXPECT_TRUE(BridgeFiles().empty());
  }
}

// A file to oneself: the sender ends only its writing side and still reads, so it gets its file
// back before its connection is closed.
TEST_F(FileRelay, FileToOneselfComesBack)
{
  StartWithAddressee();
  auto petr = JoinSender("Petr", "127.0.0.3");
  const std::string bytes = Content(0, 100 * 1024);
  SendFile(*petr, "SFEsobe.bin$#@Petr", bytes);
  EXPECT_EQ(petr->ReadUntil("IFE"), "IFEsobe.bin$#@Petr");
  EXPECT_TRUE(SameBytes(petr->ReadBytes(bytes.size()), bytes));
  EXPECT_TRUE(petr->WaitClosed());
  EXPECT_EQ(jana->ReadUntilAcked("OFL"), "OFLPetr");
}

// No temporary file can be made: the relay fails and the sender's connection ends.
TEST_F(FileRelay, RelayWithoutAFolderEndsTheSender)
{
  Config.RelayFolder = (RelayFolder / "missing").string();
  StartWithAddressee();
  auto petr = JoinSender("Petr", "127.0.0.3");
  petr->Send("SFEkam.bin$#@Jana");
  EXPECT_TRUE(petr->WaitClosed());
  EXPECT_EQ(jana->Read(), "OFLPetr");
  EXPECT_TRUE(WaitForClients(1));
}

// 40 MiB through the relay: byte-exact, with nothing between "IFE" and the last byte although Karel
// whispers to Jana all along, and without the file passing through the engine's memory.
TEST_F(FileRelay, LargeFileStreamsThroughInLittleMemory)
{
  constexpr std::size_t Size = 40u << 20;
  constexpr std::size_t Chunk = 256u << 10;
  StartWithAddressee();
  auto karel = JoinSender("Karel", "127.0.0.4");
  auto petr = JoinSender("Petr", "127.0.0.3");
  ResetPeak();
  [[maybe_unused]] const long before = PeakKiB();

  petr->Send("SFEvelky.bin$#@Jana");
  for (std::size_t offset = 0; offset < Size; offset += Chunk)
    petr->SendRaw(Content(offset, Chunk));
  petr->ShutdownWrite();

  ASSERT_EQ(jana->Read(10s), "IFEvelky.bin$#@Petr");
  TContentCheck check;
  std::size_t nextWhisper = 0;
  const bool complete = jana->ReadBytesStreamed(
      Size,
      [&](std::string_view block) {
        check(block);
        if (check.Offset >= nextWhisper) {
          karel->Send("SPTJana$#@jeste tu jsem$#@clBlack");
          nextWhisper += 4u << 20;
        }
      },
      20s);
  ASSERT_TRUE(complete);
  EXPECT_EQ(check.Wrong, 0u);
  EXPECT_EQ(jana->ReadUntilAcked("OFL"), "OFLPetr");
  EXPECT_TRUE(jana->ReadUntil("SPTKarel$#@Jana$#@jeste tu jsem$#@clBlack$#@"));

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
  const long grown = PeakKiB() - before;
  // A sanitizer keeps freed blocks in quarantine, so the process's peak says nothing there.
  EXPECT_LT(grown, 8 * 1024) << "peak memory grew by " << grown << " KiB for a 40 MiB file";
#endif
  EXPECT_TRUE(BridgeFiles().empty());
}

// The receiver cannot tell where the file ends, so the next line waits for the quiet gap.
TEST_F(FileRelay, NextLineWaitsForTheQuietGap)
{
  Config.FileQuietGap = 400ms;
  StartWithAddressee();
  auto petr = JoinSender("Petr", "127.0.0.3");
  const std::string bytes = Content(0, 100 * 1024);
  SendFile(*petr, "SFEgap.bin$#@Jana", bytes);
  // The relay hands the file on only once the sender's end has come, so the gap after its last
  // byte ends a whole gap after this moment however slow this thread is.
  const auto senderDone = std::chrono::steady_clock::now();
  ASSERT_EQ(jana->Read(), "IFEgap.bin$#@Petr");
  ASSERT_TRUE(SameBytes(jana->ReadBytes(bytes.size()), bytes));
  EXPECT_TRUE(jana->Read(3s));
  EXPECT_GE(std::chrono::steady_clock::now() - senderDone, Config.FileQuietGap);
}

// A line queued before the addressee acknowledged "IFE" must not bring the announcement again:
// that copy would have no bytes behind it.
TEST_F(FileRelay, LineQueuedBehindAFileDoesNotRepeatItsAnnouncement)
{
  Config.FileQuietGap = 200ms;
  StartWithAddressee();
  auto karel = JoinSender("Karel", "127.0.0.4");
  auto petr = JoinSender("Petr", "127.0.0.3");
  const std::string bytes = Content(0, 1 << 20);
  SendFile(*petr, "SFEa.bin$#@Jana", bytes);
  ASSERT_TRUE(petr->WaitClosed());  // the relay has queued "IFE" and the file for Jana
  karel->Send("MSGnext$#@clRed");
  ASSERT_TRUE(karel->Sync());
  ASSERT_EQ(jana->Read(), "IFEa.bin$#@Petr");
  jana->Send("RPL");
  ASSERT_TRUE(SameBytes(jana->ReadBytes(bytes.size()), bytes));
  // Karel's line was handled before the barrier, which waits out the gap like any line.
  const auto after = jana->ReadToSync();
  ASSERT_TRUE(after);
  EXPECT_TRUE(
      std::any_of(after->begin(), after->end(), [](const auto& l) { return l.starts_with("MSGKarel:next$#@"); }));
  for (const auto& line : *after)
    EXPECT_FALSE(line.starts_with("IFE")) << line;
}

// A file for a nick nobody has: the bytes are taken to the end and dropped with their file.
TEST_F(FileRelay, FileForANickNobodyHasIsDiscarded)
{
  StartWithAddressee();
  auto petr = JoinSender("Petr", "127.0.0.3");
  petr->Send("SFEztraceny.bin$#@Nikdo");
  petr->SendRaw(Content(0, 64 * 1024));
  ASSERT_TRUE(WaitForBridgeFiles(1));
  petr->SendRaw(Content(64 * 1024, 64 * 1024));
  petr->ShutdownWrite();

  EXPECT_EQ(jana->Read(), "OFLPetr");
  EXPECT_TRUE(BridgeFiles().empty());
  for (const auto& line : LogLines())
    EXPECT_EQ(line.Text.find("IFE"), std::string::npos) << line.Text;
}

// A sender that breaks off with a reset: nothing is delivered, nothing is left on disk, and the
// chat, relays included, goes on.
TEST_F(FileRelay, SenderThatResetsMidwayLeavesNothing)
{
  StartWithAddressee();
  auto karel = JoinSender("Karel", "127.0.0.4");
  auto petr = JoinSender("Petr", "127.0.0.3");
  petr->Send("SFEpolovina.bin$#@Jana");
  petr->SendRaw(Content(0, 64 * 1024));
  ASSERT_TRUE(WaitForBridgeFiles(1));
  const linger abort{1, 0};
  ::setsockopt(petr->Fd(), SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
  petr->Close();

  EXPECT_EQ(jana->ReadUntilAcked("OFL"), "OFLPetr");
  EXPECT_TRUE(WaitForBridgeFiles(0));
  karel->Send("MSGporad tu$#@clBlack");
  EXPECT_TRUE(jana->ReadUntilAcked("MSGKarel:"));

  auto novak = JoinSender("Novak", "127.0.0.5");
  const std::string bytes = Content(0, 10 * 1024);
  SendFile(*novak, "SFEznovu.bin$#@Jana", bytes);
  ExpectDelivered("IFEznovu.bin$#@Novak", bytes, "Novak");
}

TEST_F(FileRelay, EngineDestroyedMidRelayLeavesNothing)
{
  StartWithAddressee();
  auto petr = JoinSender("Petr", "127.0.0.3");
  petr->Send("SFEnedokonceny.bin$#@Jana");
  petr->SendRaw(Content(0, 64 * 1024));
  ASSERT_TRUE(WaitForBridgeFiles(1));
  StopServer();
  EXPECT_TRUE(BridgeFiles().empty());
  // Jana was told of the shutdown, and of no file.
  while (const auto line = jana->Read(1s))
    EXPECT_FALSE(line->starts_with("IFE")) << *line;
}

// Names already in the folder, files or links (one dangling), are neither opened nor replaced:
// with all ten usual names taken, the relay uses another.
TEST_F(FileRelay, ExistingNamesInTheFolderAreNeverTouched)
{
  for (int n = 0; n < 8; ++n)
    std::ofstream(RelayFolder / ("FileBridge" + std::to_string(n) + ".dat")) << "keep " << n;
  std::ofstream(RelayFolder / "victim.txt") << "victim";
  fs::create_symlink(RelayFolder / "victim.txt", RelayFolder / "FileBridge8.dat");
  fs::create_symlink(RelayFolder / "created-through-link", RelayFolder / "FileBridge9.dat");
  const auto existing = BridgeFiles();

  StartWithAddressee();
  auto petr = JoinSender("Petr", "127.0.0.3");
  const std::string bytes = Content(0, 100 * 1024);
  SendFile(*petr, "SFEvedle.bin$#@Jana", bytes);
  ExpectDelivered("IFEvedle.bin$#@Petr", bytes, "Petr");

  EXPECT_EQ(BridgeFiles(), existing);
  for (int n = 0; n < 8; ++n)
    EXPECT_EQ(ReadText(RelayFolder / ("FileBridge" + std::to_string(n) + ".dat")), "keep " + std::to_string(n));
  EXPECT_TRUE(fs::is_symlink(RelayFolder / "FileBridge8.dat"));
  EXPECT_EQ(ReadText(RelayFolder / "victim.txt"), "victim");
  EXPECT_TRUE(fs::is_symlink(RelayFolder / "FileBridge9.dat"));
  EXPECT_FALSE(fs::exists(RelayFolder / "created-through-link"));
}

// Two relays at once, each with a file of its own.
TEST_F(FileRelay, RelaysAtOnceKeepTheirFilesApart)
{
  StartWithAddressee();
  auto karel = JoinSender("Karel", "127.0.0.4");
  auto petr = JoinSender("Petr", "127.0.0.3");
  auto novak = JoinSender("Novak", "127.0.0.5");
  EXPECT_TRUE(karel->ReadUntilAcked("ONLNovak"));
  const std::string forJana = Content(0, 200 * 1024);
  const std::string forKarel = Content(7, 150 * 1024);

  petr->Send("SFEprvni.bin$#@Jana");
  novak->Send("SFEdruhy.bin$#@Karel");
  petr->SendRaw(std::string_view(forJana).substr(0, 1000));
  novak->SendRaw(std::string_view(forKarel).substr(0, 1000));
  ASSERT_TRUE(WaitForBridgeFiles(2));
  petr->SendRaw(std::string_view(forJana).substr(1000));
  novak->SendRaw(std::string_view(forKarel).substr(1000));
  petr->ShutdownWrite();
  novak->ShutdownWrite();

  EXPECT_EQ(karel->ReadUntil("IFE"), "IFEdruhy.bin$#@Novak");
  EXPECT_TRUE(SameBytes(karel->ReadBytes(forKarel.size()), forKarel));
  EXPECT_EQ(jana->ReadUntil("IFE"), "IFEprvni.bin$#@Petr");
  EXPECT_TRUE(SameBytes(jana->ReadBytes(forJana.size()), forJana));
  EXPECT_TRUE(WaitForBridgeFiles(0));
}

}  // namespace
}  // namespace Testing
