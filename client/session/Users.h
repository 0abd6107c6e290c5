#pragma once
// The client's list of the other users present, in the server's order. An index into it names a
// user everywhere in the client: 0..Count()-1 an entry, -1 a nick not in the list (the own nick
// above all), -3 the server's sender "SYSTEM", and -2, as a message's recipient, everybody.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace KlientU {

inline constexpr int NotListed = -1;
inline constexpr int Everybody = -2;
inline constexpr int SystemSender = -3;

struct TUser {
  std::string Nick;         // as the server sent it (Windows-1250)
  std::uint8_t Rights = 1;  // 0 admin, 1 user, 2 the user at the server's own machine
  bool operator==(const TUser&) const = default;
};

using TArrayUsers = std::vector<TUser>;

// 0 gives 0, 2 gives 2, every other number 1: peers read an unknown rights digit as a user's.
std::uint8_t RightsFromDigit(int digit);

class TUsers {
public:
  // Appends a copy, no check for doubles; returns its index.
  int Add(const TUser& user);
  // Throws std::out_of_range("List out of bounds (N)"); the list is then unchanged.
  void Delete(int index);
  // First entry whose nick equals `nick` with ASCII letters folded; else -3 for "SYSTEM" in any
  // letter case, else -1. An entry named "System" is found at its index.
  int IndexOf(std::string_view nick) const;
  int Count() const { return static_cast<int>(Items.size()); }
  void Clear() { Items.clear(); }
  // The entry in place. Throws std::out_of_range("List index out of bounds (N)").
  TUser& Item(int index);
  const TUser& Item(int index) const;

  TArrayUsers Items;
};

}  // namespace KlientU
