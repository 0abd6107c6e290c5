/*
 * Converts between Windows-1250 bytes and QString through UTF-8, escapes mnemonics, and shows
 * message boxes whose text is never read as markup.
 */
#include "UiText.h"

#include "CodePage.h"

namespace Windows {

QString ToUi(std::string_view cp1250)
{
  return QString::fromStdString(Protocol::Cp1250ToUtf8(cp1250));
}

std::string FromUi(const QString& text)
{
  return Protocol::Utf8ToCp1250(text.toStdString());
}

QString PlainCaption(const QString& text)
{
  QString caption = text;
  // "R&D" becomes "R&&D", which a caption draws as "R&D".
  return caption.replace(QLatin1Char('&'), QLatin1String("&&"));
}

void ShowMessage(QWidget* parent, const QString& text, const QString& caption, QMessageBox::Icon icon)
{
  QMessageBox box(icon, caption, text, QMessageBox::Ok, parent);
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

}  // namespace Windows
