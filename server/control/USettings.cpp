/*
 * Shows the engine's settings and connected users in a fixed-layout dialog and writes changes back
 * through the engine's public calls. The constructor places every widget at absolute design
 * coordinates and wires each button to its handler. Fill must run before any handler, because it
 * stores the engine pointer and records what it showed in the Shown fields. "OK" applies the port
 * first and then only the fields that now differ from that record; the user, lock and ping buttons
 * act at once. Each handler runs inside Guarded, and all text passes through ToUi and FromUi
 * between Windows-1250 and Unicode.
 */
#include "USettings.h"

#include <cerrno>
#include <exception>
#include <system_error>
#include <vector>

#include <QAction>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>

#include "CodePage.h"
#include "SettingFields.h"

namespace ServerControl {

namespace {

// Everything the engine holds is Windows-1250; widgets show Unicode.
QString ToUi(const std::string& cp1250)
{
  // Converts in two steps: Windows-1250 bytes to UTF-8, then UTF-8 to a QString.
  return QString::fromStdString(Protocol::Cp1250ToUtf8(cp1250));
}

std::string FromUi(const QString& text)
{
  return Protocol::Utf8ToCp1250(text.toStdString());
}

// Sets the object name and geometry and hands back the same pointer, so a widget can be created,
// named and placed in one expression.
template <typename TWidget>
TWidget* Named(TWidget* widget, const char* name, const QRect& place)
{
  widget->setObjectName(QLatin1String(name));
  widget->setGeometry(place);
  return widget;
}

QPushButton* Button(QWidget* parent, const char* name, const QString& caption, const QRect& place)
{
  auto* button = Named(new QPushButton(caption, parent), name, place);
  // Enter in an edit (a ban entry being typed) must not close the dialog.
  button->setAutoDefault(false);
  return button;
}

// Only a position is given, so adjustSize sizes the label to fit its own text.
QLabel* Caption(QWidget* parent, const char* name, const QString& text, QPoint place)
{
  auto* label = new QLabel(text, parent);
  label->setObjectName(QLatin1String(name));
  label->move(place);
  label->adjustSize();
  return label;
}

// An edit with its caption above it, as a labelled edit draws it: 13 pixels of label, 3 of space.
QLineEdit* LabeledEdit(QWidget* parent, const char* name, const QString& caption, QPoint place, int width)
{
  // The edit is always 21 pixels high and its caption sits 16 pixels above it: an edit at y 32
  // gets its label at y 16. The label is named after the edit plus "Label", for example
  // "PortELabel". The buddy link ties the label to the edit.
  auto* edit = Named(new QLineEdit(parent), name, {place.x(), place.y(), width, 21});
  QLabel* label = Caption(parent, (std::string(name) + "Label").c_str(), caption, {place.x(), place.y() - 16});
  label->setBuddy(edit);
  return edit;
}

QString BindFailure(const std::system_error& failure)
{
  // The engine's code is the socket's error number in Asio's own category, which maps to no
  // std::errc condition.
  const int number = failure.code().value();
  if (number == EADDRINUSE)
    return QStringLiteral("port už používá jiný program");
  if (number == EACCES)
    return QStringLiteral("k tomuto portu nemá server oprávnění");
  // Any other number falls back to the error code's own message text.
  return QString::fromStdString(failure.code().message());
}

}  // namespace

TSetting::TSetting(QWidget* parent) : QDialog(parent)
{
  setObjectName(QStringLiteral("Setting"));
  setWindowTitle(QStringLiteral("Setting"));
  setFont(QFont(QStringLiteral("MS Sans Serif"), 8));
  // Every child has absolute geometry, so the dialog keeps its design size of 396 by 238 and
  // cannot be resized.
  setFixedSize(DesignWidth, DesignHeight);
  setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);

  GroupBox1 = Named(new QGroupBox(QStringLiteral("Server"), this), "GroupBox1", {8, 8, 121, 193});
  PortE = LabeledEdit(GroupBox1, "PortE", QStringLiteral("Port"), {5, 32}, 110);
  TopicE = LabeledEdit(GroupBox1, "TopicE", QStringLiteral("Téma"), {5, 72}, 110);
  PasswordE = LabeledEdit(GroupBox1, "PasswordE", QStringLiteral("Crypt password"), {5, 112}, 110);
  // Whoever stands behind the host's screen must not read the key.
  PasswordE->setEchoMode(QLineEdit::Password);
  Button6 = Button(GroupBox1, "Button6", QStringLiteral("Zamkni server"), {5, 136, 110, 25});
  Button7 = Button(GroupBox1, "Button7", QStringLiteral("PING"), {5, 161, 110, 25});

