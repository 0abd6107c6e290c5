/*
 * Turns line styles and wire colours into Qt fonts and colours, and sends each line to whichever
 * area SmileysShown picks at the moment of the call, so switching views leaves each area holding
 * only its own lines.
 */
#include "MessageArea.h"

#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

#include "RichEditSmajl.h"

namespace Windows {

QFont LineFont(TLineStyle style)
{
  QFont font(QStringLiteral("Tahoma"), style == TLineStyle::SystemLine ? 7 : 8);
  font.setBold(true);
  return font;
}

QColor ToQColor(Protocol::TColor color)
{
  if (color > 0xFFFFFF)
    return Qt::black;
  // Red sits in the low byte: 0x0000FF gives QColor(255, 0, 0), and 0xFF0000 gives blue.
  return QColor(static_cast<int>(color & 0xFF), static_cast<int>((color >> 8) & 0xFF),
                static_cast<int>((color >> 16) & 0xFF));
}

bool TMessageArea::SmileysShown() const
{
  // Shown as far as the window goes: the main window may itself be hidden meanwhile.
  return !Smileys->isHidden();
}

QString TMessageArea::LastLine() const
{
  if (SmileysShown()) {
    const int count = Smileys->Lines.Count();
    return count == 0 ? QString() : Smileys->Lines[count - 1].Text;
  }
  return Plain->document()->lastBlock().text();
}

void TMessageArea::AddLine(const QString& text, const QColor& color, TLineStyle style)
{
  const QFont font = LineFont(style);
  if (SmileysShown()) {
    const int count = Smileys->Lines.Count();
    if (count == 0 || Smileys->Lines[count - 1].Text != text)
      Smileys->Lines.Add(text, Controls::TLineFont{font, color});
    return;
  }
  QTextDocument* document = Plain->document();
  if (!document->isEmpty() && document->lastBlock().text() == text)
    return;
  QTextCursor cursor(document);
  cursor.movePosition(QTextCursor::End);
  // A new block only after existing text, so the first line does not start with an empty
  // paragraph.
  if (!document->isEmpty())
    cursor.insertBlock();
  QTextCharFormat format;
  format.setFont(font);
  format.setForeground(color);
  // Text, never markup: the lines come from the network.
  cursor.insertText(text, format);
  // Keeps the newest line in view after each insertion in the plain area.
  Plain->verticalScrollBar()->setValue(Plain->verticalScrollBar()->maximum());
}

void TMessageArea::Clear()
{
  Plain->clear();
  Smileys->Lines.Clear();
}

}  // namespace Windows
