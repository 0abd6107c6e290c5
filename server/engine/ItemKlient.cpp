#include "ItemKlient.h"

#include <stdexcept>

#include "TextCase.h"

namespace ServerU {

int TItemKlient::Add(TConnectionPtr connection, const std::function<int()>& nickNumber)
{
  auto record = std::make_shared<TKlient>(std::move(connection), nickNumber);
  record->OnSendError = [this](TKlient& failed) {
    const int index = IndexOf(&failed);
    if (index != -1 && OnClientError)
      OnClientError(*this, index);
  };
  ByConnection[record->Connection.get()] = Count();
  Records.push_back(std::move(record));
  return Count();
}

void TItemKlient::CheckIndex(int index) const
{
  if (index < 0 || index >= Count())
    throw std::out_of_range("List index out of bounds (" + std::to_string(index) + ")");
}

TKlient& TItemKlient::Item(int index) const
{
  CheckIndex(index);
  return *Records[index];
}

TItemKlient::TRecord TItemKlient::Record(int index) const
{
  CheckIndex(index);
  return Records[index];
}

void TItemKlient::Delete(int index)
{
  CheckIndex(index);
  Records[index]->Removed = true;
  Records.erase(Records.begin() + index);
  Reindex();
}

void TItemKlient::Clear()
{
  for (const auto& record : Records)
    record->Removed = true;
  Records.clear();
  ByConnection.clear();
}

void TItemKlient::Reindex()
{
  ByConnection.clear();
  for (int i = 0; i < Count(); ++i)
    if (Records[i]->Connection)
      ByConnection[Records[i]->Connection.get()] = i;
}

int TItemKlient::IndexOfConnection(const TConnection* connection) const
{
  if (connection == nullptr)
    return -1;
  const auto found = ByConnection.find(connection);
  // A record whose write failed has let go of its connection and is no longer found by it.
  if (found == ByConnection.end() || Records[found->second]->Connection.get() != connection)
    return -1;
  return found->second;
}

int TItemKlient::IndexOfNick(std::string_view nick) const
{
  for (int i = 0; i < Count(); ++i)
    if (Protocol::SameTextAscii(Records[i]->Nick, nick))
      return i;
  return -1;
}

int TItemKlient::IndexOf(const TKlient* record) const
{
  for (int i = 0; i < Count(); ++i)
    if (Records[i].get() == record)
      return i;
  return -1;
}

}  // namespace ServerU
