#pragma once
// A user's rights as the wire carries them: one digit after the nick.
#include <cstdint>
#include <string>

namespace Protocol {

enum class TRights : std::uint8_t {
  Admin = 0,
  User = 1,
  Server = 2,  // the user at the server's own machine
};

char RightsDigit(TRights rights);
// One rule on both sides: 0 and 2 are themselves, any other digit reads as a plain user.
TRights RightsFromDigit(int digit);
// "Admin", "Uživatel", "Server" (Windows-1250).
std::string RightsName(TRights rights);

}  // namespace Protocol
