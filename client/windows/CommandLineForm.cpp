#include "CommandLineForm.h"

#include <QAbstractItemView>
#include <QCloseEvent>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextEdit>

#include "ServerExports.h"
#include "UiText.h"
#include "WindowEvents.h"

namespace Windows {

namespace {

// Design distances of the two controls from the right and bottom edges of the client area.
constexpr int RightGap = 5;
constexpr int CommandHeight = 21;
constexpr int CommandBottomGap = 11;
constexpr int OutputBottomGap = 39;

// The key typed after it would otherwise stand in the field in the clear.
bool StartsWithKeyCommand(const QString& text)
{
  return text.trimmed().startsWith(QLatin1String("CRYPTPASS"), Qt::CaseInsensitive);
}

}  // namespace

TConsoleLayout ConsoleLayoutFor(QSize client)
{
  const int width = client.width() - RightGap;
  return {QRect(0, 0, width, client.height() - OutputBottomGap),
          QRect(0, client.height() - CommandHeight - CommandBottomGap, width, CommandHeight)};
}

QColor ConsoleKindColor(int kind, const QColor& current)
{
  switch (kind) {
  case 0:
    return Qt::red;
  case 1:
    return Qt::blue;
  case 2:
    return Qt::darkGreen;
  case 3:
    return Qt::black;
  case 4:
    return QColor(0, 0, 128);  // navy
  default:
    return current;
  }
}

QStringList ConsoleCommandItems()
{
  return {QStringLiteral("BROADCAST "), QStringLiteral("SYSMSG "),   QStringLiteral("RENAME "),
          QStringLiteral("SETPORT "),   QStringLiteral("OP "),       QStringLiteral("DEOP "),
          QStringLiteral("KLIENTS"),    QStringLiteral("BANLIST"),   QStringLiteral("BAN "),
          QStringLiteral("DEBAN "),     QStringLiteral("KICK "),     QStringLiteral("PING"),
          QStringLiteral("KEY"),        QStringLiteral("CRYPTPASS ")};
}

TCommandLineForm::TCommandLineForm() : QWidget(nullptr, Qt::Dialog)
{
  setObjectName(QStringLiteral("CommandLineForm"));
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("Command Line"));
  setFixedSize(DesignWidth, DesignHeight);
  move(381, 187);
  setFont(QFont(QStringLiteral("MS Sans Serif"), 8));

  Memo1 = new QTextEdit(this);
  Memo1->setObjectName(QStringLiteral("memo1"));
  Memo1->setReadOnly(true);
  Memo1->setAcceptRichText(false);
  Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  Memo1->document()->setMaximumBlockCount(MaxOutputLines);
  QPalette colours = Memo1->palette();
  colours.setColor(QPalette::Base, Qt::white);
  Memo1->setPalette(colours);
  LineColor = palette().color(QPalette::WindowText);
  Memo1->setTextColor(LineColor);
  Memo1->setPlainText(QStringLiteral("---Init command line---"));

  ComboBox1 = new QComboBox(this);
  ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
  ComboBox1->setEditable(true);
  // What the user types stays out of the list: a key given with CRYPTPASS must not linger there.
  ComboBox1->setInsertPolicy(QComboBox::NoInsert);
  ComboBox1->addItems(ConsoleCommandItems());
  ComboBox1->setCurrentIndex(-1);
  // Keys from the keyboard reach the combo box, which has the focus and hands them to its line edit
  // directly, past the line edit's filters; keys sent to the line edit itself come the other way.
  ComboBox1->installEventFilter(this);
  ComboBox1->lineEdit()->installEventFilter(this);
  connect(ComboBox1->lineEdit(), &QLineEdit::textChanged, this, [this](const QString& text) {
    ComboBox1->lineEdit()->setEchoMode(StartsWithKeyCommand(text) ? QLineEdit::Password : QLineEdit::Normal);
  });
  FormResize();
}

TCommandLineForm::~TCommandLineForm()
{
  // The library must never post to a window that is gone.
  FormClose();
}

void TCommandLineForm::FormCreate()
{
  if (!AssignedServer()) {
    close();
    return;
  }
  Attached = true;
  InitCommandLine(this);
  FormResize();
}

void TCommandLineForm::FormResize()
{
  const TConsoleLayout layout = ConsoleLayoutFor(size());
  Memo1->setGeometry(layout.Output);
  ComboBox1->setGeometry(layout.Command);
}

void TCommandLineForm::WMConsoleOutput()
{
  std::uint8_t kind = 0;
  TServerText text;
  if (!ReadCommand(&kind, &text))
    return;
  LineColor = ConsoleKindColor(kind, LineColor);
  const QString line = ToUi(text.c_str());
  if (!line.isEmpty())
    Append(line);
}

void TCommandLineForm::Append(const QString& line)
{
  QScrollBar* bar = Memo1->verticalScrollBar();
  const bool following = bar->value() == bar->maximum();
  QTextCursor cursor(Memo1->document());
  cursor.movePosition(QTextCursor::End);
  QTextCharFormat format;
  format.setForeground(LineColor);
  cursor.insertBlock();
  cursor.insertText(line, format);
  // Somebody reading older lines is not pulled away from them.
  if (following)
    bar->setValue(bar->maximum());
}

void TCommandLineForm::Edit1KeyDown(int key)
{
  if (key != Qt::Key_Return && key != Qt::Key_Enter)
    return;
  QString text = ComboBox1->currentText();
  if (text.isEmpty())
    return;
  if (text.endsWith(QLatin1Char('\r')))
    text.chop(1);
  TServerText error;
  if (!Command(FromUi(text).c_str(), &error)) {
    // The line stays for the user to correct.
    ShowMessage(this, ToUi(error.c_str()), QStringLiteral("Command Line"), QMessageBox::Critical);
    return;
  }
  ComboBox1->setEditText(QString());
}

bool TCommandLineForm::event(QEvent* event)
{
  if (event->type() == ConsoleLineEvent) {
    WMConsoleOutput();
    return true;
  }
  return QWidget::event(event);
}

bool TCommandLineForm::eventFilter(QObject* watched, QEvent* event)
{
  if ((watched == ComboBox1 || watched == ComboBox1->lineEdit()) && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      Edit1KeyDown(key);
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void TCommandLineForm::closeEvent(QCloseEvent* event)
{
  FormClose();
  event->accept();
}

void TCommandLineForm::resizeEvent(QResizeEvent* event)
{
  QWidget::resizeEvent(event);
  FormResize();
}

void TCommandLineForm::FormClose()
{
  if (!Attached)
    return;
  Attached = false;
  if (AssignedServer())
    CloseCommandLine();
}

}  // namespace Windows
