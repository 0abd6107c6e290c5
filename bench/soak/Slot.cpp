/*
 * Drives one simulated chat user through connection after connection. Join connects, sends the
 * nick and "RCS0", and DoRead passes each read to Consume, which splits the bytes between protocol
 * lines for HandleLine and raw file bytes for ConsumeFile. Once the welcome line arrives,
 * ScheduleAction and Act pick talking, renaming, sending a file or leaving at random, and the
 * ledger records each send, receipt, naming and leave. Join and Closed both bump Generation, so
 * handlers of an earlier connection return without touching the current one. Closed resets
 * per-connection state and schedules the next join unless the fleet is finishing.
 */
#include "Slot.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>

namespace Soak {
namespace {

bool Tracing()
{
  // The environment is read once per process, and any value of SOAK_DEBUG turns tracing on.
  static const bool on = std::getenv("SOAK_DEBUG") != nullptr;
  return on;
}

}  // namespace

void TSlot::Trace(const std::string& what)
{
  if (Tracing())
    std::fprintf(stderr, "trace %.1f session %d slot %d %s\n",
                 std::chrono::duration<double, std::milli>(TClock::now().time_since_epoch()).count(), Session, Index,
                 what.c_str());
}

TSlot::TSlot(TFleet& fleet, int index) : Fleet(fleet), Index(index), Socket(fleet.Io), Timer(fleet.Io) {}

void TSlot::JoinAfter(double seconds)
{
  Timer.expires_after(
      std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(seconds)));
  // The captured shared pointer keeps the slot alive through the wait. A cancelled timer reports
  // an error and does nothing, and a slot that is already connected again does not join twice.
  Timer.async_wait([self = shared_from_this()](std::error_code error) {
    if (!error && !self->Fleet.Finishing && !self->Connected())
      self->Join();
  });
}

void TSlot::Join()
{
  // Each join is a new ledger session, and its number is what this user's messages carry as the
  // sender.
  Session = Fleet.Ledger.NewSession(Index);
  ++Generation;
  IsNamed = Leaving = FinishWhenFree = false;
  SyncsSent = SyncsAnswered = RenameSync = 0;
  LastLine.clear();
  Reader = Protocol::TLineReader();
  Outbound.clear();
  FileLeft = 0;
  // Renames is never reset, so a slot's nicks differ across joins: slot 3 gives "u3x0", then
  // "u3x1", and so on.
  CurrentNick = NewNick();
  const int generation = Generation;
  Socket.async_connect(Fleet.Server, [self = shared_from_this(), generation](std::error_code error) {
    if (generation != self->Generation)
      return;
    if (error) {
      self->Closed(false);
      return;
    }
    self->Socket.set_option(asio::ip::tcp::no_delay(true));
    self->Send("STN" + self->CurrentNick);
    self->Send("RCS0");
    self->DoRead();
  });
  // Socket.async_connect opens the socket; Connected() is true from here.
}

std::string TSlot::NewNick()
{
  return "u" + std::to_string(Index) + "x" + std::to_string(Renames++);
}

void TSlot::DoRead()
{
  const int generation = Generation;
  Socket.async_read_some(asio::buffer(ReadBuffer),
                         [self = shared_from_this(), generation](std::error_code error, std::size_t n) {
                           if (generation != self->Generation)
                             return;
                           if (error) {
                             self->Closed(self->Leaving);
                             return;
                           }
                           self->Consume(std::string_view(self->ReadBuffer.data(), n));
                           // Consume may have closed the socket and bumped Generation, so no read
                           // is started on a closed or replaced connection.
                           if (self->Socket.is_open() && generation == self->Generation)
                             self->DoRead();
                         });
}

void TSlot::Consume(std::string_view bytes)
{
  const int generation = Generation;
  // Each pass alternates between file bytes and lines, and HandleLine may close the connection
  // midway.
  while (generation == Generation && Socket.is_open()) {
    // File bytes left over from an earlier read come first; if this read ends inside the file,
    // wait for the next one.
    if (FileLeft > 0) {
      ConsumeFile(bytes);
      if (FileLeft > 0)
        return;
    }
    Reader.Feed(bytes);
    bytes = {};
    std::string line;
    bool file = false;
    // Stops right after the line that announced a file, so the bytes behind it are not parsed as
    // lines.
    while (!file && generation == Generation && Reader.Next(line) == Protocol::TLineReader::TStatus::Line) {
      HandleLine(line);
      file = FileLeft > 0;
    }
    if (!file)
      return;
    // The bytes after the announcing line are the file's; what follows it is lines again.
    std::string rest = Reader.TakeRest();
    // ConsumeFile takes the file's part of the rest and leaves the remainder in `bytes`, which
    // goes back to the reader while `rest` still holds it.
    ConsumeFile(bytes = rest);
    if (FileLeft > 0)
      return;
    Reader.Feed(bytes);
    bytes = {};
  }
}

