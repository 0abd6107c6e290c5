#pragma once
// Hover highlighting: while the pointer is over a tracked control, a button's caption turns bold and
// an edit or list takes a pale yellow background; both return when the pointer leaves.
#include <QColor>
#include <QObject>

class QWidget;

namespace Windows {

// The highlight background, RGB 248, 250, 160 (the system's colour value 10550008).
inline const QColor HotTrackColor{248, 250, 160};

class THotTrack : public QObject {
public:
  explicit THotTrack(QObject* owner) : QObject(owner) {}

  // The caption of `button` turns bold under the pointer.
  void TrackCaption(QWidget* button);
  // The background of `edit` turns HotTrackColor under the pointer.
  void TrackBackground(QWidget* edit);

  // What the pointer entering (true) or leaving does to `control`.
  static void HotTrack(QWidget* control, bool entered, bool caption);

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace Windows
