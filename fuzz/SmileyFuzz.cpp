// Smiley finding and line wrapping over any text and any available width.
#include <cstdint>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

#include <QString>

#include "FuzzCheck.h"
#include "SmileyText.h"

using Fuzz::Require;

namespace {

// Every character has a width of its own, from 1 to 13 pixels: a longer prefix is never narrower,
// which is all the wrapping may assume of a font.
int Width(const QString& text, int length)
{
  int width = 0;
  for (int i = 0; i < length && i < text.size(); ++i)
    width += 1 + text[i].unicode() % 13;
  return width;
}

// Whether the rows, in order, are the text with at most one space left out between two rows (and
// at its end). Which spaces went is not known, so both readings are tried at each break.
bool RowsMakeText(const Controls::TPoleTextu& rows, const QString& text)
{
  std::set<std::pair<std::size_t, qsizetype>> tried;
  std::vector<std::pair<std::size_t, qsizetype>> open{{0, 0}};
  while (!open.empty()) {
    const auto [row, at] = open.back();
    open.pop_back();
    if (!tried.insert({row, at}).second)
      continue;
    const bool space = at < text.size() && text[at] == QLatin1Char(' ');
    if (row == rows.size()) {
      if (at == text.size() || (space && at + 1 == text.size()))
        return true;
      continue;
    }
    if (text.mid(at, rows[row].size()) == rows[row])
      open.push_back({row + 1, at + rows[row].size()});
    if (row > 0 && space && text.mid(at + 1, rows[row].size()) == rows[row])
      open.push_back({row + 1, at + 1 + rows[row].size()});
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  if (size < 2)
    return 0;
  const int available = static_cast<std::int8_t>(data[0]) * 4;
  const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data) + 2, static_cast<qsizetype>(size - 2));
  const int pictures = 1 + data[1] % 90;

  const Controls::TPoleSmajlLine found = Controls::FindSmileys(text, pictures, Width);
  int previous = -1;
  for (const auto& smiley : found) {
    Require(smiley.ImageIndex >= 0 && smiley.ImageIndex < pictures, "picture index within the list");
    Require(smiley.ImageIndex > previous, "ordered by picture, each once");
    previous = smiley.ImageIndex;
    const QString code = Controls::SmileyCode(smiley.ImageIndex + 1);
    const int at = text.indexOf(code);
    Require(at >= 0, "a found code is in the row");
    Require(smiley.X == Width(text, at) + Controls::RowIndent, "a picture sits at its first occurrence");
  }

  std::size_t present = 0;
  for (int number = 1; number <= pictures; ++number)
    present += text.contains(Controls::SmileyCode(number)) ? 1 : 0;
  Require(found.size() == present, "every code of a picture in the row is found");

  const Controls::TPoleTextu rows = Controls::WrapLine(text, available, Width);
  if (available <= 0) {
    Require(rows.size() == 1 && rows.front() == text, "no wrapping without a width");
    return 0;
  }
  // A row made by a break is narrower than the view; the last row may fill it exactly.
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const int width = Width(rows[i], static_cast<int>(rows[i].size()));
    Require(rows[i].size() <= 1 || width < available || (i + 1 == rows.size() && width <= available),
            "a row fits the view");
  }
  Require(RowsMakeText(rows, text), "rows are the text in order, less one space at some breaks");
  return 0;
}
