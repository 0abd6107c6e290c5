#include "PlugInArt.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace Windows {

namespace {

QPixmap Transparent(int size)
{
  QPixmap picture(size, size);
  picture.fill(Qt::transparent);
  return picture;
}

// A square piece of side `s` at `origin` with a knob out of its right side and one out of its
// bottom side (either may be left off).
QPainterPath Piece(QPointF origin, qreal s, bool knobRight, bool knobBottom)
{
  QPainterPath square;
  square.addRoundedRect(QRectF(origin, QSizeF(s, s)), s * 0.08, s * 0.08);
  const qreal knob = s * 0.17;
  if (knobRight) {
    QPainterPath round;
    round.addEllipse(QPointF(origin.x() + s + knob * 0.6, origin.y() + s / 2), knob, knob);
    square = square.united(round);
  }
  if (knobBottom) {
    QPainterPath round;
    round.addEllipse(QPointF(origin.x() + s / 2, origin.y() + s + knob * 0.6), knob, knob);
    square = square.united(round);
  }
  return square;
}

void Paint(QPainter& painter, const QPainterPath& path, const QColor& color, qreal outline)
{
  QLinearGradient fill(path.boundingRect().topLeft(), path.boundingRect().bottomRight());
  fill.setColorAt(0, color.lighter(140));
  fill.setColorAt(1, color);
  painter.setPen(QPen(color.darker(160), outline));
  painter.setBrush(fill);
  painter.drawPath(path);
}

}  // namespace

QPixmap PuzzleArt(int size)
{
  QPixmap picture = Transparent(size);
  QPainter painter(&picture);
  painter.setRenderHint(QPainter::Antialiasing);
  const qreal s = size * 0.40;
  const qreal outline = std::max(1.0, size / 60.0);
  const QPointF topLeft(size * 0.08, size * 0.08);
  const QPointF topRight(topLeft.x() + s + size * 0.04, topLeft.y());
  const QPointF bottomLeft(topLeft.x(), topLeft.y() + s + size * 0.04);
  Paint(painter, Piece(topLeft, s, true, true), QColor(60, 120, 215), outline);
  Paint(painter, Piece(topRight, s, false, true), QColor(240, 150, 45), outline);
  Paint(painter, Piece(bottomLeft, s, true, false), QColor(70, 170, 95), outline);
  // The fourth place is still free: dashed, waiting for the next plug-in.
  painter.setBrush(Qt::NoBrush);
  painter.setPen(QPen(QColor(90, 90, 110), outline, Qt::DashLine));
  painter.drawRoundedRect(QRectF(QPointF(topRight.x(), bottomLeft.y()), QSizeF(s, s)), s * 0.08, s * 0.08);
  return picture;
}

QPixmap PlugArt(int size)
{
  QPixmap picture = Transparent(size);
  QPainter painter(&picture);
  painter.setRenderHint(QPainter::Antialiasing);
  const qreal s = size;
  const qreal outline = std::max(1.0, s / 30);
  // The cable comes in from the lower left and bends into the plug's back.
  QPainterPath cable;
  cable.moveTo(s * 0.05, s * 0.95);
  cable.cubicTo(s * 0.15, s * 0.55, s * 0.35, s * 0.85, s * 0.42, s * 0.62);
  painter.setPen(QPen(QColor(40, 40, 50), s * 0.09, Qt::SolidLine, Qt::RoundCap));
  painter.setBrush(Qt::NoBrush);
  painter.drawPath(cable);
  // The body, turned so that the pins point up and to the right.
  painter.translate(s * 0.55, s * 0.48);
  painter.rotate(-45);
  QLinearGradient body(QPointF(-s * 0.18, 0), QPointF(s * 0.18, 0));
  body.setColorAt(0, QColor(95, 95, 110));
  body.setColorAt(0.5, QColor(170, 170, 185));
  body.setColorAt(1, QColor(80, 80, 95));
  painter.setPen(QPen(QColor(30, 30, 40), outline));
  painter.setBrush(body);
  painter.drawRoundedRect(QRectF(-s * 0.18, -s * 0.12, s * 0.36, s * 0.30), s * 0.05, s * 0.05);
  // Two brass pins.
  painter.setBrush(QColor(215, 175, 60));
  painter.setPen(QPen(QColor(120, 90, 20), outline * 0.7));
  painter.drawRect(QRectF(-s * 0.11, -s * 0.34, s * 0.07, s * 0.22));
  painter.drawRect(QRectF(s * 0.04, -s * 0.34, s * 0.07, s * 0.22));
  return picture;
}

}  // namespace Windows
