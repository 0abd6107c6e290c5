// The main window's input line: sending, the local commands, pasting and sending, the smiley
// palette's codes, and the bar of files on their way.
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QScrollBar>
#include <QTabWidget>

#include "LocalCommand.h"
#include "MainWindow.h"
#include "SmileyPalette.h"
#include "StatusPanels.h"
#include "TabEdit.h"
#include "TextCase.h"
#include "TransferBar.h"

namespace Windows {

namespace {

constexpr int TypedLimit = 250;

}  // namespace

void TForm1::Button3Click()
{
  const QString text = InputLine->text();
  // setText, not clear: it also empties the undo history, which may hold a key.
  InputLine->setText(QString());
  SendText(text);
}

void TForm1::SendText(const QString& text)
{
  if (!Session)
    return;
  if (text.startsWith(QLatin1Char('/'))) {
    const std::string rest = FromUi(text.mid(1));
    if (!LocalCommand(rest))
      Session->SendCommand(rest);
    return;
  }
  const std::string& target = UserLists->WhisperTarget();
  const int recipient = target.empty() ? KlientU::NotListed : Session->Users.IndexOf(target);
  if (!target.empty() && recipient < 0) {
    // Never to everybody what was meant for one.
    AddLine(QStringLiteral("Uživatel %1 tu už není, zpráva nebyla poslána").arg(ToUi(target)), Qt::blue,
            TLineStyle::SystemLine);
    return;
  }
  Session->SendMessage(FromUi(text), recipient);
}

bool TForm1::LocalCommand(const std::string& line)
{
  const TLocalCommand command = SplitLocalCommand(line);
  const std::string& argument = command.Argument;
  if (command.Word == "NICK") {
    if (argument.empty())
      return true;  // nobody is called nothing
    Session->SetNick(argument);
    WriteSetting("Klient", "Nick", argument);
    StatusBar1->SetText(1, ToUi(argument));
  } else if (command.Word == "CLEAR") {
    Messages->Clear();
  } else if (command.Word == "RECONNECT") {
    Session->SearchAndConnect();
  } else if (command.Word == "SENDFILE") {
    SendFileTo(argument);
  } else if (command.Word == "IGNORE") {
    Ignore(argument);
  } else if (command.Word == "DEIGNORE") {
    Deignore(argument);
  } else if (command.Word == "CRYPTPASS") {
    Session->Key = argument;
  } else {
    return false;
  }
  return true;
}

void TForm1::Edit1Change()
{
  const bool secret = Protocol::AsciiUpper(FromUi(InputLine->text().left(10))) == "/CRYPTPASS";
  const QLineEdit::EchoMode mode = secret ? QLineEdit::Password : QLineEdit::Normal;
  if (InputLine->echoMode() != mode) {
    InputLine->setEchoMode(mode);
    if (secret)
      InputLine->setCursorPosition(static_cast<int>(InputLine->text().size()));
  }
  // A text the program made longer than the typed limit keeps its length; typing stops at the limit.
  if (InputLine->maxLength() > TypedLimit && InputLine->text().size() <= TypedLimit)
    InputLine->setMaxLength(TypedLimit);
}

void TForm1::SetInputText(const QString& text)
{
  if (text.size() > InputLine->maxLength())
    InputLine->setMaxLength(static_cast<int>(text.size()));
  InputLine->setText(text);
}

void TForm1::InsertInput(const QString& code)
{
  const qsizetype length = InputLine->text().size() - InputLine->selectedText().size() + code.size();
  if (length > InputLine->maxLength())
    InputLine->setMaxLength(static_cast<int>(length));
  InputLine->insert(code);
}

void TForm1::Vloitaposlat1Click()
{
  const QString clipboard = QApplication::clipboard()->text();
  if (clipboard.isEmpty())
    return;
  Button3Click();
  // Each line alone: a line break inside one message would start a line of the protocol.
  for (const std::string& line : PastedLines(FromUi(clipboard)))
    SendText(ToUi(line));
}

void TForm1::BuildSmileyPalette()
{
  QWidget* tab = ScrollBar1->parentWidget();
  // Only the tab in front is laid out; the others take its size when they come forward.
  tab->setGeometry(PageControl1->currentWidget()->geometry());
  Palette = new TSmileyPalette(tab, ScrollBar1, *SmileyImages, [this](const QString& code) { InsertInput(code); });
  Palette->BuildSmileyPalette();
  SmileysPerRow = Palette->SmileysPerRow();
}

void TForm1::FileProgress(bool sending, const std::string& name, std::int64_t done, std::int64_t total, bool ended)
{
  Transfers->Progress(sending, ToUi(name), done, total, ended);
}

}  // namespace Windows
