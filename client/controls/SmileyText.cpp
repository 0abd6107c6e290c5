#include "SmileyText.h"

#include <algorithm>
#include <map>

namespace Controls {

QString SmileyCode(int number)
{
  return QLatin1Char('*') + QString::number(number) + QLatin1Char('*');
}

// Looking for each of the 87 codes in turn would scan a row 87 times. A code can only start at an
// asterisk, and there only the code of the whole run of digits that follows can match, so one pass
// over the asterisks finds the first occurrence of every code that the row holds.
TPoleSmajlLine FindSmileys(const QString& row, int pictureCount, const TTextWidth& width)
{
  constexpr int MaxDigits = 9;     // more digits name no picture and would overflow
  std::map<int, qsizetype> first;  // picture number -> position of its first code
  for (auto star = row.indexOf(QLatin1Char('*')); star >= 0; star = row.indexOf(QLatin1Char('*'), star + 1)) {
    auto end = star + 1;
    int number = 0;
    while (end < row.size() && end - star <= MaxDigits && row[end] >= QLatin1Char('0') &&
           row[end] <= QLatin1Char('9')) {
      number = number * 10 + (row[end].unicode() - '0');
      ++end;
    }
    const bool code = end > star + 1 && end < row.size() && row[end] == QLatin1Char('*') &&
                      row[star + 1] != QLatin1Char('0') && number <= pictureCount;
    if (code) {
      first.try_emplace(number, star);
    }
  }
  TPoleSmajlLine found;
  for (const auto& [number, position] : first) {
    found.push_back({number - 1, width(row, static_cast<int>(position)) + RowIndent});
  }
  return found;
}

namespace {

struct TBreak {
  qsizetype RowLength;  // characters that go on the row
  qsizetype Skip;       // characters after the row that go on no row (the space at a break)
};

// The break of a line that is wider than `available`: the last space, or inside the first word the
// last position, whose prefix is strictly narrower than the available width. A prefix is never
// narrower than a shorter one, so "narrower" holds for the candidates up to some point and for none
// after it, and a binary search finds the same break as a scan from the right with a handful of
// measurements instead of one per candidate; that matters because measuring means shaping text.
TBreak FindBreak(const QString& text, int available, const TTextWidth& width)
{
  const auto firstSpace = text.indexOf(QLatin1Char(' '));
  const auto firstWordEnd = firstSpace < 0 ? text.size() : firstSpace;
  // Candidates in ascending order: positions 1 .. firstWordEnd - 1 inside the first word (the row
  // keeps at least one character there), then every space.
  std::vector<qsizetype> candidates;
  for (qsizetype i = 1; i < firstWordEnd; ++i) {
    candidates.push_back(i);
  }
  for (auto i = firstSpace; i >= 0; i = text.indexOf(QLatin1Char(' '), i + 1)) {
    candidates.push_back(i);
  }
  const auto fits = [&](qsizetype i) { return width(text, static_cast<int>(i)) < available; };
  const auto firstTooWide = std::partition_point(candidates.begin(), candidates.end(), fits);
  if (firstTooWide == candidates.begin()) {
    // Not even one character fits: it goes on a row of its own, and a space after it is a break.
    return {1, text.size() > 1 && text[1] == QLatin1Char(' ') ? 1 : 0};
  }
  const auto cut = *(firstTooWide - 1);
  return {cut, text[cut] == QLatin1Char(' ') ? 1 : 0};
}

}  // namespace

TPoleTextu WrapLine(const QString& text, int available, const TTextWidth& width)
{
  TPoleTextu rows;
  if (available <= 0) {
    rows.push_back(text);
    return rows;
  }
  QString rest = text;
  // A single character that is wider than the view is a row of its own, clipped at the edge.
  while (rest.size() > 1 && width(rest, static_cast<int>(rest.size())) > available) {
    const auto cut = FindBreak(rest, available, width);
    rows.push_back(rest.left(cut.RowLength));
    rest.remove(0, cut.RowLength + cut.Skip);
  }
  rows.push_back(rest);
  return rows;
}

}  // namespace Controls
