#pragma once
// The game's window "Piškvorky": whom to invite (the chat's user list), the invitation to answer,
// the board, what happens, and the buttons that leave the game and end the plug-in.
//
// It lends the session from the chat: sends with SendPluginData, receives through OnPluginData,
// and follows the user list by chaining the main window's OnUsersChanged and OnUserEvent (the chat
// puts every slot back when the plug-in ends). Object names are stable for tests.
#include <array>

#include <QWidget>

#include "GameRules.h"
#include "KlientU.h"

class QComboBox;
class QLabel;
class QPushButton;

namespace Piskvorky {

class TGameWindow : public QWidget {
public:
  TGameWindow(QWidget* mainWindow, KlientU::TKlient& session);
  ~TGameWindow() override;

  // Data from the user of that index in the session's list.
  void DataFrom(int sender, const std::string& data);
  const TGame& Game() const { return State; }

private:
  void Send(const std::optional<TOutgoing>& outgoing);
  void RefreshUsers();
  void UserEvent(int index, KlientU::TUserEventKind kind);
  void Show();
  QString Nick(const std::string& cp1250) const;

  QWidget* MainWindow;
  KlientU::TKlient& Session;
  TGame State;
  QComboBox* Souperi = nullptr;
  QPushButton* Vyzvat = nullptr;
  QLabel* Stav = nullptr;
  QPushButton* Prijmout = nullptr;
  QPushButton* Odmitnout = nullptr;
  std::array<QPushButton*, 9> Pole{};
  QPushButton* Vzdat = nullptr;
  QPushButton* Ukoncit = nullptr;
};

}  // namespace Piskvorky
