#pragma once
// The server's settings dialog: port, topic, cipher password and ban list, applied on "OK"; the
// users with "OP" and "Kick", the lock and an immediate keep-alive cycle, which act at once.
//
// It reaches the engine only through the engine's public operations, each of which takes the
// engine lock for itself: the connection threads go on serving users while the dialog is open.
// The user list is a snapshot taken by Fill; each item keeps the identity of its record
// (TClientFacts::Id), so "OP" and "Kick" act on that record or, when it has left, on nobody.
#include <QDialog>
#include <QString>
#include <QStringList>

#include "ServerU.h"

class QAction;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPushButton;

namespace ServerControl {

class TSetting : public QDialog {
public:
  static constexpr int DesignWidth = 396;
  static constexpr int DesignHeight = 238;

  explicit TSetting(QWidget* parent = nullptr);

  // Shows the engine's settings and users as they are now; the dialog works on that engine.
  void Fill(ServerU::TServer& server);

  void Button1Click();  // "OK"
  void Button2Click();  // "Storno"
  void Button3Click();  // "Přidej"
  void Sma1Click();     // "Smaž"
  void Button4Click();  // "OP"
  void Button5Click();  // "Kick"
  void Button6Click();  // "Zamkni server"
  void Button7Click();  // "PING"

  QGroupBox* GroupBox1;
  QLineEdit* PortE;
  QLineEdit* TopicE;
  QLineEdit* PasswordE;
  QPushButton* Button6;
  QPushButton* Button7;
  QGroupBox* GroupBox2;
  QLabel* Label2;
  QListWidget* Users;
  QPushButton* Button4;
  QPushButton* Button5;
  QLabel* Label1;
  QListWidget* BanList;
  QMenu* PopupMenu1;
  QAction* Sma1;
  QLineEdit* Edit1;
  QPushButton* Button3;
  QPushButton* Button1;
  QPushButton* Button2;

private:
  // Runs a handler; an error from the engine is shown in a message box and the dialog stays.
  template <typename THandler>
  void Guarded(THandler&& handler);
  // The port step of "OK"; false when "OK" must stop there (the dialog stays open).
  bool ApplyPort();
  QStringList BanListItems() const;
  // The record the selected user item names; 0 without a selection.
  std::uint64_t SelectedUser(QString& nick) const;
  void TellDeparted(const QString& nick);
  void Tell(const QString& text, const QString& caption, int icon);

  ServerU::TServer* Server = nullptr;  // not owned
  // What Fill showed: "OK" applies only what was edited since.
  int ShownPort = 0;
  QString ShownTopic;
  QString ShownKey;
  QStringList ShownBanList;
};

}  // namespace ServerControl
