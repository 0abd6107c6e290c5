#pragma once
// The console lines that wait for the console window, oldest first. Each line is two entries, its
// text and its kind digit, and a text equal to any queued entry (ignoring letter case, accented
// letters included) is dropped rather than queued again. Not thread-safe: TToolsServer guards it.
#include <cstdint>
#include <deque>
#include <string>
#include <unordered_map>

namespace ServerControl {

class TConsoleQueue {
public:
  // Kinds outside 1 to 4 are queued as 0. Returns false when the text was dropped as a duplicate.
  bool Push(const std::string& text, int kind);
  // Hands out the oldest line; false (outputs untouched) when the queue is empty.
  bool Take(std::uint8_t& kind, std::string& text);
  bool Empty() const { return Entries.empty(); }
  std::size_t Lines() const { return Entries.size() / 2; }

private:
  void Count(const std::string& entry, int delta);

  std::deque<std::string> Entries;
  // Folded entry -> how many queued entries fold to it; keeps the duplicate check off O(queue).
  std::unordered_map<std::string, int> Folded;
};

// The digit a kind is queued as: "1" to "4" for those kinds, "0" for any other.
char KindDigit(int kind);

}  // namespace ServerControl
