// The main window's answers to the session's events, its message lines and its user list.
#include <filesystem>

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QStandardPaths>
#include <QListWidget>
#include <QMenu>
#include <QRandomGenerator>

#include "LineFormat.h"
#include "MainWindow.h"
#include "NewNickU.h"
#include "StatusPanels.h"
#include "TabEdit.h"
#include "TextCase.h"

namespace Windows {

namespace {

// Formats the message time as zero-padded hours, minutes and seconds, so 9, 5 and 7 give
// "09:05:07". The eight characters and the terminator fit in the 16-byte buffer, and snprintf cuts
// off rather than overruns if a field has more digits than expected.
std::string TimeText(const Protocol::TDateTime& time)
{
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", time.Hour, time.Minute, time.Second);
  return text;
}

// Red marks people coming, going and renaming themselves. Blue marks notices about this client's
// own settings and ignore list.
const QColor NoticeRed = Qt::red;
const QColor NoticeBlue = Qt::blue;

}  // namespace

// Routes each session callback to a method of this window, dropping the session reference because
// the window has only one session. CreateSession calls it right after making the session and
// before the first search, so no event arrives unhandled.
void TForm1::AttachSessionEvents()
{
  using KlientU::TKlient;
  Session->OnMessage = [this](TKlient&, int sender, int recipient, const std::string& text, Protocol::TColor color,
                              const Protocol::TDateTime& time) { OnMessage(sender, recipient, text, color, time); };
  // Panel 0 of the status bar takes the session's status text. Panel 1 holds the nick, panel 2 the
  // computer name and panel 3 the address.
  Session->OnStatus = [this](TKlient&, const std::string& text) { StatusBar1->SetText(0, ToUi(text)); };
  Session->OnUsersChanged = [this](TKlient&) { OnUsersChanged(); };
  Session->OnUserEvent = [this](TKlient&, int index, KlientU::TUserEventKind kind) { OnUserEvent(index, kind); };
  Session->OnNickRequired = [this](TKlient&, std::string& nick) { OnNickRequired(nick); };
  Session->OnFileReceived = [this](TKlient&, const std::string& name) { OnFileReceived(name); };
  // Holding a handler makes the session offer this client as the successor.
  Session->OnServerLost = [this](TKlient&) { OnServerLost(); };
  // On disconnect the shown user list is emptied, so no nick stays selectable for whispers or menu
  // actions.
  Session->OnDisconnected = [this](TKlient&) { UserLists->Clear(); };
  // Sending and receiving share one progress bar handler, told apart by the first argument.
  Session->OnSendProgress = [this](TKlient&, const std::string& name, std::int64_t done, std::int64_t total,
                                   bool ended) { FileProgress(true, name, done, total, ended); };
  Session->OnReceiveProgress = [this](TKlient&, const std::string& name, std::int64_t done, std::int64_t total,
                                      bool ended) { FileProgress(false, name, done, total, ended); };
  Session->OnError = [this](TKlient&, const std::string& text) {
    ShowMessage(this, ToUi(text), QStringLiteral("Chat"), QMessageBox::Critical);
  };
}

void TForm1::AddLine(const QString& text, const QColor& color, TLineStyle style)
{
  Messages->AddLine(text, color, style);
}

// Turns a sender or recipient index into a nick. NotListed is this client's own nick and
// SystemSender is "System". An index inside Session->Users gives that user's nick, and any other
// value gives an empty string.
std::string TForm1::NameOf(int index) const
{
  if (index == KlientU::NotListed)
    return Session->Nick;
  if (index == KlientU::SystemSender)
    return "System";
  if (index >= 0 && index < Session->Users.Count())
    return Session->Users.Item(index).Nick;
  return {};
}

void TForm1::OnMessage(int sender, int recipient, const std::string& text, Protocol::TColor color,
                       const Protocol::TDateTime& time)
{
  const TLineStyle style = sender == KlientU::SystemSender ? TLineStyle::SystemLine : TLineStyle::MessageLine;
  const std::string from = NameOf(sender);
  // Only senders with a non-negative index, that is listed users, are checked against the ignore
  // list, so own and system lines are never filtered by it.
  if (sender >= 0 && IsIgnored(from))
    return;
  const bool toEverybody = recipient == KlientU::Everybody;
  // A message for everybody uses the public format with the localized "everybody" label as
  // recipient. Anything else is a whisper, formatted with the recipient's nick.
  const std::string to = toEverybody ? FromUi(QStringLiteral("Všem")) : NameOf(recipient);
  const std::string& format = toEverybody ? PublicFormat : WhisperFormat;
  // The fields go in as time, sender, text and recipient. An empty result means the format string
  // cannot be applied to them.
  const auto line = ApplyLineFormat(format, {TimeText(time), from, text, to});
  // The message itself is dropped. BadFormatsReported only grows in this file, so each bad format
  // string is reported once per run however many messages use it.
  if (!line) {
    // Said once for each format: a hand-edited settings file can hold one that does not apply.
    if (std::find(BadFormatsReported.begin(), BadFormatsReported.end(), format) == BadFormatsReported.end()) {
      BadFormatsReported.push_back(format);
      AddLine(
          QStringLiteral("Formát zpráv „%1“ v nastavení nelze použít, zprávy podle něj se nezobrazí").arg(ToUi(format)),
          NoticeBlue, TLineStyle::SystemLine);
    }
    return;
  }
  // The line takes the colour the sender chose, converted from the protocol's colour value.
  AddLine(ToUi(*line), ToQColor(color), style);
}

void TForm1::OnUsersChanged()
{
  // A whole new list replaces the shown one. Single joins, leaves and renames come through
  // OnUserEvent instead.
  UserLists->Rebuild(Session->Users);
}

void TForm1::OnUserEvent(int index, KlientU::TUserEventKind kind)
{
  using Kind = KlientU::TUserEventKind;
  // Read before the switch: at the moment of the event Session->Users still holds a leaving user,
  // whose nick the Left case reads by index.
  const int count = Session->Users.Count();
  switch (kind) {
  case Kind::Joined:
    UserLists->Add(Session->Users.Item(index).Nick);
    AddLine(QStringLiteral("Přišel ") + ToUi(Session->Users.Item(index).Nick), NoticeRed, TLineStyle::SystemLine);
    break;
  // The notice is written while the row still exists. Recount gets count - 1 because the session's
  // list still counts the leaver, and the early return skips the Recount(count) below.
  case Kind::Left:
    AddLine(QStringLiteral("Odešel ") + ToUi(Session->Users.Item(index).Nick), NoticeRed, TLineStyle::SystemLine);
    UserLists->Remove(index);
    UserLists->Recount(count - 1);
    return;
  case Kind::NickChanged: {
    // The old nick comes from the shown list, which has not been renamed yet. The new one comes
    // from the session.
    const std::string old = UserLists->Nick(index);
    const std::string& now = Session->Users.Item(index).Nick;
    AddLine(QStringLiteral("Uživatel %1 změnil nick na %2").arg(ToUi(old), ToUi(now)), NoticeRed,
            TLineStyle::SystemLine);
    // Ignore entries matching the old nick (ASCII case ignored) take the new one, so an ignored
    // user stays ignored after renaming.
    for (std::string& ignored : IgnoreList)
      if (Protocol::SameTextAscii(ignored, old))
        ignored = now;
    UserLists->Rename(index, now);
    break;
  }
  // Other kinds of event only bring the count up to date.
  default:
    break;
  }
  UserLists->Recount(count);
}

// The session asks for a nick through the reference argument. If the dialog is cancelled, a random
// digit from 0 to 9 is appended to the current nick, so "abc" may become "abc4". Either way the
// result is saved and shown in panel 1.
void TForm1::OnNickRequired(std::string& nick)
{
  TNewNickF dialog(this);
  if (dialog.exec() == QDialog::Accepted)
    nick = FromUi(dialog.Nick());
  else
    nick = (Session ? Session->Nick : std::string()) + static_cast<char>('0' + QRandomGenerator::global()->bounded(10));
  WriteSetting("Klient", "Nick", nick);
  StatusBar1->SetText(1, ToUi(nick));
}

// The session has already stored the file at ReceivedFilePath. The user picks a destination, and
// the file is moved there from the store.
void TForm1::OnFileReceived(const std::string& fileName)
{
  const QString stored = Session->ReceivedFilePath(fileName);
  QFileDialog dialog(this, QStringLiteral("Uložit přijatý soubor %1").arg(ToUi(fileName)));
  dialog.setObjectName(QStringLiteral("SaveDialog1"));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  // Where people look for what they were sent, not wherever the program was started from.
  const QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
  // The home folder is used when the platform gives no downloads location or the folder does not
  // exist.
  dialog.setDirectory(!downloads.isEmpty() && QDir(downloads).exists() ? downloads : QDir::homePath());
  dialog.selectFile(ToUi(fileName));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
    return;  // the file stays in the received-files folder
  const std::filesystem::path from = stored.toStdString();
  const std::filesystem::path to = dialog.selectedFiles().front().toStdString();
  std::error_code error;
  // A rename replaces the target in one step; across file systems the bytes are copied instead.
  std::filesystem::rename(from, to, error);
  // Only a cross-device rename falls back to copying, overwriting any existing target and then
  // deleting the stored copy. Any other rename error goes straight to the message below.
  if (error == std::errc::cross_device_link) {
    error.clear();
    if (std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, error))
      std::filesystem::remove(from, error);
  }
  // The message names the target, the system's error text and the folder where the file still
  // lies.
  if (error)
    ShowMessage(this,
                QStringLiteral("Soubor se nepodařilo uložit do %1: %2\nZůstává v %3")
                    .arg(QString::fromStdString(to.string()), QString::fromStdString(error.message()), stored),
                QStringLiteral("Chyba"), QMessageBox::Critical);
}

