#pragma once
// The input line's commands: a line that starts with "/" is a command; its first word names it in
// any letter case and the rest, exactly as typed, is its argument.
#include <string>
#include <string_view>
#include <vector>

namespace Windows {

struct TLocalCommand {
  std::string Word;      // upper-cased (ASCII letters)
  std::string Argument;  // everything after the first blank, as typed; may be empty
  bool operator==(const TLocalCommand&) const = default;
};

// `line` is the command without its "/".
TLocalCommand SplitLocalCommand(std::string_view line);

// The lines of a pasted text that are sent, each as a message of its own: line breaks of any
// kind split it, empty lines are left out.
std::vector<std::string> PastedLines(std::string_view text);

}  // namespace Windows
