// The smiley view on the offscreen platform: scrolling state, the newest line in sight, shared
// fonts, and the pixels of a picture drawn where its code was.
#include <QImage>
#include <QPainter>
#include <QScrollBar>

#include <gtest/gtest.h>

#include "ImageList.h"
#include "OffscreenApp.h"
#include "RichEditSmajl.h"

namespace {

using Controls::TLineFont;
using Controls::TRichEditSmajl;

TLineFont Font(QColor color, int points = 9, bool bold = false)
{
  QFont font(QStringLiteral("DejaVu Sans"), points);
  font.setBold(bold);
  return {font, color};
}

class RichEditSmajlTest : public testing::Test {
protected:
  RichEditSmajlTest()
  {
    View = std::make_unique<TRichEditSmajl>();
    View->Images = &Pictures;
    View->resize(300, 200);
    View->show();
  }

  QImage Shot() { return View->grab().toImage().convertToFormat(QImage::Format_RGB32); }

  // Whether any pixel of the shot, within `area`, has exactly this colour.
  static bool Shows(const QImage& shot, QColor color, QRect area)
  {
    for (int y = area.top(); y <= area.bottom(); ++y) {
      for (int x = area.left(); x <= area.right(); ++x) {
        if (shot.pixelColor(x, y) == color) {
          return true;
        }
      }
    }
    return false;
  }

  QRect TextArea() const { return {0, 0, View->AvailableWidth(), View->height()}; }

