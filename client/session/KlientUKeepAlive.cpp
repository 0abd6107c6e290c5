// The poll tick and the keep-alive: a ping every PingTicks ticks, a new server after too many
// pings without an answer or when the connection is gone.
#include "LineCodes.h"
#include "KlientU.h"

namespace KlientU {

namespace Code = Protocol::Code;

void TKlient::PollTick()
{
  if (Tick >= Config.PingTicks)
    Tick = 0;
  // A tick in which lines came needs no ping; a file coming in and a search under way are proof
  // enough, or the reason for no answer.
  const bool lineSeen = std::exchange(LineSinceTick, false);
  if (Tick == 0 && !lineSeen && !Receiving && !InRecovery && !InSearchAndConnect)
    PingStep();
  ++Tick;
}

void TKlient::PingStep()
{
  if (std::exchange(PingOutstanding, false))
    ++MissedPongs;
  if (!IsConnected())
    Recover();
  else if (MissedPongs > Config.MaxMissedPongs)
    SearchAndConnect();
  if (IsConnected()) {
    SendLine(Code::Ping);
    PingOutstanding = true;
  }
}

void TKlient::Recover()
{
  InRecovery = true;
  try {
    Disconnect();
    SearchAndConnect();
    if (!IsConnected() && Successor) {
      Raise(OnServerLost);
      Connect("127.0.0.1", Config.TcpPort);
    }
  } catch (...) {
    InRecovery = false;
    throw;
  }
  InRecovery = false;
}

}  // namespace KlientU
