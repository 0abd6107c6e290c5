/*
 * Checks a nick against the server's rules, comparing the reserved names without regard to ASCII
 * letter case.
 */
#include "NickRules.h"

#include "Fields.h"
#include "LineCodes.h"
#include "TextCase.h"

namespace Protocol {

bool IsValidNick(std::string_view nick)
{
  return nick.size() > 1 && nick.size() <= MaxNickLength && nick.find(' ') == std::string_view::npos &&
         nick.find(':') == std::string_view::npos && nick.find(Separator) == std::string_view::npos &&
         !SameTextAscii(nick, SystemNick) && !SameTextAscii(nick, "ALL");
}

}  // namespace Protocol
