// Which smiley codes become pictures, and how lines wrap, with made-up text widths.
#include <random>

#include <gtest/gtest.h>

#include "QtPrint.h"
#include "SmileyText.h"

namespace Controls {

void PrintTo(const TSmajlPos& p, std::ostream* os)
{
  *os << "{" << p.ImageIndex << ", " << p.X << "}";
}

}  // namespace Controls

namespace {

using Controls::FindSmileys;
using Controls::TPoleSmajlLine;
using Controls::WrapLine;

// Every character 10 px wide, except 'W' (30) and 'i' (5).
int TestWidth(const QString& text, int length)
{
  int width = 0;
  for (int i = 0; i < length; ++i) {
    width += text[i] == QLatin1Char('W') ? 30 : text[i] == QLatin1Char('i') ? 5 : 10;
  }
  return width;
}

struct TFindCase {
  const char* Row;
  int Pictures;
  TPoleSmajlLine Expected;
};

void PrintTo(const TFindCase& c, std::ostream* os)
{
  *os << '"' << c.Row << "\" of " << c.Pictures;
}

class FindSmileysTest : public testing::TestWithParam<TFindCase> {};

TEST_P(FindSmileysTest, FindsFirstOccurrencesInPictureOrder)
{
  const auto& c = GetParam();
  EXPECT_EQ(FindSmileys(QString::fromUtf8(c.Row), c.Pictures, TestWidth), c.Expected) << c.Row;
}

INSTANTIATE_TEST_SUITE_P(Rows, FindSmileysTest,
                         testing::Values(TFindCase{"", 87, {}}, TFindCase{"no codes here", 87, {}},
                                         TFindCase{"*1*", 87, {{0, 2}}}, TFindCase{"ab*1*", 87, {{0, 22}}},
                                         // X is the width of what stands before the code, in the row's own widths.
                                         TFindCase{"iW *3*", 87, {{2, 47}}},
                                         // Only the first occurrence of a code becomes its picture.
                                         TFindCase{"*1* and *1*", 87, {{0, 2}}},
                                         // Ordered by picture number, not by position.
                                         TFindCase{"*2* *1*", 87, {{0, 42}, {1, 2}}},
                                         // Touching codes both show; so do codes sharing an asterisk.
                                         TFindCase{"*1**2*", 87, {{0, 2}, {1, 32}}},
                                         TFindCase{"*1*2*", 87, {{0, 2}, {1, 22}}}, TFindCase{"**1**", 87, {{0, 12}}},
                                         // Numbers without a picture stay text: 0, past the list, leading zeros.
                                         TFindCase{"*0*", 87, {}}, TFindCase{"*88*", 87, {}}, TFindCase{"*01*", 87, {}},
                                         TFindCase{"*87*", 87, {{86, 2}}}, TFindCase{"*87*", 86, {}},
                                         TFindCase{"*1*", 0, {}},
                                         // "*12*" holds the code of 12 only, not that of 1 or 2.
                                         TFindCase{"*12*", 87, {{11, 2}}}, TFindCase{"* 1*", 87, {}},
                                         TFindCase{"*1 *", 87, {}}, TFindCase{"*99999999999999999999*", 87, {}},
                                         TFindCase{"*1*", -1, {}}));

// The same rule as a plain search for each code in turn.
TPoleSmajlLine FindByEachCode(const QString& row, int pictureCount)
{
  TPoleSmajlLine found;
  for (int k = 0; k < pictureCount; ++k) {
    const auto position = row.indexOf(Controls::SmileyCode(k + 1));
    if (position >= 0) {
      found.push_back({k, TestWidth(row, static_cast<int>(position)) + 2});
    }
  }
  return found;
}

TEST(FindSmileysTest, AgreesWithASearchForEachCode)
{
  std::mt19937 random(6);
  const QString alphabet = QStringLiteral("**0123456789 a");
  std::uniform_int_distribution<int> pick(0, static_cast<int>(alphabet.size()) - 1);
  std::uniform_int_distribution<int> length(0, 40);
  for (int round = 0; round < 3000; ++round) {
    QString row;
    for (int n = length(random); n > 0; --n) {
      row += alphabet[pick(random)];
    }
    for (int pictures : {0, 9, 87}) {
      ASSERT_EQ(FindSmileys(row, pictures, TestWidth), FindByEachCode(row, pictures))
          << row.toStdString() << " of " << pictures;
    }
  }
}

struct TWrapCase {
  const char* Text;
  int Available;
  std::vector<const char*> Rows;
};

void PrintTo(const TWrapCase& c, std::ostream* os)
{
  *os << '"' << c.Text << "\" in " << c.Available;
}

class WrapLineTest : public testing::TestWithParam<TWrapCase> {};

TEST_P(WrapLineTest, BreaksAsExpected)
{
  const auto& c = GetParam();
  std::vector<QString> expected;
  for (const char* row : c.Rows) {
    expected.push_back(QString::fromUtf8(row));
  }
  EXPECT_EQ(WrapLine(QString::fromUtf8(c.Text), c.Available, TestWidth), expected)
      << "\"" << c.Text << "\" in " << c.Available;
}

INSTANTIATE_TEST_SUITE_P(
    Lines, WrapLineTest,
    testing::Values(TWrapCase{"", 50, {""}},
                    // A line exactly as wide as the available width stays one row.
                    TWrapCase{"abcd", 40, {"abcd"}}, TWrapCase{"ab cd", 50, {"ab cd"}},
                    // One pixel less and it wraps; a first word is cut, the cut character starts the next row.
                    TWrapCase{"abcd", 39, {"abc", "d"}},
                    // A break prefix exactly as wide as the available width is not taken...
                    TWrapCase{"ab cd", 20, {"a", "b", "cd"}},
                    // ...one pixel more and the row breaks at the space, which is on neither row.
                    TWrapCase{"ab cd", 21, {"ab", "cd"}},
                    // The last space that keeps the row narrower wins.
                    TWrapCase{"aa bb cc dd", 60, {"aa bb", "cc dd"}},
                    TWrapCase{"aa bb cc dd ee ff", 81, {"aa bb cc", "dd ee ff"}},
                    // A first word too long for a row is cut where the row still fits.
                    TWrapCase{"abcdefghjk lm", 45, {"abcd", "efgh", "jk", "lm"}},
                    // A later long word first goes to a row of its own, then is cut there.
                    TWrapCase{"ab cdefghij", 45, {"ab", "cdef", "ghij"}},
                    // Many spaces: only the one at each break is dropped.
                    TWrapCase{"aaaa    bbbb", 50, {"aaaa", "  ", "bbbb"}}, TWrapCase{" abc", 25, {"", "ab", "c"}},
                    // A character wider than the view still moves on, one per row.
                    TWrapCase{"abc", 5, {"a", "b", "c"}}, TWrapCase{"WWW", 25, {"W", "W", "W"}},
                    TWrapCase{"W W", 25, {"W", "W"}},
                    // No width at all: no wrapping.
                    TWrapCase{"abc def", 0, {"abc def"}}, TWrapCase{"abc def", -17, {"abc def"}}));

// The rows as a plain scan from the right finds them, trying every candidate in turn.
std::vector<QString> WrapByScan(QString rest, int available)
{
  std::vector<QString> rows;
  while (rest.size() > 1 && TestWidth(rest, static_cast<int>(rest.size())) > available) {
    const auto firstSpace = rest.indexOf(QLatin1Char(' '));
    qsizetype row = 1;
    qsizetype skip = rest[1] == QLatin1Char(' ') ? 1 : 0;
    for (auto i = rest.size() - 1; i >= 0; --i) {
      const bool space = rest[i] == QLatin1Char(' ');
      if ((space || firstSpace < 0 || i < firstSpace) && TestWidth(rest, static_cast<int>(i)) < available) {
        if (space || i > 0) {
          row = i;
          skip = space ? 1 : 0;
        }
        break;
      }
    }
    rows.push_back(rest.left(row));
    rest.remove(0, row + skip);
  }
  rows.push_back(rest);
  return rows;
}

// Rows put back together, with a single space wherever a break dropped one, give the line again;
// every row but a one-character one is narrower than the view.
TEST(WrapLineTest, LosesNothingButTheSpacesAtBreaks)
{
  std::mt19937 random(9);
  std::uniform_int_distribution<int> wordLength(1, 14);
  std::uniform_int_distribution<int> words(1, 30);
  std::uniform_int_distribution<int> available(15, 200);
  std::uniform_int_distribution<int> letter(0, 3);
  const char letters[] = {'a', 'i', 'W', 'm'};
  for (int round = 0; round < 500; ++round) {
    QString text;
    for (int w = words(random); w > 0; --w) {
      if (!text.isEmpty()) {
        text += QLatin1Char(' ');
      }
      for (int n = wordLength(random); n > 0; --n) {
        text += QLatin1Char(letters[letter(random)]);
      }
    }
    if (round % 3 == 0) {
      text.insert(letter(random) * 2, QStringLiteral("   "));  // runs of spaces, at the start too
    }
    const int width = available(random);
    const auto rows = WrapLine(text, width, TestWidth);
    ASSERT_EQ(rows, WrapByScan(text, width)) << text.toStdString() << " in " << width;
    qsizetype position = 0;
    for (std::size_t r = 0; r < rows.size(); ++r) {
      const auto& row = rows[r];
      if (r + 1 < rows.size()) {
        EXPECT_TRUE(row.size() == 1 || TestWidth(row, static_cast<int>(row.size())) < width) << row.toStdString();
      }
      // A break at a space leaves that space out; a cut inside a word leaves nothing out.
      if (r > 0 && text[position] == QLatin1Char(' ')) {
        ++position;
      }
      ASSERT_TRUE(QStringView(text).mid(position).startsWith(row))
          << "row " << r << " \"" << row.toStdString() << "\" of \"" << text.toStdString() << "\"";
      position += row.size();
    }
    EXPECT_EQ(position, text.size()) << text.toStdString();
  }
}

}  // namespace
