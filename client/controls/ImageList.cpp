#include "ImageList.h"

#include <stdexcept>

#include <QPainter>
#include <QString>

namespace Controls {

void TImageList::Draw(QPainter& painter, int x, int y, int index) const
{
  painter.drawPixmap(x, y, Picture(index));
}

TImageList LoadSmileyImages()
{
  std::vector<QPixmap> pictures;
  pictures.reserve(SmileyCount);
  for (int number = 1; number <= SmileyCount; ++number) {
    const auto path = QStringLiteral(":/smileys/smiley%1.png").arg(number, 2, 10, QLatin1Char('0'));
    QPixmap picture(path);
    if (picture.isNull()) {
      // The pictures are compiled in; a missing one means a broken build, not a user's problem.
      throw std::runtime_error("smiley picture missing: " + path.toStdString());
    }
    pictures.push_back(std::move(picture));
  }
  return TImageList(std::move(pictures));
}

}  // namespace Controls
