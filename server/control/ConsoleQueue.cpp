/*
 * Keeps pending console lines as text and kind-digit entry pairs in a deque, with a count per
 * case-folded entry so that Push can reject a text equal to any queued entry without scanning the
 * queue.
 */
#include "ConsoleQueue.h"

#include "TextCase.h"

namespace ServerControl {

char KindDigit(int kind)
{
  return kind >= 1 && kind <= 4 ? static_cast<char>('0' + kind) : '0';
}

void TConsoleQueue::Count(const std::string& entry, int delta)
{
  const std::string folded = Protocol::AnsiUpper(entry);
  // A count that falls to zero is erased, so a later push of that text is accepted again.
  if ((Folded[folded] += delta) <= 0)
    Folded.erase(folded);
}

bool TConsoleQueue::Push(const std::string& text, int kind)
{
  if (Folded.contains(Protocol::AnsiUpper(text)))
    return false;
  Entries.push_back(text);
  // Kind digits are counted too, so a text "2" is dropped while a kind-2 line is waiting.
  Entries.emplace_back(1, KindDigit(kind));
  Count(Entries[Entries.size() - 2], 1);
  Count(Entries.back(), 1);
  return true;
}

bool TConsoleQueue::Take(std::uint8_t& kind, std::string& text)
{
  if (Entries.size() < 2)
    return false;
  Count(Entries[0], -1);
  Count(Entries[1], -1);
  text = std::move(Entries[0]);
  const char digit = Entries[1].empty() ? '0' : Entries[1][0];
  kind = digit >= '1' && digit <= '4' ? static_cast<std::uint8_t>(digit - '0') : 0;
  Entries.pop_front();
  Entries.pop_front();
  return true;
}

}  // namespace ServerControl
