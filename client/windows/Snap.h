#pragma once
// Snapping a window to the edges of the desktop's work area.
//
// The rule works on the rectangle a window is about to take, with right and bottom exclusive:
// an edge strictly within SnapDistance of the same edge of the work area moves onto it. The edges
// are tried left, top, bottom, right, on the rectangle as given, so for a window nearly as wide (or
// high) as the work area the right (or bottom) edge decides.
#include <QObject>
#include <QRect>
#include <QTimer>

class QWidget;

namespace Windows {

struct TEdges {
  int Left = 0;
  int Top = 0;
  int Right = 0;   // exclusive
  int Bottom = 0;  // exclusive
  friend bool operator==(const TEdges&, const TEdges&) = default;
};

inline constexpr int SnapDistance = 10;

// The rectangle after snapping; its size is always width x height.
TEdges SnapToWorkArea(const TEdges& moving, int width, int height, const TEdges& workArea);

TEdges EdgesOf(const QRect& rect);

// Snaps a top-level window when the user has finished moving it. The window manager owns the move
// itself, so the snap comes once no further move has been seen for a moment, and only while the
// window is visible in its normal state. Platforms that do not let a program place its windows
// (Wayland) are left alone.
class TWindowSnapper : public QObject {
public:
  // `workArea` is read once by the owner, as the window does at start.
  TWindowSnapper(QWidget* window, QRect workArea);

  // Snaps now, as if the move had just ended; true when the window was moved.
  bool SnapNow();

  static bool PlatformPlacesWindows();

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  QWidget* Window;
  TEdges WorkArea;
  QTimer MoveEnded;
};

}  // namespace Windows
