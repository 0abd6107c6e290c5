/*
 * Lays out one clickable picture per smiley on a tab and scrolls them by rows. BuildSmileyPalette
 * takes the places from LayoutPalette, creates the labels, tags each with its 1-based number in
 * the property "smiley" and filters their events. The scroll bar's value then moves every label to
 * its PictureTop, tab resizes reset the bar's range through PaletteScrollMaximum, and a left click
 * hands the label's code to the insert callback. PerRow, set at build, is shared by scrolling and
 * resizing.
 */
#include "SmileyPalette.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QScrollBar>

#include "ImageList.h"

namespace Windows {

TPaletteLayout LayoutPalette(int width, int height, int pictures, int designMaximum)
{
  TPaletteLayout layout;
  // A tab narrower than one picture still gets one column rather than a division by nothing.
  const int columns = std::max(width / PictureSize, 1);
  // The gap is half of each column's share of the width: at width 100 there are 6 columns and the
  // gap is ((100 − 6) / 6) / 2 = 7.
  layout.Gap = ((width - columns) / columns) / 2;
  layout.ScrollMaximum = designMaximum;
  int x = 0;
  int y = 0;
  for (int k = 0; k < pictures; ++k) {
    layout.Places.emplace_back(x, y);
    const int next = x + PictureSize + layout.Gap;
    // A picture starts a new row when the next one would cross the right edge: with width 100 and
    // gap 7 a row holds x = 0, 23, 46 and 69, since 92 + 16 > 100.
    if (width < next + PictureSize) {
      x = 0;
      y += PictureSize;
      ++layout.ScrollMaximum;
    } else {
      // Only the steps along the first row are counted into PerRow.
      if (y == 0)
        ++layout.PerRow;
      x = next;
    }
  }
  // Each wrap added one; the rows that fit in the tab's height are taken off.
  layout.ScrollMaximum = layout.ScrollMaximum - height / PictureSize + 1;
  return layout;
}

int PaletteScrollMaximum(int pictures, int perRow, int height)
{
  return pictures / perRow - height / PictureSize + 1;
}

int PictureTop(int number, int perRow, int position)
{
  // Picture 9 in rows of 4 lies in row 2; scrolled to 1, its top is (2 − 1) × 16 = 16.
  return ((number - 1) / perRow - position) * PictureSize;
}

TSmileyPalette::TSmileyPalette(QWidget* tab, QScrollBar* bar, const Controls::TImageList& pictures,
                               std::function<void(const QString&)> insert)
    : QObject(tab),
      Tab(tab),
      Bar(bar),
      Pictures(pictures),
      Insert(std::move(insert))
{
  connect(Bar, &QScrollBar::valueChanged, this, [this](int position) { ScrollBar1Scroll(position); });
}

void TSmileyPalette::BuildSmileyPalette()
{
  QCoreApplication::processEvents();
  const TPaletteLayout layout =
      LayoutPalette(Tab->width() - Bar->width(), Tab->height(), Pictures.Count(), Bar->maximum());
  PerRow = layout.PerRow;
  for (int k = 0; k < Pictures.Count(); ++k) {
    auto* picture = new QLabel(Tab);
    const int number = k + 1;
    picture->setObjectName(QStringLiteral("Smiley%1").arg(number));
    picture->setPixmap(Pictures.Picture(k));
    picture->setGeometry(QRect(layout.Places[static_cast<std::size_t>(k)], QSize(PictureSize, PictureSize)));
    picture->setToolTip(QStringLiteral("*%1*").arg(number));
    picture->setCursor(Qt::PointingHandCursor);
    picture->setProperty("smiley", number);
    picture->installEventFilter(this);
    picture->show();
    Smileys.push_back(picture);
  }
  // The scroll bar takes no maximum below its minimum: with every row in view it has nothing to do.
  Bar->setMaximum(std::max(layout.ScrollMaximum, 0));
  Bar->setVisible(layout.ScrollMaximum > 0);
  Bar->raise();
  Tab->installEventFilter(this);
}

void TSmileyPalette::SmileyClick(int number)
{
  Insert(QStringLiteral("*%1*").arg(number));
}

void TSmileyPalette::ScrollBar1Scroll(int position)
{
  for (QLabel* picture : Smileys)
    picture->move(picture->x(), PictureTop(picture->property("smiley").toInt(), PerRow, position));
}

void TSmileyPalette::TabSheet2Resize()
{
  const int maximum = PaletteScrollMaximum(static_cast<int>(Smileys.size()), PerRow, Tab->height());
  if (maximum <= 0) {
    Bar->hide();
    ScrollBar1Scroll(0);
    Bar->setValue(0);
    return;
  }
  Bar->setMaximum(maximum);
  Bar->show();
}

bool TSmileyPalette::eventFilter(QObject* watched, QEvent* event)
{
  // The tab's resizes are acted on only once pictures exist.
  if (watched == Tab && event->type() == QEvent::Resize && !Smileys.empty()) {
    TabSheet2Resize();
  } else if (event->type() == QEvent::MouseButtonPress &&
             static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && watched != Tab) {
    // Every watched object other than the tab is a picture, so its tag gives the smiley number;
    // the press is consumed.
    SmileyClick(watched->property("smiley").toInt());
    return true;
  }
  return false;
}

}  // namespace Windows
