#pragma once
// The edge between the client's texts and the widgets: everything the session and the settings
// file hold is Windows-1250 bytes, everything a widget shows is a QString. Text from the network
// or a settings file (nicks, topics, addresses) is shown as plain text only: Qt guesses rich text
// from a leading tag otherwise, and a nick like "<img src=...>" would render.
#include <string>
#include <string_view>

#include <QMessageBox>
#include <QString>

class QWidget;

namespace Windows {

QString ToUi(std::string_view cp1250);
// Characters that Windows-1250 cannot hold become "?".
std::string FromUi(const QString& text);

// A caption for a menu item or button that shows `text` as it is: "&" would otherwise mark a
// mnemonic and vanish.
QString PlainCaption(const QString& text);

// `widget` with its object name, by which tests and tools find it.
template <typename TWidget>
TWidget* Named(TWidget* widget, const char* name)
{
  widget->setObjectName(QLatin1String(name));
  return widget;
}

// A modal message box with a plain text, a caption and an icon; returns when the user closes it.
void ShowMessage(QWidget* parent, const QString& text, const QString& caption, QMessageBox::Icon icon);

}  // namespace Windows
