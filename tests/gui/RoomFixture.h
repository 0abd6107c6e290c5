#pragma once
// A main window in a room: a real engine on loopback with Ann, Bob and Cyril joined as scripted
// line clients, and the window started as Petr, its lists filled.
#include <QComboBox>
#include <QListWidget>
#include <QRegularExpression>

#include "GuiFixture.h"
#include "LineClient.h"
#include "RichEditSmajl.h"
#include "TabEdit.h"

namespace Testing {

class TRoomFixture : public TGuiFixture {
protected:
  void SetUp() override;
  void TearDown() override;

  // Starts the window (from WindowSource, when set) and waits until it shows the room.
  void StartRoomWindow();
  // The three lists of the window hold the session's users, in its order.
  void ExpectListsMatchSession();
  QStringList UserItems() const;
  QStringList WhisperItems() const;
  // The lines of the smiley view, as text.
  QStringList ShownLines() const;
  // Waits until a line of the smiley view matches `pattern` (a whole line) and returns it.
  const Controls::TStringRES* WaitForLine(const QString& pattern, std::chrono::milliseconds bound = 5s);

  // Waits until the engine has read `line` from that address.
  bool WaitForLineFrom(const std::string& ip, const std::string& line, std::chrono::milliseconds bound = 5s);
  // What a line client reads up to and including the first line that starts with `prefix`.
  static std::vector<std::string> LinesUntil(TLineClient& client, const std::string& prefix);

  std::vector<std::unique_ptr<TLineClient>> Room;  // Ann, Bob, Cyril
  std::unique_ptr<Windows::TForm1> Window;
  std::string WindowSource;  // the window's address on loopback; empty: the system's choice
};

}  // namespace Testing