  GroupBox2 = Named(new QGroupBox(QStringLiteral("Klienti"), this), "GroupBox2", {136, 8, 257, 193});
  Label2 = Caption(GroupBox2, "Label2", QStringLiteral("Uživatelé"), {3, 16});
  Users = Named(new QListWidget(GroupBox2), "Users", {3, 32, 121, 113});
  Button4 = Button(GroupBox2, "Button4", QStringLiteral("OP"), {4, 145, 121, 21});
  Button5 = Button(GroupBox2, "Button5", QStringLiteral("Kick"), {4, 165, 121, 21});
  Label1 = Caption(GroupBox2, "Label1", QStringLiteral("Ban List"), {131, 16});
  BanList = Named(new QListWidget(GroupBox2), "BanList", {128, 32, 121, 129});
  Edit1 = Named(new QLineEdit(GroupBox2), "Edit1", {128, 164, 73, 21});
  Button3 = Button(GroupBox2, "Button3", QStringLiteral("Přidej"), {208, 164, 41, 21});

  PopupMenu1 = new QMenu(this);
  PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
  Sma1 = PopupMenu1->addAction(QStringLiteral("Smaž"));
  Sma1->setObjectName(QStringLiteral("Sma1"));
  // With a custom policy Qt emits the request with a point in the viewport's coordinates, and
  // mapToGlobal turns it into the screen point that popup needs.
  BanList->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(BanList, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { PopupMenu1->popup(BanList->viewport()->mapToGlobal(at)); });

  Button1 = Button(this, "Button1", QStringLiteral("OK"), {232, 208, 75, 25});
  Button2 = Button(this, "Button2", QStringLiteral("Storno"), {312, 208, 75, 25});

  // The handlers are public members, so each connection reaches its handler through a lambda.
  connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
  connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
  connect(Button3, &QPushButton::clicked, this, [this] { Button3Click(); });
  connect(Sma1, &QAction::triggered, this, [this] { Sma1Click(); });
  connect(Button4, &QPushButton::clicked, this, [this] { Button4Click(); });
  connect(Button5, &QPushButton::clicked, this, [this] { Button5Click(); });
  connect(Button6, &QPushButton::clicked, this, [this] { Button6Click(); });
  connect(Button7, &QPushButton::clicked, this, [this] { Button7Click(); });

  // Centred on the desktop the host's window is on, not over that window.
  if (const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - QPoint(DesignWidth / 2, DesignHeight / 2));
}

// Refills every widget from the engine's current state. Each Shown field keeps exactly what was
// put on screen, and "OK" compares against these values to find what was edited. The lists are
// cleared first, so calling Fill again does not duplicate entries.
void TSetting::Fill(ServerU::TServer& server)
{
  // The dialog does not own the engine, so the engine must outlive every handler call.
  Server = &server;
  ShownPort = server.GetPort();
  PortE->setText(QString::number(ShownPort));
  ShownBanList.clear();
  for (const std::string& entry : server.BanList())
    ShownBanList.append(ToUi(entry));
  BanList->clear();
  BanList->addItems(ShownBanList);
  ShownTopic = ToUi(server.Topic());
  TopicE->setText(ShownTopic);
  ShownKey = ToUi(server.Key());
  PasswordE->setText(ShownKey);
  Users->clear();
  for (const ServerU::TClientFacts& client : server.ClientList()) {
    auto* item = new QListWidgetItem(ToUi(client.Nick), Users);
    // The record's Id is stored with the item so "OP" and "Kick" target that record, not whichever
    // user now has the same nick.
    item->setData(Qt::UserRole, QVariant::fromValue<qulonglong>(client.Id));
  }
}

template <typename THandler>
void TSetting::Guarded(THandler&& handler)
{
  // Nothing may leave a handler into Qt's event loop.
  try {
    handler();
  } catch (const std::exception& failure) {
    Tell(QString::fromStdString(failure.what()), QStringLiteral("Chyba"), QMessageBox::Critical);
  } catch (...) {
    Tell(QStringLiteral("Neznámá chyba"), QStringLiteral("Chyba"), QMessageBox::Critical);
  }
}

