/*
 * Builds the "About" dialog. A row holds the logo beside the name, version and description, the
 * credit lines from AboutCredits follow under "Postaveno na:", and an OK button accepts. The
 * version comes from CHAT_VERSION when the build defines it, else it is "?".
 */
#include "AboutBox.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "Artwork.h"

namespace Windows {

QStringList AboutCredits()
{
  return {
      QStringLiteral("Qt 6 (The Qt Company), GNU LGPL 3 — https://www.qt.io"),
      QStringLiteral("Asio (Christopher M. Kohlhoff), Boost Software License 1.0 — https://think-async.com"),
      QStringLiteral("SimpleIni (Brodie Thiesfield), MIT — https://github.com/brofield/simpleini"),
      QStringLiteral("Smajlíci: Noto Color Emoji (Google), Apache 2.0 — https://github.com/googlefonts/noto-emoji"),
      QStringLiteral("Ostatní obrázky nakreslili autoři programu, pod stejnými podmínkami jako program."),
  };
}

TAboutBox::TAboutBox(QWidget* parent) : QDialog(parent)
{
  setObjectName(QStringLiteral("AboutBox"));
  setWindowTitle(QStringLiteral("O programu"));
  auto* layout = new QVBoxLayout(this);
  auto* head = new QHBoxLayout;
  auto* logo = new QLabel(this);
  logo->setObjectName(QStringLiteral("Logo"));
  logo->setPixmap(ChatLogo(64));
  head->addWidget(logo);
  auto* name = new QLabel(this);
  name->setObjectName(QStringLiteral("Name"));
  // With plain text the "\n" in the string breaks the line, and nothing in it is read as markup.
  name->setTextFormat(Qt::PlainText);
#ifdef CHAT_VERSION
  const QString version = QStringLiteral(CHAT_VERSION);
#else
  const QString version = QStringLiteral("?");
#endif
  name->setText(QStringLiteral("Chat %1\nChat pro jednu místní síť: zprávy, šeptání, smajlíci,\n"
                               "soubory a plug-iny; server spustí první, kdo přijde.")
                    .arg(version));
  // Stretch 1 gives the name the row's spare width, so the logo keeps its own size.
  head->addWidget(name, 1);
  layout->addLayout(head);

  auto* credits = new QLabel(this);
  credits->setObjectName(QStringLiteral("Credits"));
  credits->setTextFormat(Qt::PlainText);
  // Selectable, so a reader can copy a licence or an address. As plain text, the addresses are not
  // clickable links.
  credits->setTextInteractionFlags(Qt::TextSelectableByMouse);
  credits->setText(QStringLiteral("Postaveno na:\n") + AboutCredits().join(QLatin1Char('\n')));
  layout->addWidget(credits);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
  // Like the labels, the button gets an object name, so it can be found with findChild.
  buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("Button1"));
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  layout->addWidget(buttons);
  // The size is fixed at the hint taken after every part is added. The box then fits its texts
  // exactly and cannot be resized.
  setFixedSize(sizeHint());
}

}  // namespace Windows
