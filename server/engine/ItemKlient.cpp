#include "ItemKlient.h"

#include <stdexcept>

#include "TextCase.h"

namespace ServerU {

int TItemKlient::Add(TConnectionPtr connection)
{
  auto record = std::make_shared<TKlient>(std::move(connection));
  record->OnSendError = [this](TKlient& failed) {
    const int index = IndexOf(&failed);
    if (index != -1 && OnClientError)
      OnClientError(*this, index);
  };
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
}

void TItemKlient::Clear()
{
  for (const auto& record : Records)
    record->Removed = true;
  Records.clear();
}

int TItemKlient::IndexOfConnection(const TConnection* connection) const
{
  if (connection == nullptr)
    return -1;
  for (int i = 0; i < Count(); ++i)
    if (Records[i]->Connection.get() == connection)
      return i;
  return -1;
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
