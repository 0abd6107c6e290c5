/*
 * Converts rights to and from their wire digit and gives each a display name, the user's name
 * converted to Windows-1250.
 */
#include "Rights.h"

#include "CodePage.h"

namespace Protocol {

char RightsDigit(TRights rights)
{
  // Admin gives '0', User '1' and Server '2'.
  return static_cast<char>('0' + static_cast<int>(rights));
}

TRights RightsFromDigit(int digit)
{
  return digit == 0 || digit == 2 ? static_cast<TRights>(digit) : TRights::User;
}

std::string RightsName(TRights rights)
{
  switch (rights) {
  case TRights::Admin:
    return "Admin";
  case TRights::User:
    return Utf8ToCp1250("Uživatel");
  case TRights::Server:
    return "Server";
  }
  return "Unknow";
}

}  // namespace Protocol
