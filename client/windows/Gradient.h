#pragma once
// Painted backgrounds: a gradient in bands behind a window's controls, and the animated busy strip
// that shows a search is running.
#include <QColor>
#include <QTimer>
#include <QWidget>

namespace Windows {

class TGradient : public QWidget {
public:
  // From `from` to `to` in `steps` even bands, top to bottom when `vertical`, else left to right.
  TGradient(QWidget* parent, QColor from, QColor to, bool vertical, int steps = 255);

  QColor From;
  QColor To;

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  bool Vertical;
  int Steps;
};

// A white strip in which a band fading from red to navy runs left to right and starts again.
class TWaitingGradient : public QWidget {
public:
  TWaitingGradient(QWidget* parent, int bandWidth, int stepMs);

  // The band's left edge; it advances while the strip is visible.
  int Position() const { return Offset; }

protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

private:
  int BandWidth;
  int Offset = 0;
  QTimer Step;
};

}  // namespace Windows
