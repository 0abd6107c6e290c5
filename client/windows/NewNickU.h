#pragma once
// The new-nick dialog: the server refused the nick, and the user types another. It has no working
// close box and Esc does nothing; "OK" is the way out, and it takes no empty nick. GUI thread only.
#include <QDialog>

class QLineEdit;
class QPushButton;

namespace Windows {

class TNewNickF : public QDialog {
public:
  static constexpr int DesignWidth = 282;
  static constexpr int DesignHeight = 113;

  explicit TNewNickF(QWidget* parent);

  // The nick as typed.
  QString Nick() const;

  void reject() override;

protected:
  void closeEvent(QCloseEvent* event) override;

private:
  QLineEdit* NewNick;
  QPushButton* Button1;
};

}  // namespace Windows
