/*
 * Completes the word before the caret to a nick. CompleteNick clamps the caret and walks back to
 * the previous space to find the prefix. It then takes the first nick that StartsWithAscii accepts
 * and builds the replaced text and the new caret.
 */
#include "NickCompletion.h"

#include <algorithm>

namespace Controls {

namespace {

QChar AsciiUpper(QChar c)
{
  return c >= QLatin1Char('a') && c <= QLatin1Char('z') ? QChar(c.unicode() - ('a' - 'A')) : c;
}

bool StartsWithAscii(const QString& entry, QStringView prefix)
{
  if (entry.size() < prefix.size()) {
    return false;
  }
  return std::equal(prefix.begin(), prefix.end(), entry.begin(),
                    [](QChar a, QChar b) { return AsciiUpper(a) == AsciiUpper(b); });
}

}  // namespace

std::optional<TNickCompletion> CompleteNick(const QString& text, int caret, const QStringList& nicks)
{
  // An out-of-range caret such as -1 becomes 0, and so gives an empty prefix and no completion.
  caret = std::clamp(caret, 0, static_cast<int>(text.size()));
  int start = caret;
  // Only a space ends a word; a tab or other whitespace stays part of the prefix.
  while (start > 0 && text[start - 1] != QLatin1Char(' ')) {
    --start;
  }
  const QStringView prefix = QStringView(text).mid(start, caret - start);
  if (prefix.isEmpty()) {
    return std::nullopt;
  }
  const auto match =
      std::find_if(nicks.begin(), nicks.end(), [&](const QString& nick) { return StartsWithAscii(nick, prefix); });
  if (match == nicks.end()) {
    return std::nullopt;
  }
  TNickCompletion result;
  result.Start = start;
  result.Length = caret - start;
  // "ja" with caret 2 and nicks {"Jana"} gives Insert "Jana: ", Text "Jana: ", Caret 6; "hi ja"
  // with caret 5 gives Start 3, Insert "Jana", Caret 7.
  result.Insert = start == 0 ? *match + QStringLiteral(": ") : *match;
  result.Text = QString(text).replace(start, result.Length, result.Insert);
  result.Caret = start + static_cast<int>(result.Insert.size());
  return result;
}

}  // namespace Controls
