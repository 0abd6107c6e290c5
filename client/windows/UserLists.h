#pragma once
// The three places of the main window that show who is present: the user list `Uzivatele`, the
// whisper target list `Septani` (item 0 "Všem (n)", then the nicks) and the completion list of the
// input line. They always hold the session's user list in its order; `Septani` has one item more.
//
// The whisper target is kept by nick, not by row: when users above it come and go it stays with its
// user, and when its user leaves the target falls back to everybody and OnTargetGone says so, so
// that a whisper never reaches somebody the user did not choose. GUI thread only.
#include <functional>
#include <string>
#include <vector>

class QComboBox;
class QListWidget;

namespace Controls {
class TTabEdit;
}
namespace KlientU {
class TUsers;
}

namespace Windows {

class TUserLists {
public:
  TUserLists(QListWidget* users, QComboBox* whisper, Controls::TTabEdit* input);

  // The session replaced its list: everything anew.
  void Rebuild(const KlientU::TUsers& users);
  // User `index` arrived (appended) or changed its nick.
  void Add(const std::string& nick);
  void Rename(int index, const std::string& nick);
  // User `index` is leaving.
  void Remove(int index);
  // Item 0 of the whisper list for `count` other users.
  void Recount(int count);
  // Nobody is present (the session disconnected).
  void Clear();

  int Count() const { return static_cast<int>(Nicks.size()); }
  const std::string& Nick(int index) const { return Nicks.at(static_cast<std::size_t>(index)); }
  // The nick the input line whispers to; empty for everybody.
  const std::string& WhisperTarget() const { return Target; }

  // Told the nick of a whisper target that left, after the target fell back to everybody.
  std::function<void(const std::string& nick)> OnTargetGone;

private:
  // Selects the target's row again, or everybody when it is gone.
  void Reselect();
  void TargetChosen(int item);

  QListWidget* Users;
  QComboBox* Whisper;
  Controls::TTabEdit* Input;
  std::vector<std::string> Nicks;  // Windows-1250, as the session holds them
  std::string Target;
  bool Updating = false;
};

}  // namespace Windows
