#pragma once
// One simulated user of the soak, joining again and again over its own connections.
#include <array>
#include <deque>
#include <memory>
#include <string>

#include <asio.hpp>

#include "Fleet.h"

namespace Soak {

class TSlot : public std::enable_shared_from_this<TSlot> {
public:
  TSlot(TFleet& fleet, int index);

  void JoinAfter(double seconds);
  void Finish();
  void ForceClose();

  bool Connected() const { return Socket.is_open(); }
  bool InChat() const { return Connected() && Session >= 0 && IsNamed && !Leaving; }
  // In the chat under a nick the server has taken.
  bool Addressable() const { return InChat() && SyncsAnswered >= RenameSync && !FinishWhenFree; }
  const std::string& Nick() const { return CurrentNick; }
  // A file to this slot is on its way: it neither leaves nor changes its nick until it is here.
  void ExpectFile() { ++InboundFiles; }

private:
  void Join();
  void DoRead();
  void Consume(std::string_view bytes);
  void ConsumeFile(std::string_view& bytes);
  void HandleLine(const std::string& line);
  void HandleMessage(const std::string& line);
  void StartFile(const std::string& line);
  void Send(std::string line);
  void DoWrite();
  void ScheduleAction();
  void Act();
  void Talk();
  void Rename();
  void Sync();
  void Leave(bool clean);
  void Closed(bool expected);
  std::string NewNick();
  void Trace(const std::string& what);

  TFleet& Fleet;
  const int Index;
  asio::ip::tcp::socket Socket;
  asio::steady_timer Timer;
  std::array<char, 16384> ReadBuffer{};
  Protocol::TLineReader Reader;
  std::deque<std::string> Outbound;
  bool Writing = false;

  int Session = -1;
  int Generation = 0;  // of connections, so a late handler of an old one does nothing
  int Renames = 0;
  std::string CurrentNick;
  std::string LastLine;
  bool IsNamed = false;
  bool Leaving = false;
  bool FinishWhenFree = false;
  // "GVR" lines sent and answered: the answer comes after everything the server did before it.
  int SyncsSent = 0;
  int SyncsAnswered = 0;
  int RenameSync = 0;  // the nick is the server's once this one is answered
  int InboundFiles = 0;
  // A file being received.
  int FileNumber = -1;
  std::size_t FileLeft = 0;
  std::size_t FileAt = 0;
  bool FileIntact = true;
};

}  // namespace Soak
