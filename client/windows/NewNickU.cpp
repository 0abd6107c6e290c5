#include "NewNickU.h"

#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace Windows {

TNewNickF::TNewNickF(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
  setObjectName(QStringLiteral("NewNickF"));
  setWindowTitle(QStringLiteral("Nový nick"));
  setFixedSize(DesignWidth, DesignHeight);
  auto* label = new QLabel(QStringLiteral("Zadej nový nick"), this);
  label->setObjectName(QStringLiteral("Label1"));
  label->move(8, 24);
  NewNick = new QLineEdit(this);
  NewNick->setObjectName(QStringLiteral("NewNick"));
  NewNick->setGeometry(8, 40, 265, 21);
  Button1 = new QPushButton(QStringLiteral("OK"), this);
  Button1->setObjectName(QStringLiteral("Button1"));
  Button1->setGeometry(104, 80, 75, 25);
  Button1->setDefault(true);
  // An empty nick would only be refused again (or taken as nobody's): OK waits for a name.
  Button1->setEnabled(false);
  connect(NewNick, &QLineEdit::textChanged, Button1,
          [this](const QString& text) { Button1->setEnabled(!text.isEmpty()); });
  connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
}

QString TNewNickF::Nick() const
{
  return NewNick->text();
}

void TNewNickF::reject()
{
  // Esc does nothing here.
}

void TNewNickF::closeEvent(QCloseEvent* event)
{
  // Nor does the window manager's close.
  event->ignore();
}

}  // namespace Windows
