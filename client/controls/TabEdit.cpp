/*
 * An input line that completes nicks on Tab and passes window shortcuts through. `event` catches a
 * plain Tab and tries CompleteNick, which goes through the widget-free Controls::CompleteNick. On
 * a ShortcutOverride, IsWindowShortcut scans the window's enabled actions. A matching key is
 * ignored so that the window's shortcut fires instead of QLineEdit's editing key.
 */
#include "TabEdit.h"

#include <QAction>
#include <QKeyEvent>
#include <QKeySequence>

#include "NickCompletion.h"

namespace Controls {

TTabEdit::TTabEdit(QWidget* owner) : QLineEdit(owner) {}

bool TTabEdit::CompleteNick()
{
  const auto completion = Controls::CompleteNick(text(), cursorPosition(), TabList);
  // The whole completed text is checked against maxLength() before anything is changed, so a
  // refused completion leaves the text untouched.
  if (!completion || completion->Text.size() > maxLength()) {
    return false;
  }
  // Selecting the prefix and inserting over it replaces it in one edit, rather than setting the
  // whole text.
  setSelection(completion->Start, completion->Length);
  insert(completion->Insert);
  setCursorPosition(completion->Caret);
  return true;
}

bool TTabEdit::event(QEvent* event)
{
  if (event->type() == QEvent::KeyPress) {
    const auto& key = static_cast<const QKeyEvent&>(*event);
    // The keypad flag is ignored; Shift+Tab or Ctrl+Tab is not plain and goes on to QLineEdit.
    const bool plainTab = key.key() == Qt::Key_Tab && (key.modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    // With no completion, the key falls through to QLineEdit, where Tab moves the focus.
    if (plainTab && CompleteNick()) {
      event->accept();
      return true;
    }
  } else if (event->type() == QEvent::ShortcutOverride) {
    // Returning true keeps QLineEdit from claiming the combination for itself.
    if (IsWindowShortcut(static_cast<const QKeyEvent&>(*event))) {
      // Left unaccepted, the key goes on to the window's shortcut.
      event->ignore();
      return true;
    }
  }
  return QLineEdit::event(event);
}

bool TTabEdit::IsWindowShortcut(const QKeyEvent& key) const
{
  // Plain keys, Shift included, are typing: they always stay with the edit.
  if (!(key.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
    return false;
  }
  const QKeySequence pressed(key.keyCombination());
  auto actions = window()->actions();
  // Covers both the actions added to the window and those created as its children anywhere below
  // it.
  actions += window()->findChildren<QAction*>();
  for (const QAction* action : actions) {
    // WidgetShortcut actions fire only for their own widget, so they are not counted.
    if (action->isEnabled() && action->shortcutContext() != Qt::WidgetShortcut &&
        action->shortcuts().contains(pressed)) {
      return true;
    }
  }
  return false;
}

}  // namespace Controls
