/*
 * Keeps four lists in step: Nicks, the user list and the input's tab list, all indexed alike, and
 * the whisper box, whose item 0 is "Všem" and item i + 1 is nick i. Target holds the chosen
 * whisper nick; every programmatic change sets Updating so that TargetChosen ignores the box's own
 * signals, and Reselect then puts the box back on Target or, when that nick is gone, reports it
 * through OnTargetGone.
 */
#include "UserLists.h"

#include <QComboBox>
#include <QListWidget>
#include <QSignalBlocker>

#include "TabEdit.h"
#include "TextCase.h"
#include "UiText.h"
#include "Users.h"

namespace Windows {

namespace {

QString EverybodyItem(int count)
{
  return QStringLiteral("Všem (%1)").arg(count);
}

}  // namespace

TUserLists::TUserLists(QListWidget* users, QComboBox* whisper, Controls::TTabEdit* input)
    : Users(users),
      Whisper(whisper),
      Input(input)
{
  QObject::connect(Whisper, &QComboBox::currentIndexChanged, Whisper, [this](int item) { TargetChosen(item); });
}

void TUserLists::TargetChosen(int item)
{
  if (Updating)
    return;
  // Item 0 and any index out of range mean whisper to nobody.
  Target = item >= 1 && item <= Count() ? Nick(item - 1) : std::string();
}

void TUserLists::Rebuild(const KlientU::TUsers& users)
{
  Updating = true;
  Users->clear();
  Whisper->clear();
  Input->TabList.clear();
  Nicks.clear();
  Whisper->addItem(EverybodyItem(users.Count()));
  for (const KlientU::TUser& user : users.Items) {
    Nicks.push_back(user.Nick);
    Users->addItem(ToUi(user.Nick));
    Whisper->addItem(ToUi(user.Nick));
    Input->TabList.append(ToUi(user.Nick));
  }
  Updating = false;
  Reselect();
}

void TUserLists::Add(const std::string& nick)
{
  Updating = true;
  Nicks.push_back(nick);
  Users->addItem(ToUi(nick));
  Whisper->addItem(ToUi(nick));
  Input->TabList.append(ToUi(nick));
  Updating = false;
}

void TUserLists::Rename(int index, const std::string& nick)
{
  // Whether the renamed user is the target is read before Nicks is overwritten, so the target
  // follows the new nick.
  const bool target = !Target.empty() && Protocol::SameTextAscii(Target, Nick(index));
  Nicks.at(static_cast<std::size_t>(index)) = nick;
  Users->item(index)->setText(ToUi(nick));
  Input->TabList[index] = ToUi(nick);
  Updating = true;
  Whisper->setItemText(index + 1, ToUi(nick));
  Updating = false;
  if (target)
    Target = nick;
}

void TUserLists::Remove(int index)
{
  Updating = true;
  Nicks.erase(Nicks.begin() + index);
  delete Users->takeItem(index);
  Input->TabList.removeAt(index);
  Whisper->removeItem(index + 1);
  Updating = false;
  Reselect();
}

void TUserLists::Recount(int count)
{
  Updating = true;
  Whisper->setItemText(0, EverybodyItem(count));
  Updating = false;
}

void TUserLists::Clear()
{
  Updating = true;
  Users->clear();
  Whisper->clear();
  Whisper->addItem(EverybodyItem(0));
  Input->TabList.clear();
  Nicks.clear();
  Updating = false;
  Reselect();
}

void TUserLists::Reselect()
{
  int item = 0;
  if (!Target.empty())
    for (int i = 0; i < Count(); ++i)
      if (Protocol::SameTextAscii(Nick(i), Target))
        item = i + 1;
  Updating = true;
  Whisper->setCurrentIndex(item);
  Updating = false;
  // The target is cleared before the callback runs, so the callback sees no target left.
  if (item == 0 && !Target.empty()) {
    const std::string gone = Target;
    Target.clear();
    if (OnTargetGone)
      OnTargetGone(gone);
  }
}

}  // namespace Windows
