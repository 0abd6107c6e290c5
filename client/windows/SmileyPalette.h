#pragma once
// The smiley palette on the tab "Smajlíci": one picture per smiley, in rows; a click puts the
// picture's code "*n*" into the input line at the caret. The rows scroll with the tab's scroll bar.
#include <functional>
#include <vector>

#include <QLabel>
#include <QObject>
#include <QPoint>

class QScrollBar;

namespace Controls {
class TImageList;
}

namespace Windows {

inline constexpr int PictureSize = 16;

// Where the pictures stand when the palette is built for a tab of `width` pixels beside the scroll
// bar and `height` high: as many columns as fit at 16 pixels each, the room between them shared as
// gaps, rows filled left to right.
struct TPaletteLayout {
  int PerRow = 1;
  int Gap = 0;
  std::vector<QPoint> Places;  // of picture 1, 2, ...
  int ScrollMaximum = 0;
};
TPaletteLayout LayoutPalette(int width, int height, int pictures, int designMaximum);
// The scroll range once the tab is `height` high: at most 0 when every row fits.
int PaletteScrollMaximum(int pictures, int perRow, int height);
// The top of picture `number` (1-based) with the rows scrolled to `position`.
int PictureTop(int number, int perRow, int position);

class TSmileyPalette : public QObject {
public:
  // The pictures are not owned. `insert` puts a code into the input line.
  TSmileyPalette(QWidget* tab, QScrollBar* bar, const Controls::TImageList& pictures,
                 std::function<void(const QString& code)> insert);

  // Creates the pictures for the tab's present size; run once, after the window is shown.
  void BuildSmileyPalette();
  int SmileysPerRow() const { return PerRow; }
  // A click on picture `number`.
  void SmileyClick(int number);
  void ScrollBar1Scroll(int position);
  void TabSheet2Resize();

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  QWidget* Tab;
  QScrollBar* Bar;
  const Controls::TImageList& Pictures;
  std::function<void(const QString&)> Insert;
  std::vector<QLabel*> Smileys;
  int PerRow = 1;
};

}  // namespace Windows
