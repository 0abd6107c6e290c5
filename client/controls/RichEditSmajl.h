#pragma once
// The message area: a read-only view of coloured lines, each in its own font, word-wrapped to the
// view's width, with every smiley code of a line drawn as its picture.
//
// The owner adds and clears lines through `Lines`; every change scrolls to the end and repaints at
// once. The view scrolls by whole logical lines, only through its own scroll bar; it handles no
// keyboard or mouse input of its own. Nothing is cached between paints: a paint wraps and measures
// only the lines from `TopLine()` down to the first one that ends below the bottom edge, so its
// cost does not grow with the number of stored lines. User-interface thread only.
#include <QFontMetrics>
#include <QWidget>

#include "ImageList.h"
#include "SmileyText.h"
#include "StringListRES.h"

class QPainter;
class QScrollBar;

namespace Controls {

class TRichEditSmajl : public QWidget {
  Q_OBJECT

public:
  explicit TRichEditSmajl(QWidget* owner = nullptr);
  ~TRichEditSmajl() override;

  // The pictures that codes name; not owned, may stay null (then every code stays text). Set it
  // before the first line is drawn.
  const TImageList* Images = nullptr;
  // The lines; each Add and Clear calls UpdateScrollBar.
  TStringListRES Lines;

  // Index in Lines of the first logical line drawn.
  int TopLine() const { return FirstLine; }
  // Rows beyond one per line that wrapping produced during the last paint.
  int ExtraRows() const { return WrappedRows; }
  QScrollBar* ScrollBar() const { return Bar; }
  // Width that rows wrap to: the view's width less its scroll bar's, shown or not.
  int AvailableWidth() const;

  // The pictures of `row` drawn in the font whose metrics are given.
  TPoleSmajlLine FindSmileys(const QString& row, const QFontMetrics& metrics) const;
  TPoleTextu WrapLine(const QString& text, const QFontMetrics& metrics) const;
  // Sets the scroll range so that its end shows the newest line whole, follows the end, repaints.
  void UpdateScrollBar();

protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

private:
  void ScrollBarScroll(int position);
  void PaintLines(QPainter& painter);
  void DrawRow(QPainter& painter, int y, int x, const QString& row);
  // The first line from which the lines to the end fit the view's height; the last line alone
  // when even it does not fit.
  int LastTopLine() const;

  QScrollBar* Bar = nullptr;
  int FirstLine = 0;
  bool FollowEnd = true;  // nothing clears it: every change of Lines scrolls to the end
  int WrappedRows = 0;
};

}  // namespace Controls
