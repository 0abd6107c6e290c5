#pragma once
// A numbered list of pictures, and the smiley pictures that every client holds in the same order.
#include <vector>

#include <QPixmap>

class QPainter;

namespace Controls {

class TImageList {
public:
  TImageList() = default;
  explicit TImageList(std::vector<QPixmap> pictures) : Pictures(std::move(pictures)) {}

  int Count() const { return static_cast<int>(Pictures.size()); }
  const QPixmap& Picture(int index) const { return Pictures.at(static_cast<std::size_t>(index)); }
  // Draws picture `index` with its top-left corner at (x, y), keeping its transparency.
  void Draw(QPainter& painter, int x, int y, int index) const;

private:
  std::vector<QPixmap> Pictures;
};

// The smiley code "*n*" names picture n of this list (1-based).
inline constexpr int SmileyCount = 87;
inline constexpr int SmileySize = 16;

// The 87 smiley pictures, built into the program. Needs a QGuiApplication.
TImageList LoadSmileyImages();

}  // namespace Controls