  QApplication& App = OffscreenApp();  // first: pictures and widgets need it
  Controls::TImageList Pictures = Controls::LoadSmileyImages();
  std::unique_ptr<TRichEditSmajl> View;
};

TEST_F(RichEditSmajlTest, TheSmileyListHoldsEveryPicture)
{
  ASSERT_EQ(Pictures.Count(), Controls::SmileyCount);
  for (int i = 0; i < Pictures.Count(); ++i) {
    EXPECT_EQ(Pictures.Picture(i).size(), QSize(16, 16)) << i;
    EXPECT_TRUE(Pictures.Picture(i).hasAlphaChannel()) << i;
  }
}

TEST_F(RichEditSmajlTest, EmptyViewIsWhiteWithoutScrollBar)
{
  const QImage shot = Shot();
  for (int y = 0; y < shot.height(); ++y) {
    for (int x = 0; x < shot.width(); ++x) {
      ASSERT_EQ(shot.pixel(x, y), qRgb(255, 255, 255)) << x << "," << y;
    }
  }
  EXPECT_FALSE(View->ScrollBar()->isVisible());
  EXPECT_EQ(View->TopLine(), 0);
}

TEST_F(RichEditSmajlTest, FollowsTheEndAndComesBackAfterTheUserScrolled)
{
  for (int i = 0; i < 100; ++i) {
    View->Lines.Add(QStringLiteral("line %1").arg(i), Font(Qt::black));
  }
  EXPECT_TRUE(View->ScrollBar()->isVisible());
  EXPECT_GT(View->TopLine(), 80);
  EXPECT_EQ(View->TopLine(), View->ScrollBar()->maximum());
  EXPECT_EQ(View->ScrollBar()->value(), View->ScrollBar()->maximum());

  View->ScrollBar()->setValue(0);
  EXPECT_EQ(View->TopLine(), 0);
  View->ScrollBar()->setValue(7);
  EXPECT_EQ(View->TopLine(), 7);

  View->Lines.Add(QStringLiteral("newest"), Font(Qt::red));
  EXPECT_EQ(View->TopLine(), View->ScrollBar()->maximum());
  EXPECT_TRUE(Shows(Shot(), Qt::red, TextArea()));
}

TEST_F(RichEditSmajlTest, ClearEmptiesAndHidesTheScrollBar)
{
  for (int i = 0; i < 50; ++i) {
    View->Lines.Add(QStringLiteral("line %1").arg(i), Font(Qt::blue));
  }
  ASSERT_TRUE(View->ScrollBar()->isVisible());
  View->Lines.Clear();
  EXPECT_EQ(View->Lines.Count(), 0);
  EXPECT_EQ(View->TopLine(), 0);
  EXPECT_FALSE(View->ScrollBar()->isVisible());
  EXPECT_FALSE(Shows(Shot(), Qt::blue, View->rect()));
}

// The newest line is in sight whatever the fonts: large ones, and lines that wrap many times.
TEST_F(RichEditSmajlTest, NewestLineIsInSightWithLargeFontsAndLongLines)
{
  struct TCase {
    int Points;
    QString Text;
  } cases[] = {
      {22, QStringLiteral("big")},
      {9, QStringLiteral("many words that wrap ").repeated(12)},
  };
  for (const auto& c : cases) {
    View->Lines.Clear();
    for (int i = 0; i < 60; ++i) {
      View->Lines.Add(c.Text, Font(Qt::black, c.Points));
    }
    View->Lines.Add(c.Text, Font(Qt::red, c.Points));
    const QImage shot = Shot();
    EXPECT_TRUE(Shows(shot, Qt::red, TextArea())) << c.Points;
    // The view starts as late as it can: one line earlier would push the newest one off the bottom.
    EXPECT_EQ(View->TopLine(), View->ScrollBar()->maximum());
    EXPECT_LT(View->TopLine(), View->Lines.Count());
  }
}

TEST_F(RichEditSmajlTest, TinyViewsNeitherHangNorDivideByZero)
{
  struct TCase {
    QSize Size;
    int TopLine;
  } cases[] = {
      // No wider than the scroll bar: lines are not wrapped, so both fit one row each.
      {{5, 200}, 0},
      {{0, 200}, 0},
      // Lower than one row: the newest line alone.
      {{300, 3}, 1},
      {{0, 0}, 1},
      {{1, 1}, 1},
  };
  for (const auto& c : cases) {
    View->Lines.Clear();
    View->resize(c.Size);
    View->Lines.Add(QStringLiteral("a line long enough to wrap in any narrow view *1*"), Font(Qt::black));
    View->Lines.Add(QStringLiteral("another"), Font(Qt::black));
    EXPECT_EQ(View->TopLine(), c.TopLine) << c.Size.width() << "x" << c.Size.height();
    View->grab();
  }
}

TEST_F(RichEditSmajlTest, HiddenViewStillStoresLines)
{
  View->hide();
  View->Lines.Add(QStringLiteral("while hidden"), Font(Qt::black));
  EXPECT_EQ(View->Lines.Count(), 1);
  EXPECT_EQ(View->Lines[0].Text, QStringLiteral("while hidden"));
  View->show();
  EXPECT_TRUE(Shows(Shot(), Qt::black, TextArea()));
}

TEST_F(RichEditSmajlTest, LinesShareEqualFonts)
{
  for (int i = 0; i < 1000; ++i) {
    View->Lines.Add(QStringLiteral("x"), Font(Qt::darkGreen, 10, true));  // a new font object each time
  }
  View->Lines.Add(QStringLiteral("y"), Font(Qt::darkBlue, 10, true));
  EXPECT_EQ(View->Lines[0].Font.get(), View->Lines[999].Font.get());
  EXPECT_NE(View->Lines[0].Font.get(), View->Lines[1000].Font.get());
  EXPECT_EQ(*View->Lines[0].Font, Font(Qt::darkGreen, 10, true));
  EXPECT_EQ(View->Lines[1000].Font->Color, QColor(Qt::darkBlue));
}

// The picture's own pixels, over white, as the view should show them at (x, y).
QImage PictureOverWhite(const QPixmap& picture)
{
  QImage expected(picture.size(), QImage::Format_RGB32);
  expected.fill(Qt::white);
  QPainter painter(&expected);
  painter.drawPixmap(0, 0, picture);
  return expected;
}

TEST_F(RichEditSmajlTest, CodeIsDrawnAsItsPicture)
{
  const TLineFont font = Font(Qt::darkRed, 12);
  // Spaces after the code, so nothing but white lies under the picture's transparent pixels.
  const QString row = QStringLiteral("ahoj *5*          *88* konec");
  View->Lines.Add(row, font);
  const QImage shot = Shot();

  const QFontMetrics metrics(font.Font);
  const auto found = View->FindSmileys(row, metrics);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].ImageIndex, 4);
  EXPECT_EQ(found[0].X, metrics.horizontalAdvance(QStringLiteral("ahoj ")) + 2);
  const QImage expected = PictureOverWhite(Pictures.Picture(4));
  EXPECT_EQ(shot.copy(found[0].X, 0, 16, 16), expected);

  // The text before the code is there in its colour; the code of a number past the list stays text.
  const int before = metrics.horizontalAdvance(QStringLiteral("ahoj "));
  EXPECT_TRUE(Shows(shot, QColor(Qt::darkRed), {2, 0, before, metrics.height()}));
  const int unknown = metrics.horizontalAdvance(row.left(row.indexOf(QStringLiteral("*88*")))) + 2;
  EXPECT_TRUE(Shows(shot, QColor(Qt::darkRed),
                    {unknown, 0, metrics.horizontalAdvance(QStringLiteral("*88*")), metrics.height()}));
}

