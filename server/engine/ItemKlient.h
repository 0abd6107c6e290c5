#pragma once
// The registry of accepted connections, in the order they were accepted. Indexes shift when a
// record is deleted: an index is valid only until the next Delete. Used under the engine lock only.
#include <functional>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "Klient.h"

namespace ServerU {

class TItemKlient {
public:
  using TRecord = std::shared_ptr<TKlient>;

  // Creates a record for the connection and appends it; returns the new count. The server-made
  // nick's number comes from `nickNumber` (empty: at random).
  int Add(TConnectionPtr connection, const std::function<int()>& nickNumber = {});
  int Count() const { return static_cast<int>(Records.size()); }
  // Throws std::out_of_range("List index out of bounds (N)") for a bad index.
  TKlient& Item(int index) const;
  // The same record, shared, for work that sends (a send may remove records and shift indexes).
  TRecord Record(int index) const;
  void Delete(int index);
  int IndexOfConnection(const TConnection* connection) const;
  // First record whose nick equals `nick` in ASCII-folded case; server-made nicks are searched too.
  int IndexOfNick(std::string_view nick) const;
  int IndexOf(const TKlient* record) const;

  // The records as they stand, for a walk that must survive removals made during it.
  std::vector<TRecord> Snapshot() const { return Records; }
  void Clear();

  // Raised with the record's index when its write failed.
  std::function<void(TItemKlient&, int)> OnClientError;

private:
  void CheckIndex(int index) const;
  void Reindex();

  std::vector<TRecord> Records;
  // Every line read looks its record up by connection; a map keeps that off the O(clients) path.
  std::unordered_map<const TConnection*, int> ByConnection;
};

}  // namespace ServerU
