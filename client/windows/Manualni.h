#pragma once
// The connect dialog: search the network for every server, see each one's topic, or type an
// address and a port, and connect the session to it.
//
// The session is lent by the main window and not owned. The search and the connect wait while
// events run; meanwhile the dialog's buttons are disabled and it cannot be closed, so it is never
// freed under its own handler. A failed connect leaves the user on the server the session was on
// before. GUI thread only.
#include <QDialog>

#include "KlientU.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace Windows {

class TStatusPanels;

// The port typed: a decimal number from 1 to 65535. Throws std::invalid_argument with a message for
// the user otherwise.
int ReadPortText(const QString& text);

class Tmanualni : public QDialog {
public:
  static constexpr int DesignWidth = 217;
  static constexpr int DesignHeight = 210;

  // The port field starts with the session's chat port (2000 unless the environment says other).
  Tmanualni(QWidget* parent, KlientU::TKlient* session);

  // Lent, not owned; may be null (then "Připojit" only fills in the address).
  KlientU::TKlient* Session = nullptr;

  // "Připojit"
  void Button1Click();
  // "Storno"
  void Button2Click();
  // "Najdi servery"
  void Button3Click();
  // The address was typed (no item is selected any more) or an item was picked.
  void ENameChange();

  // The item of the server list the address stands for, or -1 once the user has typed.
  int SelectedServer() const { return Selected; }

  void reject() override;

private:
  // Runs `step`, which waits, with the dialog held open and its buttons disabled; an error it
  // throws is shown in a message box.
  template <typename TStep>
  void Waiting(TStep&& step);
  void SetControlsEnabled(bool enabled);
  void FitButtons();
  void Connect();
  void FindServers();

  QLabel* Banner;
  QComboBox* EName;
  QLineEdit* EPort;
  QPushButton* Button1;
  QPushButton* Button2;
  QPushButton* Button3;
  QProgressBar* ProgressBar1;
  TStatusPanels* StatusBar1;
  int Selected = -1;
  int Busy = 0;
};

}  // namespace Windows