void TSlot::ConsumeFile(std::string_view& bytes)
{
  // With 10 file bytes left and 25 bytes read, 10 are checked and 15 stay for the line reader.
  const std::size_t take = std::min(FileLeft, bytes.size());
  for (std::size_t i = 0; i < take; ++i)
    FileIntact = FileIntact && bytes[i] == FileByte(FileNumber, FileAt + i);
  FileAt += take;
  FileLeft -= take;
  bytes.remove_prefix(take);
  if (FileLeft == 0) {
    Fleet.Ledger.FileReceived(FileNumber, FileIntact);
    // When Finish was deferred for incoming files, the last one to arrive starts the clean leave.
    if (--InboundFiles == 0 && FinishWhenFree)
      Leave(true);
  }
}

void TSlot::HandleLine(const std::string& line)
{
  if (line == "2.30") {  // the answer to our "GVR": never pending, never acknowledged
    ++SyncsAnswered;
    // Answers arrive in order, so when the last "GVR" is answered everything queued before the
    // leave has been read.
    if (Leaving && SyncsAnswered == SyncsSent) {
      std::error_code ignored;
      Socket.shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
      Closed(true);
    }
    return;
  }
  // Every other line is acknowledged, a re-sent one too, before it is checked against the previous
  // line.
  Send("RPL");
  if (line == LastLine) {
    Fleet.Ledger.Resend();
    return;
  }
  LastLine = line;
  Trace("got " + line.substr(0, 60));
  const std::string_view code = std::string_view(line).substr(0, 3);
  if (code == "PIG") {
    Send("POG");
  } else if (code == "MSG") {
    HandleMessage(line);
  } else if (code == "IFE") {
    StartFile(line);
  } else if (code == "DPN") {
    Fleet.Ledger.Refused();
  } else if (code == "LCS" && std::uniform_int_distribution<int>(0, 19)(Fleet.Random) == 0) {
    Send("GL2");
  } else if (!IsNamed && line.starts_with("SPTSystem$#@")) {
    IsNamed = true;
    Fleet.Ledger.Named(Session, TClock::now());
    if (Fleet.Acting)
      ScheduleAction();
  }
}

// "MSG" + nick + ":m<session>.<seq> ..." + "$#@" + colour + "$#@" + time.
void TSlot::HandleMessage(const std::string& line)
{
  // For "MSGu3x0:m12.7 zz$#@..." the first number reads 12 up to the '.', then 7 up to the space;
  // lines of another shape are ignored.
  const std::size_t colon = line.find(":m");
  if (colon == std::string::npos)
    return;
  const char* at = line.data() + colon + 2;
  const char* end = line.data() + line.size();
  int sender = -1;
  std::uint32_t seq = 0;
  auto parsed = std::from_chars(at, end, sender);
  if (parsed.ec != std::errc() || parsed.ptr == end || *parsed.ptr != '.')
    return;
  if (std::from_chars(parsed.ptr + 1, end, seq).ec != std::errc())
    return;
  Fleet.Ledger.Received(Session, sender, seq, TClock::now());
}

void TSlot::StartFile(const std::string& line)
{
  const std::size_t separator = line.find("$#@");
  std::size_t size = 0;
  // A malformed announcement is ignored and FileLeft stays 0, so the bytes that follow are read as
  // lines.
  if (separator == std::string::npos || !ParseFileName(line.substr(3, separator - 3), FileNumber, size))
    return;
  // A nonzero size puts Consume into file mode after this line.
  FileLeft = size;
  FileAt = 0;
  FileIntact = true;
}

void TSlot::Send(std::string line)
{
  if (line != "RPL")
    Trace("send " + line.substr(0, 60));
  // While a write is in flight the line only queues; DoWrite sends it when that write completes.
  Outbound.push_back(Protocol::FrameLine(line));
  if (!Writing)
    DoWrite();
}

void TSlot::DoWrite()
{
  // Clearing Writing lets the next Send start a write again.
  if (Outbound.empty() || !Socket.is_open()) {
    Writing = false;
    return;
  }
  Writing = true;
  // Everything queued goes in one write, as a client writes what it has.
  std::string block;
  for (auto& piece : Outbound)
    block += piece;
  Outbound.clear();
  // The shared buffer is captured by the handler, so it lives until async_write has finished with
  // it.
  auto bytes = std::make_shared<std::string>(std::move(block));
  const int generation = Generation;
  asio::async_write(Socket, asio::buffer(*bytes),
                    [self = shared_from_this(), bytes, generation](std::error_code error, std::size_t) {
                      if (generation != self->Generation)
                        return;
                      if (error) {
                        self->Writing = false;
                        return;  // the read side sees the close
                      }
                      // Writes whatever was queued while this write was in flight.
                      self->DoWrite();
                    });
}

