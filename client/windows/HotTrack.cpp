/*
 * Hover highlighting through one event filter shared by all tracked controls. Each control is
 * tagged with a dynamic property that says whether hovering bolds its caption or tints its
 * background. Enter and Leave events are routed to HotTrack, which applies or undoes the change.
 */
#include "HotTrack.h"

#include <QEvent>
#include <QPalette>
#include <QVariant>
#include <QWidget>

namespace Windows {

namespace {

// The dynamic property on each tracked widget: true for a caption, false for a background.
const char* const CaptionProperty = "hotTrackCaption";

}  // namespace

void THotTrack::TrackCaption(QWidget* button)
{
  button->setProperty(CaptionProperty, true);
  button->installEventFilter(this);
}

void THotTrack::TrackBackground(QWidget* edit)
{
  edit->setProperty(CaptionProperty, false);
  // Style sheets and some styles ignore a palette unless the widget fills its own background.
  edit->setAutoFillBackground(true);
  edit->installEventFilter(this);
}

void THotTrack::HotTrack(QWidget* control, bool entered, bool caption)
{
  if (caption) {
    QFont font = control->font();
    font.setBold(entered);
    control->setFont(font);
    return;
  }
  QPalette palette = control->palette();
  // On leaving, the colours come from a default QPalette, not from whatever Base and Button the
  // control had before it was tracked.
  const QColor normal = QPalette().color(QPalette::Base);
  palette.setColor(QPalette::Base, entered ? HotTrackColor : normal);
  palette.setColor(QPalette::Button, entered ? HotTrackColor : QPalette().color(QPalette::Button));
  control->setPalette(palette);
}

bool THotTrack::eventFilter(QObject* watched, QEvent* event)
{
  const QEvent::Type type = event->type();
  if (type == QEvent::Enter || type == QEvent::Leave) {
    // Only TrackCaption and TrackBackground install this filter, and both install it on widgets.
    auto* control = static_cast<QWidget*>(watched);
    HotTrack(control, type == QEvent::Enter, control->property(CaptionProperty).toBool());
  }
  // Returning false lets the control itself still receive Enter and Leave.
  return false;
}

}  // namespace Windows
