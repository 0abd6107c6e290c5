/*
 * Snaps a window's frame onto the work area's edges once it stops moving: every Move event
 * restarts a single-shot timer, and when the window has been still for MoveSettleMs the timer
 * calls SnapNow, which runs SnapToWorkArea on the frame's edges.
 */
#include "Snap.h"

#include <cstdlib>

#include <QEvent>
#include <QGuiApplication>
#include <QWidget>

namespace Windows {

namespace {

bool Near(int edge, int target)
{
  return std::abs(edge - target) < SnapDistance;
}

// The pause after the last move notice that counts as the end of a move.
constexpr int MoveSettleMs = 300;

}  // namespace

TEdges SnapToWorkArea(const TEdges& moving, int width, int height, const TEdges& workArea)
{
  int left = moving.Left;
  int top = moving.Top;
  // Left 7 against a work-area left of 0 is within 10, so a 200 × 200 window at (7, 300) becomes
  // {0, 300, 200, 500}.
  if (Near(moving.Left, workArea.Left))
    left = workArea.Left;
  if (Near(moving.Top, workArea.Top))
    top = workArea.Top;
  if (Near(moving.Bottom, workArea.Bottom))
    top = workArea.Bottom - height;
  if (Near(moving.Right, workArea.Right))
    left = workArea.Right - width;
  return {left, top, left + width, top + height};
}

TEdges EdgesOf(const QRect& rect)
{
  // QRect::right() is one short of left + width, so the exclusive edges are built from the size.
  return {rect.left(), rect.top(), rect.left() + rect.width(), rect.top() + rect.height()};
}

TWindowSnapper::TWindowSnapper(QWidget* window, QRect workArea)
    : QObject(window),
      Window(window),
      WorkArea(EdgesOf(workArea))
{
  MoveEnded.setSingleShot(true);
  MoveEnded.setInterval(MoveSettleMs);
  connect(&MoveEnded, &QTimer::timeout, this, [this] { SnapNow(); });
  if (PlatformPlacesWindows())
    Window->installEventFilter(this);
}

bool TWindowSnapper::PlatformPlacesWindows()
{
  return !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

bool TWindowSnapper::eventFilter(QObject* watched, QEvent* event)
{
  if (watched == Window && event->type() == QEvent::Move)
    MoveEnded.start();
  return false;
}

bool TWindowSnapper::SnapNow()
{
  const Qt::WindowStates state = Window->windowState();
  if (!Window->isVisible() || (state & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen)))
    return false;
  const QRect frame = Window->frameGeometry();
  const TEdges snapped = SnapToWorkArea(EdgesOf(frame), frame.width(), frame.height(), WorkArea);
  // The move made below raises another Move event; the snap it later triggers finds the frame in
  // place and stops here.
  if (snapped.Left == frame.left() && snapped.Top == frame.top())
    return false;
  Window->move(snapped.Left, snapped.Top);
  return true;
}

}  // namespace Windows
