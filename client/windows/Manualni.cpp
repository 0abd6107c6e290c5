/*
 * Tmanualni is a fixed-size dialog where the user types or picks a server address and a port,
 * searches for servers through the session, and connects. Each handler that talks to the session
 * runs through Waiting, which disables the controls for the outermost call, counts nesting in Busy
 * and turns exceptions into message boxes. reject refuses to close while Busy is above zero.
 * Selected records which found server is chosen, and ENameChange shows that server's topic. A
 * failed connect tries to restore the previous connection.
 */
#include "Manualni.h"

#include <stdexcept>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

#include "Artwork.h"
#include "StatusPanels.h"
#include "UiText.h"

namespace Windows {

namespace {

QPushButton* Button(QWidget* parent, const char* name, const QString& caption, const QRect& place)
{
  auto* button = new QPushButton(caption, parent);
  button->setObjectName(QLatin1String(name));
  button->setGeometry(place);
  return button;
}

// The label is sized to its text, so only its position is given.
QLabel* Caption(QWidget* parent, const char* name, const QString& text, QPoint place)
{
  auto* label = new QLabel(text, parent);
  label->setObjectName(QLatin1String(name));
  label->move(place);
  label->adjustSize();
  return label;
}

}  // namespace

// Trims the text and reads it as a decimal number. " 2000 " gives 2000, while "0", "70000" or
// "20a" throw std::invalid_argument. Waiting shows that error as a message, so nothing is
// attempted with a bad port.
int ReadPortText(const QString& text)
{
  bool number = false;
  const int port = text.trimmed().toInt(&number, 10);
  if (!number || port < 1 || port > 65535)
    throw std::invalid_argument(("„" + text + "“ není číslo portu (1 až 65535).").toStdString());
  return port;
}

Tmanualni::Tmanualni(QWidget* parent, KlientU::TKlient* session) : QDialog(parent), Session(session)
{
  setObjectName(QStringLiteral("manualni"));
  setWindowTitle(QStringLiteral("Připojit"));
  // The size drawn at design time; FitButtons may widen it for the platform font.
  setFixedSize(DesignWidth, DesignHeight);

  Banner = new QLabel(this);
  Banner->setObjectName(QStringLiteral("Image1"));
  Banner->setGeometry(0, 0, DesignWidth, 70);
  Banner->setPixmap(ConnectBanner(Banner->size()));

  Caption(this, "Label1", QStringLiteral("Adresa serveru"), {16, 72});
  EName = new QComboBox(this);
  EName->setObjectName(QStringLiteral("EName"));
  EName->setEditable(true);
  // Only the search fills the list; a typed address is not added to it.
  EName->setInsertPolicy(QComboBox::NoInsert);
  EName->setGeometry(16, 88, 185, 21);

  Caption(this, "EPortLabel", QStringLiteral("Port"), {16, 113});
  // The field starts with the session's TCP port, or 2000 when there is no session.
  EPort = new QLineEdit(QString::number(Session ? Session->Config.TcpPort : 2000), this);
  EPort->setObjectName(QStringLiteral("EPort"));
  EPort->setGeometry(16, 128, 185, 21);

  Button1 = Button(this, "Button1", QStringLiteral("Připojit"), {16, 160, 57, 25});
  Button3 = Button(this, "Button3", QStringLiteral("Najdi servery"), {75, 160, 68, 25});
  Button2 = Button(this, "Button2", QStringLiteral("Storno"), {144, 160, 59, 25});
  Button1->setDefault(true);
  Button2->setAutoDefault(false);
  Button3->setAutoDefault(false);

  ProgressBar1 = new QProgressBar(this);
  ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
  // The bar is hidden in the address field's place. During a search it moves into the status bar.
  ProgressBar1->setGeometry(16, 89, 185, 19);
  ProgressBar1->setTextVisible(false);
  ProgressBar1->hide();

  StatusBar1 = new TStatusPanels(this, {DesignWidth});
  StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
  StatusBar1->setGeometry(0, DesignHeight - TStatusPanels::DesignHeight, DesignWidth, TStatusPanels::DesignHeight);
  FitButtons();

  connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
  connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
  connect(Button3, &QPushButton::clicked, this, [this] { Button3Click(); });
  // Choosing a found server records its row and queries its topic inside Waiting, because the
  // query talks to the session. Typing sets Selected to -1, so ENameChange only clears the status
  // text and needs no guarding.
  connect(EName, &QComboBox::activated, this, [this](int index) {
    Selected = index;
    Waiting([this] { ENameChange(); });
  });
  connect(EName->lineEdit(), &QLineEdit::textEdited, this, [this] {
    Selected = -1;
    ENameChange();
  });
}

// The buttons sit 2 px apart from Button1's x. If Button1 starts at 16 and the hints ask for
// widths 57, 80 and 59, x runs 16, 75, 157, 218. The needed width is 218 - 2 + 16 = 232, keeping
// the left margin on the right. The address and port fields, banner and status bar widen by the
// difference from DesignWidth.
void Tmanualni::FitButtons()
{
  // The platform's font may need more room than the buttons were drawn with: each button gets the
  // width its caption needs, and the dialog grows with the row.
  int x = Button1->x();
  for (QPushButton* button : {Button1, Button3, Button2}) {
    const int width = std::max(button->width(), button->sizeHint().width());
    button->setGeometry(x, button->y(), width, button->height());
    x += width + 2;
  }
  const int width = std::max(DesignWidth, x - 2 + Button1->x());
  if (width == DesignWidth)
    return;
  setFixedSize(width, DesignHeight);
  const int grown = width - DesignWidth;
  for (QWidget* field : {static_cast<QWidget*>(EName), static_cast<QWidget*>(EPort)})
    field->resize(field->width() + grown, field->height());
  Banner->resize(width, Banner->height());
  Banner->setPixmap(ConnectBanner(Banner->size()));
  StatusBar1->resize(width, StatusBar1->height());
}

// Only the outermost call disables and re-enables the controls, so a nested step cannot enable
// them while an outer one still waits.
template <typename TStep>
void Tmanualni::Waiting(TStep&& step)
{
  if (Busy++ == 0)
    SetControlsEnabled(false);
  try {
    step();
  } catch (const std::exception& failure) {
    ShowMessage(this, QString::fromUtf8(failure.what()), QStringLiteral("Chyba"), QMessageBox::Critical);
  }
  if (--Busy == 0)
    SetControlsEnabled(true);
}

void Tmanualni::SetControlsEnabled(bool enabled)
{
  for (QWidget* control : std::initializer_list<QWidget*>{Button1, Button2, Button3, EName, EPort})
    control->setEnabled(enabled);
}

// Escape, the close button and Storno all come here and are ignored while a step is running.
void Tmanualni::reject()
{
  // A search or a connect is waiting inside a handler of this dialog: it must not go from under it.
  if (Busy > 0)
    return;
  QDialog::reject();
}

void Tmanualni::Button1Click()
{
  Waiting([this] { Connect(); });
}

void Tmanualni::Connect()
{
  if (EName->currentText().isEmpty())
    EName->setEditText(QStringLiteral("127.0.0.1"));
  if (Session == nullptr)
    return;
  // A bad port throws here, before the current connection is touched.
  const int port = ReadPortText(EPort->text());
  const QString address = EName->currentText();
  // Connect drops the working connection first; a mistyped address must not leave the user offline.
  const bool wasConnected = Session->IsConnected();
  const std::string previousHost = Session->Host();
  const int previousPort = Session->Port();
  if (Session->Connect(FromUi(address), port)) {
    accept();
    return;
  }
  // The previous host and port are tried again only if a connection existed before this attempt.
  if (wasConnected)
    Session->Connect(previousHost, previousPort);
  ShowMessage(this, QStringLiteral("Chyba serveru ") + address, QStringLiteral("Server"), QMessageBox::Information);
}

void Tmanualni::Button2Click()
{
  reject();
}

void Tmanualni::Button3Click()
{
  if (Session != nullptr)
    Waiting([this] { FindServers(); });
}

// The progress bar moves into the status bar for the search and is put back on both the normal and
// the failing path. The failure is rethrown with a prefix, for Waiting to show. The callback sets
// the range on each call, since the maximum comes with the progress.
void Tmanualni::FindServers()
{
  ProgressBar1->setParent(StatusBar1);
  ProgressBar1->setGeometry(2, 3, StatusBar1->width() - 4, StatusBar1->height() - 4);
  EName->clear();
  Selected = -1;
  ProgressBar1->setValue(0);
  ProgressBar1->show();
  std::vector<std::string> servers;
  const auto putBack = [this] {
    ProgressBar1->hide();
    ProgressBar1->setParent(this);
    ProgressBar1->setGeometry(16, 89, 185, 19);
  };
  try {
    Session->FindServers(&servers, [this](int position, int maximum) {
      ProgressBar1->setRange(0, maximum);
      ProgressBar1->setValue(position);
    });
  } catch (const std::runtime_error& failure) {
    putBack();
    throw std::runtime_error("Servery nelze hledat: " + std::string(failure.what()));
  }
  putBack();
  for (const std::string& server : servers)
    EName->addItem(ToUi(server));
  // The first server found is selected, so its topic appears without another click.
  if (EName->count() > 0) {
    EName->setCurrentIndex(0);
    Selected = 0;
  }
  ENameChange();
  ShowMessage(this, QStringLiteral("Nalezeno %1 serverů").arg(EName->count()), QStringLiteral("Hledání"),
              QMessageBox::Information);
}

// The topic is looked up for the selected list item's text, not for an address typed into the
// field. With no valid selection or no session, the status text is cleared.
void Tmanualni::ENameChange()
{
  if (Selected < 0 || Selected >= EName->count() || Session == nullptr) {
    StatusBar1->SetText(0, QString());
    return;
  }
  const QString server = EName->itemText(Selected);
  const std::string topic = Session->QueryTopic(FromUi(server));
  StatusBar1->SetText(0, QStringLiteral("Server %1, téma \"%2\"").arg(server, ToUi(topic)));
}

}  // namespace Windows
