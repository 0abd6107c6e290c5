#pragma once
// The tests' view of an engine's state: read or change it under the engine lock, as no owner of
// an engine may, to set a scene or check what a sequence of lines left behind.
#include <mutex>
#include <string>

#include "ServerU.h"

namespace ServerU {

class TEngineProbe {
public:
  template <typename F>
  static auto Locked(TServer& server, F&& f)
  {
    std::lock_guard lock(server.Lock);
    return f(server.State);
  }
  // Removes the record as a disconnect would ("OFL" to the others); false when no record has the nick.
  static bool Drop(TServer& server, const std::string& nick)
  {
    return WithRecord(server, nick, [&](const TClient& record) { server.DropClient(record); });
  }
  // Sends any line to one record as the engine sends its own (scrambled, pending until "RPL").
  static bool Unicast(TServer& server, const std::string& nick, const std::string& line)
  {
    return WithRecord(server, nick, [&](const TClient& record) { server.Unicast(line, record); });
  }
  // Closes the record's connection as a ban or kick would, without their notices.
  static bool Close(TServer& server, const std::string& nick)
  {
    return WithRecord(server, nick, [&](const TClient& record) { server.CloseClient(record); });
  }

private:
  template <typename F>
  static bool WithRecord(TServer& server, const std::string& nick, F&& act)
  {
    std::lock_guard lock(server.Lock);
    const TClient record = server.State.Clients.FindNick(nick);
    if (record)
      act(record);
    return record != nullptr;
  }
};

}  // namespace ServerU
