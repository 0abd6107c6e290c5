/*
 * Lays labels side by side in a fixed-height bar: Arrange places each panel at the sum of the
 * widths before it, and it runs on construction, on SetWidth and on every resize, so the last
 * panel keeps reaching the right edge. Panels elide text that does not fit and carry the whole
 * text as tooltip.
 */
#include "StatusPanels.h"

#include <cmath>

#include <QFontMetrics>
#include <QLabel>
#include <QPainter>

namespace Windows {

namespace {

// A panel draws as much of its text as fits and ends it with "…"; the whole text is its tooltip.
class TPanelLabel : public QLabel {
public:
  explicit TPanelLabel(QWidget* parent) : QLabel(parent) {}

protected:
  void paintEvent(QPaintEvent*) override
  {
    QPainter painter(this);
    drawFrame(&painter);
    const QRect area = contentsRect();
    // Elides to the contents width, which leaves out the frame and margins.
    const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, area.width());
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(area, static_cast<int>(alignment()), shown);
  }
};

}  // namespace

std::array<int, 4> MainStatusPanelWidths(int outerWidth, int nameTextWidth, int addressTextWidth)
{
  const int address = addressTextWidth + 40;
  const int name = nameTextWidth + 5;
  const int rest = outerWidth - name - address;
  // nearbyint rounds halves to the even neighbour in the default rounding mode.
  const int status = static_cast<int>(std::nearbyint(rest * 0.65));
  // A rest of 10 shares as 6.5 and 3.5, which round to 6 and 4.
  const int nick = static_cast<int>(std::nearbyint(rest * 0.35));
  return {status, nick, name, address};
}

TStatusPanels::TStatusPanels(QWidget* parent, const std::vector<int>& widths) : QWidget(parent), Widths(widths)
{
  setFixedHeight(DesignHeight);
  for (std::size_t i = 0; i < widths.size(); ++i) {
    auto* panel = new TPanelLabel(this);
    panel->setObjectName(QStringLiteral("Panel%1").arg(i));
    panel->setTextFormat(Qt::PlainText);
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    // With its one-pixel frame a panel needs 4 pixels beside its text.
    panel->setContentsMargins(2, 0, 0, 0);
    panel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    Panels.push_back(panel);
  }
  Arrange();
}

QString TStatusPanels::Text(int panel) const
{
  return Panel(panel)->text();
}

void TStatusPanels::SetText(int panel, const QString& text)
{
  Panel(panel)->setText(text);
  Panel(panel)->setToolTip(text);
}

void TStatusPanels::SetWidth(int panel, int width)
{
  // A negative width is taken as 0; a panel out of range throws from at().
  Widths.at(static_cast<std::size_t>(panel)) = std::max(width, 0);
  Arrange();
}

void TStatusPanels::SetAlignment(int panel, Qt::Alignment alignment)
{
  Panel(panel)->setAlignment(alignment | Qt::AlignVCenter);
}

int TStatusPanels::TextWidth(const QString& text) const
{
  return QFontMetrics(font()).horizontalAdvance(text);
}

void TStatusPanels::resizeEvent(QResizeEvent*)
{
  Arrange();
}

void TStatusPanels::Arrange()
{
  int x = 0;
  for (std::size_t i = 0; i < Panels.size(); ++i) {
    const bool last = i + 1 == Panels.size();
    // The last panel is never narrower than its own width: 100 in a 279-wide bar after a 150 panel
    // becomes 129.
    const int width = last ? std::max(Widths[i], this->width() - x) : Widths[i];
    Panels[i]->setGeometry(x, 0, width, height());
    // The next panel starts after the set width, not the stretched one.
    x += Widths[i];
  }
}

}  // namespace Windows
