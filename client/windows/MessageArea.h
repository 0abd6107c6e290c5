#pragma once
// The message area of the main window: the smiley view while it is shown, else the plain
// rich-text area. Each line has its own font and colour; a line equal to the area's last line is
// not added again. Each area keeps only the lines added while it was the one shown. GUI thread only.
#include <QColor>
#include <QFont>
#include <QString>

#include "ColorText.h"

class QTextEdit;

namespace Controls {
class TRichEditSmajl;
}

namespace Windows {

enum class TLineStyle {
  SystemLine,   // notices of the window and messages of the server: Tahoma 7 pt bold
  MessageLine,  // messages of users: Tahoma 8 pt bold
};

QFont LineFont(TLineStyle style);
// A colour of the wire as Qt draws it; the system's own colours (clDefault and the like) are black.
QColor ToQColor(Protocol::TColor color);

class TMessageArea {
public:
  TMessageArea(QTextEdit* plain, Controls::TRichEditSmajl* smileys) : Plain(plain), Smileys(smileys) {}

  // Appends the line to the area shown, unless its last line is the same text.
  void AddLine(const QString& text, const QColor& color, TLineStyle style);
  // Empties both areas.
  void Clear();
  // The last line of the area shown; empty when it has none.
  QString LastLine() const;
  bool SmileysShown() const;

private:
  QTextEdit* Plain;
  Controls::TRichEditSmajl* Smileys;
};

}  // namespace Windows