void TForm1::OnServerLost()
{
  // Only the server starts here: the session connects to it by itself.
  HostServer();
}

// Nicks match regardless of ASCII letter case, so "BOB" and "bob" count as the same user.
bool TForm1::IsIgnored(const std::string& nick) const
{
  return std::any_of(IgnoreList.begin(), IgnoreList.end(),
                     [&](const std::string& ignored) { return Protocol::SameTextAscii(ignored, nick); });
}

// Only nicks currently in the user list can be ignored. The list's spelling is stored, so typing
// "bob" for "Bob" stores "Bob". The notice appears even if the nick was already ignored, but no
// duplicate entry is added.
void TForm1::Ignore(const std::string& nick)
{
  const int index = Session ? Session->Users.IndexOf(nick) : KlientU::NotListed;
  if (index < 0)
    return;
  if (!IsIgnored(nick))
    IgnoreList.push_back(Session->Users.Item(index).Nick);
  AddLine(QStringLiteral("Uživatel %1 bude ignorován").arg(ToUi(nick)), NoticeBlue, TLineStyle::SystemLine);
}

// Removes every entry matching the nick (case-insensitive). Nothing is printed when the nick was
// not ignored.
void TForm1::Deignore(const std::string& nick)
{
  if (!IsIgnored(nick))
    return;
  std::erase_if(IgnoreList, [&](const std::string& ignored) { return Protocol::SameTextAscii(ignored, nick); });
  AddLine(QStringLiteral("Uživatel %1 již nebude ignorován").arg(ToUi(nick)), NoticeBlue, TLineStyle::SystemLine);
}

