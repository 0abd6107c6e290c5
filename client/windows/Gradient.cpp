/*
 * Two painted widgets. TGradient fills itself band by band, each band a solid colour mixed
 * linearly between From and To. TWaitingGradient runs a QTimer only while it is visible; each tick
 * moves a red-to-navy band across a white strip and repaints.
 */
#include "Gradient.h"

#include <QPainter>

namespace Windows {

namespace {

QColor Between(const QColor& from, const QColor& to, int step, int steps)
{
  // An integer linear mix: step 0 gives `from` and step steps-1 gives `to`, and std::max avoids
  // division by zero when steps is 1. For a channel going 0 to 255 over 255 steps, step 127 gives
  // 255 * 127 / 254 = 127.
  const auto mix = [&](int a, int b) { return a + (b - a) * step / std::max(steps - 1, 1); };
  return QColor(mix(from.red(), to.red()), mix(from.green(), to.green()), mix(from.blue(), to.blue()));
}

}  // namespace

TGradient::TGradient(QWidget* parent, QColor from, QColor to, bool vertical, int steps)
    : QWidget(parent),
      From(from),
      To(to),
      Vertical(vertical),
      Steps(std::max(steps, 1))
{
  // The bands cover every pixel, so Qt need not clear the background first.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void TGradient::paintEvent(QPaintEvent*)
{
  QPainter painter(this);
  const int length = Vertical ? height() : width();
  for (int step = 0; step < Steps; ++step) {
    // Edges are taken as fractions of the whole length, so the bands meet without gaps when the
    // length does not divide evenly. For 100 pixels in 3 steps the bands are 0-33, 33-66 and
    // 66-100.
    const int start = length * step / Steps;
    const int end = length * (step + 1) / Steps;
    const QRect band = Vertical ? QRect(0, start, width(), end - start) : QRect(start, 0, end - start, height());
    painter.fillRect(band, Between(From, To, step, Steps));
  }
}

TWaitingGradient::TWaitingGradient(QWidget* parent, int bandWidth, int stepMs) : QWidget(parent), BandWidth(bandWidth)
{
  Step.setInterval(stepMs);
  QObject::connect(&Step, &QTimer::timeout, this, [this] {
    // The band covers Offset - BandWidth to Offset and moves 2 pixels a tick. It wraps once it has
    // passed the right edge and re-enters from fully off the left. std::max avoids a modulus of
    // zero.
    Offset = (Offset + 2) % std::max(width() + BandWidth, 1);
    update();
  });
}

void TWaitingGradient::paintEvent(QPaintEvent*)
{
  QPainter painter(this);
  painter.fillRect(rect(), Qt::white);
  QLinearGradient band(Offset - BandWidth, 0, Offset, 0);
  band.setColorAt(0, Qt::red);
  band.setColorAt(1, QColor(0, 0, 128));
  painter.fillRect(QRect(Offset - BandWidth, 0, BandWidth, height()), band);
}

void TWaitingGradient::showEvent(QShowEvent*)
{
  // The timer runs only while the strip is shown, so a hidden strip neither ticks nor repaints.
  Step.start();
}

void TWaitingGradient::hideEvent(QHideEvent*)
{
  Step.stop();
}

}  // namespace Windows
