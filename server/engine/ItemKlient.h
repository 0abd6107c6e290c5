#pragma once
// The registry of accepted connections, in the order they were accepted. Used under the engine
// lock only. Records go out as handles (TClient), which stay valid whatever is removed meanwhile;
// an index is only how the host's windows and the console's listings name a position.
#include <cstdint>
#include <functional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "Klient.h"

namespace ServerU {

class TItemKlient {
public:
  // Creates a record for the connection and appends it. The server-made nick's number comes from
  // `nickNumber` (empty: at random).
  TClient Add(TConnectionPtr connection, const std::function<int()>& nickNumber = {});
  int Count() const { return static_cast<int>(List.size()); }
  // Throws std::out_of_range("List index out of bounds (N)") for a bad index.
  const TClient& Item(int index) const;
  // Marks the record removed and lets go of it; nothing happens for a record already removed.
  void Remove(const TClient& record);
  // The record reading from this connection; empty when none does (any more).
  TClient FindConnection(const TConnection* connection) const;
  // First record whose nick equals `nick` in ASCII-folded case; server-made nicks are searched too.
  TClient FindNick(std::string_view nick) const;
  int IndexOfNick(std::string_view nick) const;
  // The record the registry numbered `id`; empty once it is removed.
  TClient FindId(std::uint64_t id) const;
  // The record's position, or -1 when it was removed.
  int IndexOf(const TKlient* record) const;
  // The records as they stand. A walk that may remove records walks a copy instead.
  const std::vector<TClient>& Records() const { return List; }
  void Clear();

private:
  std::vector<TClient> List;
  std::uint64_t NextId = 1;
  // Every line read looks its record up by connection; a map keeps that off the O(clients) path.
  std::unordered_map<const TConnection*, TClient> ByConnection;
};

}  // namespace ServerU
