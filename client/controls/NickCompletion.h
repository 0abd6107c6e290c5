#pragma once
// Completing the word before the caret to a nick, apart from the edit widget.
#include <optional>

#include <QString>
#include <QStringList>

namespace Controls {

struct TNickCompletion {
  int Start = 0;   // index of the first replaced character (the prefix)
  int Length = 0;  // how many characters are replaced
  QString Insert;  // the nick as the list holds it, plus ": " when it begins the text
  QString Text;    // the whole text after completion
  int Caret = 0;   // the caret after completion: right after the inserted text
  friend bool operator==(const TNickCompletion&, const TNickCompletion&) = default;
};

// Completes the characters between the last space before `caret` and the caret to the first entry
// of `nicks` that begins with them. Letters compare without regard to case for ASCII a-z only;
// every other character must match exactly. Nothing when the prefix is empty or no entry matches.
std::optional<TNickCompletion> CompleteNick(const QString& text, int caret, const QStringList& nicks);

}  // namespace Controls
