#pragma once
// The soak's simulated users: each slot joins, chats, changes its nick, sends files and leaves at
// random, then joins again, on one Asio thread. Every line is acknowledged with "RPL" before it is
// handled and every "PIG" answered, as a live client does.
#include <cstdint>
#include <deque>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <asio.hpp>

#include "LineFraming.h"
#include "Ledger.h"

namespace Soak {

struct TOptions {
  int Clients = 1000;
  int Seconds = 600;
  // Mean seconds between one user's actions of each kind while it is in the chat.
  double TalkEvery = 60;
  double RenameEvery = 180;
  double FileEvery = 600;
  double StayFor = 120;      // mean time in the chat before leaving
  double AwayFor = 5;        // mean time away before joining again
  double AbruptShare = 0.2;  // leaves that just close, without the leaving "GVR"
  int MaxFileKb = 256;
  unsigned Seed = 1;
};

class TSlot;

class TFleet {
public:
  TFleet(asio::io_context& io, std::uint16_t port, const TOptions& options, TLedger& ledger);
  ~TFleet();

  // Every slot joins within `spread` seconds; with `acting` false they only stay.
  void Start(double spread, bool acting);
  // Every slot leaves (cleanly when it can) and does not come back.
  void Finish();
  int Connected() const;  // slots with a connection
  int Named() const;
  int FilesInFlight() const { return FileSends; }
  // Closes whatever is still open; returns how many had to be closed so.
  int ForceClose();

  // For the slots.
  asio::io_context& Io;
  const asio::ip::tcp::endpoint Server;
  const TOptions Options;
  TLedger& Ledger;
  std::mt19937_64 Random;
  bool Acting = false;
  bool Finishing = false;
  int FileSends = 0;
  std::uint64_t Unexpected = 0;  // connections the server closed on a client that was not leaving
  std::uint64_t FilesGivenUp = 0;

  double Exponential(double mean);
  // A slot in the chat that may receive a file now, not `except`; null when none.
  TSlot* Addressee(const TSlot* except);
  void SendFile(TSlot& from, TSlot& to);

private:
  std::vector<std::shared_ptr<TSlot>> Slots;
};

// Bytes of a soak file, the same on both sides.
char FileByte(int file, std::size_t at);
std::string FileName(int file, std::size_t size);
// The file number and size from a name, or false.
bool ParseFileName(const std::string& name, int& file, std::size_t& size);

}  // namespace Soak