// Plain text makes a nick or engine message that contains markup appear literally. The int is cast
// back to QMessageBox's icon type.
void TSetting::Tell(const QString& text, const QString& caption, int icon)
{
  QMessageBox box(QMessageBox::Icon(icon), caption, text, QMessageBox::Ok, this);
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

// Returns true without asking when the port is unchanged. For example, Fill showed 2000 and the
// console meanwhile moved the server to 2100: a field still reading 2000 equals ShownPort, so 2100
// stays. Typing 2100 equals the engine's port, so nothing needs doing.
bool TSetting::ApplyPort()
{
  const std::optional<int> port = ReadPortField(PortE->text());
  // ReadPortField rejects the text, and the message asks for a whole number from 1 to 65535.
  if (!port) {
    Tell(QStringLiteral("„%1“ není platné číslo portu. Zadejte celé číslo od 1 do 65535.").arg(PortE->text()),
         QStringLiteral("Chyba"), QMessageBox::Critical);
    PortE->setFocus();
    return false;
  }
  // Another port asked for while the dialog was open (the console) is kept unless edited here.
  if (*port == ShownPort || *port == Server->GetPort())
    return true;
  QMessageBox question(QMessageBox::Question, QStringLiteral("Změna portu"),
                       QStringLiteral("Server bude naslouchat na portu %1. Všichni připojení uživatelé budou "
                                      "odpojeni a budou se muset připojit znovu.\n\nZměnit port?")
                           .arg(*port),
                       QMessageBox::Yes | QMessageBox::No, this);
  // Changing the port disconnects everyone, so Enter or Esc must not confirm it.
  question.setDefaultButton(QMessageBox::No);
  // Declining returns false, so "OK" stops here and the dialog stays open with nothing applied.
  if (question.exec() != QMessageBox::Yes)
    return false;
  try {
    // Only system_error is handled here; any other exception goes on to Guarded.
    Server->SetPort(*port);
  } catch (const std::system_error& failure) {
    // The engine binds the new port before it lets go of the old one: the old one still serves.
    Tell(QStringLiteral("Port %1 nelze otevřít: %2.\nServer dál naslouchá na portu %3.")
             .arg(*port)
             .arg(BindFailure(failure))
             .arg(Server->GetPort()),
         QStringLiteral("Chyba"), QMessageBox::Critical);
    PortE->setFocus();
    return false;
  }
  // Recorded only after SetPort succeeds, so a second "OK" after a later step fails does not ask
  // about the port again.
  ShownPort = *port;
  return true;
}

// Reads the entries in list order. Adding and then deleting the same entry gives back the list
// Fill showed, so "OK" sends no ban list.
QStringList TSetting::BanListItems() const
{
  QStringList entries;
  for (int i = 0; i < BanList->count(); ++i)
    entries.append(BanList->item(i)->text());
  return entries;
}

// The port goes first, and a refused or failed port stops all later steps. Each step updates its
// Shown field right after it succeeds, so if a later step throws, Guarded keeps the dialog open
// and a retried "OK" skips steps already done.
void TSetting::Button1Click()
{
  Guarded([this] {
    if (!ApplyPort())
      return;
    // Each step takes the engine lock for itself; each applies only what was edited here, so a
    // change the console or a user made meanwhile is not undone by an untouched field.
    if (const QStringList entries = BanListItems(); entries != ShownBanList) {
      std::vector<std::string> list;
      for (const QString& entry : entries)
        list.push_back(FromUi(entry));
      Server->SetBanList(std::move(list));
      ShownBanList = entries;
    }
    if (TopicE->text() != ShownTopic) {
      Server->ReplaceTopic(FromUi(TopicE->text()));
      ShownTopic = TopicE->text();
    }
    // The notice tells every user to set the new key: sent for a new key only.
    if (PasswordE->text() != ShownKey) {
      const std::string key = FromUi(PasswordE->text());
      // The key is compared in Windows-1250 with the engine's current key: if the console already
      // set the same key, no second notice goes out.
      if (key != Server->Key())
        Server->SetKey(key);
      ShownKey = PasswordE->text();
    }
    // The dialog closes only after every step has finished without throwing.
    accept();
  });
}

void TSetting::Button2Click()
{
  // Nothing edited in the dialog reaches the engine.
  reject();
}

void TSetting::Button3Click()
{
  // Adds the text as typed: empty or repeated entries are added as well, and the edit keeps its
  // text. The engine sees the list only on "OK".
  BanList->addItem(Edit1->text());
}

void TSetting::Sma1Click()
{
  // Only the first selected item is removed; takeItem gives up ownership, so the item is deleted
  // here.
  const QList<QListWidgetItem*> selected = BanList->selectedItems();
  if (!selected.isEmpty())
    delete BanList->takeItem(BanList->row(selected.first()));
}

// Returns 0 and leaves nick unchanged when nothing is selected; callers skip the engine on 0.
std::uint64_t TSetting::SelectedUser(QString& nick) const
{
  const QList<QListWidgetItem*> selected = Users->selectedItems();
  if (selected.isEmpty())
    return 0;
  nick = selected.first()->text();
  return selected.first()->data(Qt::UserRole).toULongLong();
}

void TSetting::TellDeparted(const QString& nick)
{
  Tell(QStringLiteral("Uživatel %1 se mezitím odpojil.").arg(nick), QStringLiteral("Informace"),
       QMessageBox::Information);
}

void TSetting::Button4Click()
{
  Guarded([this] {
    QString nick;
    // A Departed outcome means the record left after Fill; the nick comes from the snapshot
    // because the engine no longer holds it.
    if (const std::uint64_t id = SelectedUser(nick); id && Server->ToggleRights(id) == ServerU::TOutcome::Departed)
      TellDeparted(nick);
  });
}

void TSetting::Button5Click()
{
  Guarded([this] {
    QString nick;
    if (const std::uint64_t id = SelectedUser(nick); id && Server->KickClient(id) == ServerU::TOutcome::Departed)
      TellDeparted(nick);
  });
}

void TSetting::Button6Click()
{
  // Each click flips the lock; the dialog shows no lock state.
  Guarded([this] { Server->ToggleLock(); });
}

void TSetting::Button7Click()
{
  Guarded([this] { Server->PingAll(); });
}

}  // namespace ServerControl
