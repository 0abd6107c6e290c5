/*
 * Keeps the accepted connections' records in a vector in acceptance order, beside a map from
 * connection pointer to record so the lookup by connection avoids a walk. Add numbers each record
 * from NextId and fills both containers; Remove and Clear empty both and set Removed, so handles
 * held elsewhere can see the record is gone. Lookups by nick, id and record pointer walk the
 * vector in order and return the first match.
 */
#include "ItemKlient.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "TextCase.h"

namespace ServerU {

TClient TItemKlient::Add(TConnectionPtr connection, const std::function<int()>& nickNumber)
{
  auto record = std::make_shared<TKlient>(std::move(connection), nickNumber);
  // Ids start at 1 and only grow, so a removed record's id never comes back: after ids 1 and 2,
  // removing 2 and adding again gives 3.
  record->Id = NextId++;
  // A record made without a connection is kept in the list only and is never found by connection.
  if (record->Connection)
    ByConnection[record->Connection.get()] = record;
  List.push_back(record);
  return record;
}

const TClient& TItemKlient::Item(int index) const
{
  if (index < 0 || index >= Count())
    throw std::out_of_range("List index out of bounds (" + std::to_string(index) + ")");
  return List[index];
}

void TItemKlient::Remove(const TClient& record)
{
  if (record->Removed)
    return;
  record->Removed = true;
  if (record->Connection)
    ByConnection.erase(record->Connection.get());
  else  // it let go of its connection after a failed write: only its entry still knows which
    std::erase_if(ByConnection, [&](const auto& entry) { return entry.second == record; });
  std::erase(List, record);
}

void TItemKlient::Clear()
{
  for (const auto& record : List)
    record->Removed = true;
  List.clear();
  ByConnection.clear();
}

TClient TItemKlient::FindConnection(const TConnection* connection) const
{
  const auto found = ByConnection.find(connection);
  // A record whose write failed has let go of its connection and is no longer found by it.
  if (found == ByConnection.end() || found->second->Connection.get() != connection)
    return nullptr;
  return found->second;
}

TClient TItemKlient::FindNick(std::string_view nick) const
{
  const int index = IndexOfNick(nick);
  return index == -1 ? nullptr : List[index];
}

int TItemKlient::IndexOfNick(std::string_view nick) const
{
  const auto found =
      std::find_if(List.begin(), List.end(), [&](const TClient& r) { return Protocol::SameTextAscii(r->Nick, nick); });
  return found == List.end() ? -1 : static_cast<int>(found - List.begin());
}

TClient TItemKlient::FindId(std::uint64_t id) const
{
  const auto found = std::find_if(List.begin(), List.end(), [&](const TClient& r) { return r->Id == id; });
  return found == List.end() ? nullptr : *found;
}

int TItemKlient::IndexOf(const TKlient* record) const
{
  const auto found = std::find_if(List.begin(), List.end(), [&](const TClient& r) { return r.get() == record; });
  return found == List.end() ? -1 : static_cast<int>(found - List.begin());
}

}  // namespace ServerU
