/*
 * Keeps the user list as a vector whose index checks throw std::out_of_range. Nicks are looked up
 * with ASCII letters folded, and an unlisted "SYSTEM" maps to the server's sender index.
 */
#include "Users.h"

#include <stdexcept>

#include "Rights.h"
#include "TextCase.h"

namespace KlientU {

std::uint8_t RightsFromDigit(int digit)
{
  return static_cast<std::uint8_t>(Protocol::RightsFromDigit(digit));
}

int TUsers::Add(const TUser& user)
{
  Items.push_back(user);
  return Count() - 1;
}

void TUsers::Delete(int index)
{
  if (index < 0 || index >= Count())
    throw std::out_of_range("List out of bounds (" + std::to_string(index) + ")");
  Items.erase(Items.begin() + index);
}

int TUsers::IndexOf(std::string_view nick) const
{
  const std::string wanted = Protocol::AsciiUpper(nick);
  for (int i = 0; i < Count(); ++i)
    if (Protocol::AsciiUpper(Items[static_cast<std::size_t>(i)].Nick) == wanted)
      return i;
  return wanted == "SYSTEM" ? SystemSender : NotListed;
}

TUser& TUsers::Item(int index)
{
  // The non-const overload reuses the const one's bounds check and casts the result back, since
  // the object itself is not const.
  return const_cast<TUser&>(static_cast<const TUsers&>(*this).Item(index));
}

const TUser& TUsers::Item(int index) const
{
  if (index < 0 || index >= Count())
    throw std::out_of_range("List index out of bounds (" + std::to_string(index) + ")");
  return Items[static_cast<std::size_t>(index)];
}

}  // namespace KlientU
