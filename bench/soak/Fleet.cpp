/*
 * Drives the soak's simulated clients. TFleet owns one shared TSlot per client and the random
 * generator they all draw from; it starts, finishes or force-closes them together. Slots call back
 * into it to pick an addressee and to send a file. Each file goes over a connection of its own
 * through TFileSend, whose handlers keep it alive through shared_from_this. File bytes and names
 * depend only on the file number and size, so the receiving side can regenerate and check a file
 * from its name alone.
 */
#include "Fleet.h"

#include <charconv>

#include "Slot.h"

namespace Soak {
namespace {

// Sends one file as a client does: a short connection of its own, the "SFE" line, the bytes, then
// the end of the writing side; the server closes when it has relayed the file.
class TFileSend : public std::enable_shared_from_this<TFileSend> {
public:
  // The whole message, head line then `size` file bytes, is built before connecting; reserve keeps
  // a 256 KiB file from reallocating as it grows.
  TFileSend(TFleet& fleet, std::string head, int file, std::size_t size)
      : Fleet(fleet),
        Socket(fleet.Io),
        Bytes(std::move(head))
  {
    Bytes.reserve(Bytes.size() + size);
    for (std::size_t i = 0; i < size; ++i)
      Bytes.push_back(FileByte(file, i));
  }

  void Start()
  {
    // Raised before connecting and lowered in Done on every ending path, so FilesInFlight counts
    // sends that have not finished.
    ++Fleet.FileSends;
    Socket.async_connect(Fleet.Server, [self = shared_from_this()](std::error_code error) {
      if (error)
        return self->Done();
      asio::async_write(self->Socket, asio::buffer(self->Bytes), [self](std::error_code error, std::size_t) {
        if (error)
          return self->Done();
        // The half-close tells the server the file has ended; the error from shutdown is not
        // checked here, and WaitClose sees any failure through its read.
        self->Socket.shutdown(asio::ip::tcp::socket::shutdown_send, error);
        self->WaitClose();
      });
    });
  }

private:
  // Reads and discards until the server closes. Asio reports that close as an error (end of file),
  // so Done is the normal ending too.
  void WaitClose()
  {
    Socket.async_read_some(asio::buffer(Sink), [self = shared_from_this()](std::error_code error, std::size_t) {
      if (error)
        return self->Done();
      self->WaitClose();
    });
  }

  void Done()
  {
    std::error_code ignored;
    Socket.close(ignored);
    --Fleet.FileSends;
  }

  TFleet& Fleet;
  asio::ip::tcp::socket Socket;
  std::string Bytes;
  std::array<char, 4096> Sink{};
};

}  // namespace

char FileByte(int file, std::size_t at)
{
  // For file 2 at byte 1000, the sum is 262 + 7000 + 1 = 7263, and the low byte is 95; the at >> 9
  // term shifts the pattern every 512 bytes.
  return static_cast<char>((static_cast<std::size_t>(file) * 131 + at * 7 + (at >> 9)) & 0xFF);
}

std::string FileName(int file, std::size_t size)
{
  // For example, file 3 of 4096 bytes is named "soak3_4096.bin".
  return "soak" + std::to_string(file) + "_" + std::to_string(size) + ".bin";
}

// The inverse of FileName: "soak3_4096.bin" gives 3 and 4096, and a missing "_" or anything other
// than exactly ".bin" after the size fails.
bool ParseFileName(const std::string& name, int& file, std::size_t& size)
{
  if (!name.starts_with("soak"))
    return false;
  const char* end = name.data() + name.size();
  const auto a = std::from_chars(name.data() + 4, end, file);
  if (a.ec != std::errc() || a.ptr == end || *a.ptr != '_')
    return false;
  const auto b = std::from_chars(a.ptr + 1, end, size);
  return b.ec == std::errc() && std::string_view(b.ptr, end) == ".bin";
}

TFleet::TFleet(asio::io_context& io, std::uint16_t port, const TOptions& options, TLedger& ledger)
    : Io(io),
      Server(asio::ip::make_address("127.0.0.1"), port),
      Options(options),
      Ledger(ledger),
      Random(options.Seed)
{
  for (int i = 0; i < options.Clients; ++i)
    Slots.push_back(std::make_shared<TSlot>(*this, i));
}

TFleet::~TFleet() = default;

double TFleet::Exponential(double mean)
{
  // std::exponential_distribution takes a rate, so a mean of 60 s becomes 1/60 per second.
  return std::exponential_distribution<double>(1 / mean)(Random);
}

void TFleet::Start(double spread, bool acting)
{
  Acting = acting;
  Finishing = false;
  // Each slot gets its own join delay, drawn uniformly from [0, spread).
  for (auto& slot : Slots)
    slot->JoinAfter(std::uniform_real_distribution<double>(0, spread)(Random));
}

void TFleet::Finish()
{
  Finishing = true;
  for (auto& slot : Slots)
    slot->Finish();
}

int TFleet::Connected() const
{
  return static_cast<int>(std::count_if(Slots.begin(), Slots.end(), [](const auto& s) { return s->Connected(); }));
}

int TFleet::Named() const
{
  return static_cast<int>(std::count_if(Slots.begin(), Slots.end(), [](const auto& s) { return s->InChat(); }));
}

int TFleet::ForceClose()
{
  int closed = 0;
  for (auto& slot : Slots)
    if (slot->Connected()) {
      slot->ForceClose();
      ++closed;
    }
  return closed;
}

// Makes at most eight random picks, so it can return null even when an addressable slot exists;
// callers have to accept null.
TSlot* TFleet::Addressee(const TSlot* except)
{
  for (int attempt = 0; attempt < 8; ++attempt) {
    TSlot* slot = Slots[std::uniform_int_distribution<std::size_t>(0, Slots.size() - 1)(Random)].get();
    if (slot != except && slot->Addressable())
      return slot;
  }
  return nullptr;
}

void TFleet::SendFile(TSlot&, TSlot& to)
{
  // Between 1 byte and MaxFileKb KiB; with the default 256 that is up to 262144 bytes.
  const std::size_t size =
      std::uniform_int_distribution<std::size_t>(1, static_cast<std::size_t>(Options.MaxFileKb) * 1024)(Random);
  // The ledger's number goes into the file name, so a received file maps back to its ledger entry;
  // the addressee is told to expect it before the send starts.
  const int file = Ledger.FileSent();
  to.ExpectFile();
  auto send = std::make_shared<TFileSend>(*this, Protocol::FrameLine("SFE" + FileName(file, size) + "$#@" + to.Nick()),
                                          file, size);
  send->Start();
}

}  // namespace Soak
