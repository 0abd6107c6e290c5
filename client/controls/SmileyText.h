#pragma once
// The text rules of the smiley view, apart from any widget: which smiley codes of a row become
// pictures, and how a line is wrapped into rows. Text widths come from a function, so a table of
// cases can use made-up widths and the view uses its font's metrics.
#include <cstdint>
#include <functional>
#include <vector>

#include <QString>

namespace Controls {

// One picture found in a display row.
struct TSmajlPos {
  std::int32_t ImageIndex = 0;  // 0-based picture index: the code's number minus 1
  std::int32_t X = 0;           // pixel of the code's first character: width of the text before it, plus 2
  friend bool operator==(const TSmajlPos&, const TSmajlPos&) = default;
};
static_assert(sizeof(TSmajlPos) == 8);

using TPoleSmajlLine = std::vector<TSmajlPos>;
using TPoleTextu = std::vector<QString>;

// Width in pixels of the first `length` characters of `text`.
using TTextWidth = std::function<int(const QString& text, int length)>;

// Where a row's text starts inside the view, and so what a picture's X adds to the text width.
inline constexpr int RowIndent = 2;

// "*n*": the code of picture number n (1-based).
QString SmileyCode(int number);

// The pictures of one row for a list of `pictureCount` pictures: only the first occurrence of each
// code counts, and the result is ordered by picture number, not by position. Codes of numbers
// without a picture (0, above the count, leading zeros) are never looked for and stay text.
TPoleSmajlLine FindSmileys(const QString& row, int pictureCount, const TTextWidth& width);

// The rows of one line for the available width. A row breaks at the last space that leaves it
// strictly narrower than `available`; that space is on neither row. A first word too long for a
// row is cut at the last position at which the row is still narrower, and the cut character starts
// the next row; a row holds at least one character, so a character wider than the view still
// moves on (a space after it is a break like any other). With `available` 0 or less the line is
// not wrapped.
TPoleTextu WrapLine(const QString& text, int available, const TTextWidth& width);

}  // namespace Controls
