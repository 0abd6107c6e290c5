#pragma once
// The input line: a single-line edit in which Tab completes the word before the caret to a nick
// of TabList. Tab with no completion moves the focus on, as in any other edit.
//
// While the edit has the focus, a combination with Ctrl, Alt or Meta that an enabled action of its
// window has as a shortcut goes to that action rather than to the edit, so the window's shortcut
// keys (Ctrl+A among them) act from the input line too; keys without those modifiers are always
// typing. User-interface thread only.
#include <QLineEdit>
#include <QStringList>

class QKeyEvent;

namespace Controls {

class TTabEdit : public QLineEdit {
  Q_OBJECT

public:
  explicit TTabEdit(QWidget* owner = nullptr);

  // The nicks offered, in the order the owner keeps them; the first match always wins.
  QStringList TabList;

  // Completes the word before the caret; true when the text changed. A completion that would make
  // the text longer than maxLength() is not made. The change can be undone like typing.
  bool CompleteNick();

protected:
  bool event(QEvent* event) override;

private:
  bool IsWindowShortcut(const QKeyEvent& key) const;
};

}  // namespace Controls
