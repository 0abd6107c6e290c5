/*
 * Paints the line store as wrapped rows with smiley pictures. The constructor hooks Lines.OnChange
 * to UpdateScrollBar. Each Add or Clear therefore recomputes the scroll range through LastTopLine,
 * jumps to the end and repaints. Moving the scroll bar sets FirstLine and repaints. Each paint
 * wraps each line from FirstLine in its own font's metrics, draws the rows, and then overlays the
 * pictures that FindSmileys places.
 */
#include "RichEditSmajl.h"

#include <algorithm>
#include <exception>

#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>
#include <QSignalBlocker>

namespace Controls {

namespace {

TTextWidth WidthIn(const QFontMetrics& metrics)
{
  return [&metrics](const QString& text, int length) { return metrics.horizontalAdvance(text, length); };
}

int RowHeight(const QFontMetrics& metrics)
{
  // Two pixels of spacing beyond the font height; LastTopLine uses the same height, so the scroll
  // range matches what a paint draws.
  return metrics.height() + 2;
}

}  // namespace

TRichEditSmajl::TRichEditSmajl(QWidget* owner) : QWidget(owner), Bar(new QScrollBar(Qt::Vertical, this))
{
  const int barWidth = Bar->sizeHint().width();
  // At construction the widget's size is not final; resizeEvent places the bar again.
  Bar->setGeometry(width() - barWidth, 0, barWidth, height());
  Bar->setRange(0, 0);
  Bar->hide();
  connect(Bar, &QScrollBar::valueChanged, this, &TRichEditSmajl::ScrollBarScroll);
  // The lambda holds `this`, which is why the destructor clears it.
  Lines.OnChange = [this](TStringListRES&) { UpdateScrollBar(); };
  setCursor(Qt::IBeamCursor);
  // Every paint fills the whole view white itself.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

TRichEditSmajl::~TRichEditSmajl()
{
  // The store must not call back into a view that is half gone.
  Lines.OnChange = nullptr;
}

int TRichEditSmajl::AvailableWidth() const
{
  return width() - Bar->width();
}

TPoleSmajlLine TRichEditSmajl::FindSmileys(const QString& row, const QFontMetrics& metrics) const
{
  return Controls::FindSmileys(row, Images ? Images->Count() : 0, WidthIn(metrics));
}

TPoleTextu TRichEditSmajl::WrapLine(const QString& text, const QFontMetrics& metrics) const
{
  return Controls::WrapLine(text, AvailableWidth(), WidthIn(metrics));
}

int TRichEditSmajl::LastTopLine() const
{
  int line = Lines.Count() - 1;
  // With zero or one line there is nothing to scroll.
  if (line <= 0) {
    return 0;
  }
  int used = 0;
  for (; line >= 0; --line) {
    const auto& item = Lines[line];
    const QFontMetrics metrics(item.Font->Font);
    used += static_cast<int>(WrapLine(item.Text, metrics).size()) * RowHeight(metrics);
    if (used > height()) {
      break;
    }
  }
  return std::min(line + 1, Lines.Count() - 1);
}

void TRichEditSmajl::UpdateScrollBar()
{
  const int maximum = LastTopLine();
  {
    // The blocker keeps setRange and setValue from calling ScrollBarScroll and painting twice;
    // FirstLine is set directly instead.
    const QSignalBlocker quiet(Bar);
    Bar->setRange(0, maximum);
    // Example: 10 lines and a maximum of 7 give a page step of 3.
    Bar->setPageStep(std::max(1, Lines.Count() - maximum));
    Bar->setSingleStep(1);
    Bar->setVisible(maximum > 0);
    if (FollowEnd) {
      Bar->setValue(maximum);
      FirstLine = maximum;
    }
  }
  repaint();
}

void TRichEditSmajl::ScrollBarScroll(int position)
{
  FirstLine = position;
  repaint();
}

void TRichEditSmajl::resizeEvent(QResizeEvent* event)
{
  QWidget::resizeEvent(event);
  const int barWidth = Bar->width();
  Bar->setGeometry(width() - barWidth, 0, barWidth, height());
  UpdateScrollBar();
}

void TRichEditSmajl::paintEvent(QPaintEvent*)
{
  QPainter painter(this);
  PaintLines(painter);
}

void TRichEditSmajl::PaintLines(QPainter& painter)
{
  painter.fillRect(rect(), Qt::white);
  // Reset on each paint, so ExtraRows counts only the lines this paint reached.
  WrappedRows = 0;
  int y = 0;
  for (int i = FirstLine; i < Lines.Count(); ++i) {
    try {
      const auto& item = Lines[i];
      painter.setFont(item.Font->Font);
      painter.setPen(item.Font->Color);
      const QFontMetrics metrics = painter.fontMetrics();
      const auto rows = WrapLine(item.Text, metrics);
      WrappedRows += static_cast<int>(rows.size()) - 1;
      for (const auto& row : rows) {
        DrawRow(painter, y, RowIndent, row);
        y += RowHeight(metrics);
      }
    } catch (const std::exception&) {
      // One line that cannot be drawn must not blank the rest of the view.
    }
    // The line that crosses the bottom edge is still drawn, clipped, and no later one is.
    if (y > height()) {
      break;
    }
  }
}

void TRichEditSmajl::DrawRow(QPainter& painter, int y, int x, const QString& row)
{
  const QFontMetrics metrics = painter.fontMetrics();
  const int baseline = y + metrics.ascent();
  // The opaque white background lets the white redraw of a code in DrawRow cover the text's
  // glyphs.
  painter.setBackgroundMode(Qt::OpaqueMode);
  painter.setBackground(Qt::white);
  painter.drawText(x, baseline, row);
  const auto pictures = FindSmileys(row, metrics);
  // With Images null, FindSmileys is given a count of 0 and finds nothing, so Images->Draw below
  // is never reached through a null pointer.
  if (pictures.empty()) {
    return;
  }
  const QPen textPen = painter.pen();
  painter.setPen(Qt::white);
  for (const auto& picture : pictures) {
    // The code's characters are blanked white on white; the picture goes where they began, and the
    // text after the code stays where it is.
    painter.drawText(picture.X, baseline, SmileyCode(picture.ImageIndex + 1));
    // The picture is drawn from the row's top, not from the baseline.
    Images->Draw(painter, picture.X, y, picture.ImageIndex);
  }
  painter.setPen(textPen);
}

}  // namespace Controls
