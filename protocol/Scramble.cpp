/*
 * Shifts each byte by the key byte at the same position, cycling through the key and wrapping
 * modulo 256, so Back exactly undoes Forward.
 */
#include "Scramble.h"

namespace Protocol {

std::string Scramble(std::string_view text, std::string_view key, TDirection direction)
{
  std::string result(text);
  if (key.empty())
    return result;
  std::size_t j = 0;
  for (char& c : result) {
    const auto byte = static_cast<unsigned char>(c);
    const auto shift = static_cast<unsigned char>(key[j]);
    // Byte 0xF0 shifted Forward by 0x20 wraps to 0x10, and Back turns it into 0xF0 again.
    c = static_cast<char>(static_cast<unsigned char>(direction == TDirection::Forward ? byte + shift : byte - shift));
    if (++j == key.size())
      j = 0;
  }
  return result;
}

}  // namespace Protocol