void TSlot::ScheduleAction()
{
  const TOptions& o = Fleet.Options;
  // The wait is drawn for the sum of all four rates. With the defaults of 60, 180, 600 and 120
  // seconds that rate is about 0.0322 per second, a mean of about 31 seconds.
  const double rate = 1 / o.TalkEvery + 1 / o.RenameEvery + 1 / o.FileEvery + 1 / o.StayFor;
  Timer.expires_after(std::chrono::duration_cast<std::chrono::steady_clock::duration>(
      std::chrono::duration<double>(Fleet.Exponential(1 / rate))));
  const int generation = Generation;
  Timer.async_wait([self = shared_from_this(), generation](std::error_code error) {
    // Skips when the connection changed, the user is no longer in the chat, or the fleet is
    // finishing.
    if (!error && generation == self->Generation && self->InChat() && !self->Fleet.Finishing)
      self->Act();
  });
}

void TSlot::Act()
{
  const TOptions& o = Fleet.Options;
  const double weights[] = {1 / o.TalkEvery, 1 / o.RenameEvery, 1 / o.FileEvery, 1 / o.StayFor};
  // With the defaults the weights give talk about 0.52, rename 0.17, file 0.05 and leave 0.26.
  const int action = std::discrete_distribution<int>(std::begin(weights), std::end(weights))(Fleet.Random);
  // A user with a file on its way stays, under the same nick, until the file is here.
  if (action == 0 || (InboundFiles > 0 && (action == 1 || action == 3))) {
    Talk();
  } else if (action == 1) {
    Rename();
  } else if (action == 2) {
    // No file goes out when Addressee finds nobody; the next action is still scheduled.
    if (TSlot* to = Fleet.Addressee(this))
      Fleet.SendFile(*this, *to);
  } else {
    // A draw below AbruptShare makes the leave abrupt.
    Leave(std::uniform_real_distribution<double>(0, 1)(Fleet.Random) >= o.AbruptShare);
    // Leaving ends the actions, so nothing more is scheduled.
    return;
  }
  ScheduleAction();
}

void TSlot::Talk()
{
  // The send time is recorded before the line is queued, and the session and sequence number in
  // the text let each receiver report the copy back.
  const std::uint32_t seq = Fleet.Ledger.Sent(Session, TClock::now());
  const std::size_t padding = std::uniform_int_distribution<std::size_t>(0, 120)(Fleet.Random);
  Send("MSGm" + std::to_string(Session) + "." + std::to_string(seq) + " " + std::string(padding, 'z') + "$#@clBlue");
}

void TSlot::Sync()
{
  ++SyncsSent;
  Send("GVR");
}

void TSlot::Rename()
{
  CurrentNick = NewNick();
  Send("STN" + CurrentNick);
  // The server says nothing to the one who changed; its answer to "GVR" tells the change is made.
  Sync();
  // The slot is not Addressable until the answers reach this "GVR".
  RenameSync = SyncsSent;
  Fleet.Ledger.NickChanged();
}

void TSlot::Leave(bool clean)
{
  // A second leave, or a leave without a connection, does nothing.
  if (Leaving || !Connected())
    return;
  Leaving = true;
  Timer.cancel();
  Fleet.Ledger.Leaving(Session, TClock::now(), clean);
  if (clean) {
    // A clean leave waits for its "GVR" answer in HandleLine; an abrupt one closes at once.
    Sync();
    return;
  }
  Closed(true);
}

void TSlot::Finish()
{
  Timer.cancel();
  if (!Connected())
    return;
  // A user not yet named leaves abruptly; one awaiting files leaves once they are all in.
  if (!IsNamed) {
    Leave(false);
  } else if (InboundFiles > 0) {
    FinishWhenFree = true;
  } else {
    Leave(true);
  }
}

void TSlot::ForceClose()
{
  if (Connected()) {
    // Closed(true) records no leave, so it is recorded here.
    Fleet.Ledger.Leaving(Session, TClock::now(), false);
    Closed(true);
  }
}

void TSlot::Closed(bool expected)
{
  Trace(expected ? "closed" : "closed unexpectedly");
  // A failed connect or a read error outside a leave was not recorded by Leave, so it is counted
  // and recorded here.
  if (!expected) {
    ++Fleet.Unexpected;
    Fleet.Ledger.Leaving(Session, TClock::now(), false);
  }
  std::error_code ignored;
  Socket.close(ignored);
  // The bump makes the aborted handlers of this connection return at their generation check.
  ++Generation;
  Timer.cancel();
  Writing = false;
  Outbound.clear();
  // A file cut off halfway is dropped along with its count.
  if (FileLeft > 0) {
    FileLeft = 0;
    --InboundFiles;
  }
  // Files still announced for this user will not come; the sender's side counts them lost.
  Fleet.FilesGivenUp += static_cast<std::uint64_t>(InboundFiles);
  InboundFiles = 0;
  // The user comes back after a random time away unless the fleet is finishing.
  if (!Fleet.Finishing)
    JoinAfter(Fleet.Exponential(Fleet.Options.AwayFor));
}

}  // namespace Soak
