#pragma once
// The console window of a server hosted in this process: the server's console output in colours by
// kind, and a command line whose list offers the console's commands. At most one is open; it frees
// itself when it closes.
//
// The server library posts ConsoleLineEvent to the window whenever a line waits; the window fetches
// one line per event, so a busy server never blocks the GUI thread for long.
#include <QColor>
#include <QRect>
#include <QSize>
#include <QStringList>
#include <QWidget>

class QComboBox;
class QTextEdit;

namespace Windows {

// Where the output and the command line stand in a client area of `client`: the output fills it
// above the command line, which lies along the bottom edge, both across the whole width.
struct TConsoleLayout {
  QRect Output;
  QRect Command;
};
TConsoleLayout ConsoleLayoutFor(QSize client);

// The colour of a console line of `kind`; kinds without a colour of their own keep `current`.
QColor ConsoleKindColor(int kind, const QColor& current);

// The console commands offered in the list; those that take an argument end with a blank.
QStringList ConsoleCommandItems();

class TCommandLineForm : public QWidget {
public:
  static constexpr int DesignWidth = 350;
  static constexpr int DesignHeight = 296;
  // Older lines leave the output once it holds this many.
  static constexpr int MaxOutputLines = 10000;

  TCommandLineForm();
  ~TCommandLineForm() override;

  // Attaches the window to the hosted server, or closes it when there is none.
  void FormCreate();
  void FormResize();
  // Fetches one waiting console line and appends it in its kind's colour.
  void WMConsoleOutput();
  // Enter in the command line: the line goes to the console interpreter and the field empties.
  void Edit1KeyDown(int key);

  QTextEdit* Output() const { return Memo1; }
  QComboBox* CommandLine() const { return ComboBox1; }

protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

private:
  void Append(const QString& line);
  void FormClose();

  QTextEdit* Memo1 = nullptr;
  QComboBox* ComboBox1 = nullptr;
  QColor LineColor;
  bool Attached = false;
};

}  // namespace Windows