// The nick is checked against the user list before the dialog opens and looked up again after it
// closes. The session is checked again too, because either can change while the modal dialog runs.
void TForm1::SendFileTo(const std::string& nick)
{
  if (!Session || Session->Users.IndexOf(nick) < 0)
    return;
  QFileDialog dialog(this, QStringLiteral("Poslat soubor uživateli %1").arg(ToUi(nick)));
  dialog.setObjectName(QStringLiteral("OpenDialog1"));
  dialog.setFileMode(QFileDialog::ExistingFile);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty() || !Session)
    return;
  const QString path = dialog.selectedFiles().front();
  // The list may have changed while the dialog was open: the file goes to this nick or nowhere.
  const int recipient = Session->Users.IndexOf(nick);
  if (recipient < 0) {
    ShowMessage(this, QStringLiteral("Uživatel %1 už není připojen, soubor nebyl poslán.").arg(ToUi(nick)),
                QStringLiteral("Poslat soubor"), QMessageBox::Information);
    return;
  }
  // Only std::runtime_error is turned into a warning box; other exceptions pass on to the caller.
  try {
    Session->SendFile(path, recipient);
  } catch (const std::runtime_error& failure) {
    ShowMessage(this, QStringLiteral("Soubor se nepodařilo poslat.\n%1").arg(QString::fromUtf8(failure.what())),
                QStringLiteral("Poslat soubor"), QMessageBox::Warning);
  }
}