TEST_F(RichEditSmajlTest, TouchingCodesShowBothPictures)
{
  const TLineFont font = Font(Qt::black, 9);
  View->Lines.Add(QStringLiteral("*1**2*                "), font);
  const QImage shot = Shot();
  const QFontMetrics metrics(font.Font);
  const int second = metrics.horizontalAdvance(QStringLiteral("*1*")) + 2;
  // Picture 2 is drawn after picture 1 and lies over its right part.
  EXPECT_EQ(shot.copy(second, 0, 16, 16), PictureOverWhite(Pictures.Picture(1)));
  // Picture 1 up to where picture 2 begins; where the code of 1 is wider than its picture, the
  // code's characters are blanked white.
  const QImage first = PictureOverWhite(Pictures.Picture(0));
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < second - 2; ++x) {
      EXPECT_EQ(shot.pixel(2 + x, y), x < 16 ? first.pixel(x, y) : qRgb(255, 255, 255)) << x << "," << y;
    }
  }
}

// A picture for a person to look at: several coloured lines in their own fonts, with smileys.
TEST_F(RichEditSmajlTest, SavesAPictureOfAView)
{
  View->resize(420, 260);
  View->Lines.Add(QStringLiteral("[12:00:01] Petr: ahoj všichni *1*"), Font(Qt::darkBlue));
  View->Lines.Add(QStringLiteral("[12:00:05] Marie: nazdar *2**10* jak se máte?"),
                  Font(QColor(0x80, 0, 0x80), 10, true));
  View->Lines.Add(QStringLiteral("[12:00:09] Šárka: výborně *13* a co ty? Tenhle řádek je dost dlouhý na to, "
                                 "aby se zalomil *74* do dalších řádků *82*"),
                  Font(Qt::darkGreen, 9));
  QFont italic(QStringLiteral("DejaVu Serif"), 11);
  italic.setItalic(true);
  View->Lines.Add(QStringLiteral("*** SYSTEM: Petr si změnil přezdívku *27*"), {italic, Qt::red});
  View->Lines.Add(QStringLiteral("[12:01:00] Petr: *0* *88* *01* zůstanou textem, *1* *1* jen první"), Font(Qt::black));
  View->Lines.Add(QStringLiteral("[12:01:30] Marie: *85**86**87* na zdraví"), Font(Qt::darkCyan, 14));
  const QString path = QStringLiteral(CHAT_PICTURE_DIR "/smiley-view.png");
  ASSERT_TRUE(View->grab().save(path)) << path.toStdString();
}

}  // namespace