// SettingsFile is null when loading failed at start-up. Each write then shows an error instead of
// writing.
void TForm1::WriteSetting(const char* section, const char* key, const std::string& value)
{
  if (!SettingsFile) {
    ShowMessage(this, QStringLiteral("Nastavení nelze uložit: soubor Nastaveni.ini se nepodařilo načíst."),
                QStringLiteral("Chyba"), QMessageBox::Critical);
    return;
  }
  Guarded([&] { SettingsFile->WriteString(section, key, value); });
}

void TForm1::BuildUserList()
{
  Uzivatele->setContextMenuPolicy(Qt::CustomContextMenu);
  // A double click puts the nick into the input line.
  connect(Uzivatele, &QListWidget::itemDoubleClicked, this, [this] { UzivateleDblClick(); });
  connect(Uzivatele, &QListWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    // A right press selects the user under the pointer first, as a left one would.
    if (QListWidgetItem* item = Uzivatele->itemAt(at))
      Uzivatele->setCurrentItem(item);
    // Captions and the check mark are set for the selected row before the menu appears.
    PopupMenu2Popup();
    PopupMenu2->popup(Uzivatele->viewport()->mapToGlobal(at));
  });
  // Every item of the user menu goes to one handler, which tells the items apart by their
  // position.
  connect(PopupMenu2, &QMenu::triggered, this, [this](QAction* item) { Guarded([&] { Poslatsoubor1Click(item); }); });
}

// Appends the double-clicked nick to whatever is typed. When the input was empty, the text equals
// the nick and " : " is added, giving "Bob : ". SetInputText lifts the length limit if the result
// needs it, and the cursor goes to the end.
void TForm1::UzivateleDblClick()
{
  const int row = Uzivatele->currentRow();
  if (row < 0)
    return;
  QString text = InputLine->text() + Uzivatele->item(row)->text();
  if (text == Uzivatele->item(row)->text())
    text += QStringLiteral(" : ");
  SetInputText(text);
  InputLine->setFocus();
  InputLine->setCursorPosition(static_cast<int>(text.size()));
}

void TForm1::PopupMenu2Popup()
{
  const int row = Uzivatele->currentRow();
  // The selected row must also exist in the shown list's own count before its nick is read.
  if (row < 0 || row >= UserLists->Count())
    return;
  const QList<QAction*> items = PopupMenu2->actions();
  // The menu's order is relied on: item 0 shows the nick, item 1 sends a file and item 2 is the
  // checkable ignore switch.
  items[0]->setText(PlainCaption(ToUi(UserLists->Nick(row))));
  items[2]->setChecked(IsIgnored(UserLists->Nick(row)));
}

void TForm1::Poslatsoubor1Click(QAction* item)
{
  const int row = Uzivatele->currentRow();
  if (row < 0 || row >= UserLists->Count())
    return;
  const std::string nick = UserLists->Nick(row);
  const QList<QAction*> items = PopupMenu2->actions();
  // Item 0 only shows the nick, so a click on it does nothing.
  if (item == items[1]) {
    SendFileTo(nick);
  } else if (item == items[2]) {
    // Qt has already turned the check mark over: checked now means the user was not ignored.
    if (item->isChecked())
      Ignore(nick);
    else
      Deignore(nick);
    // The mark is set again from the real state, since Ignore leaves a nick that is not in the
    // user list unignored.
    item->setChecked(IsIgnored(nick));
  }
}

}  // namespace Windows
