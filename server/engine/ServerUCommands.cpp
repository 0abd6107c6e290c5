// Administration: the users' "CMD" commands and the host's operations, one implementation each,
// and the server's notices.
#include "ServerU.h"

#include <algorithm>

#include "Fields.h"
#include "LineCodes.h"
#include "TextCase.h"

namespace ServerU {
namespace {

// Two values for a notice that names both, as NoticeText takes them.
std::string Pair(const std::string& first, const std::string& second)
{
  return first + std::string(Protocol::Separator) + second;
}

}  // namespace

std::string TServer::TActor::Name() const
{
  // The host has no record, so it appears under SystemNick in every notice.
  return User ? User->Nick : std::string(Protocol::SystemNick);
}

// ---- the users' commands

void TServer::ExecuteCommand(const std::string& payload, const TClient& sender)
{
  // The word up to the first blank, uppercased, picks the command, so "op" matches OP; the
  // argument is everything after that one blank, blanks kept, and empty when there is none.
  const std::size_t blank = payload.find(' ');
  const std::string word = Protocol::AsciiUpper(payload.substr(0, blank));
  const std::string argument = blank == std::string::npos ? std::string() : payload.substr(blank + 1);
  const TActor actor{sender};
  const auto adminOnly = [&](auto run) {
    // Plain users get NoRight naming the command, and the operation never runs; for others only an
    // UnknownNick outcome is reported, while Done and Unchanged add nothing here.
    if (sender->Rights == Protocol::TRights::User)
      Announce(TNotice::NoRight, word, sender);
    else if (run() == TOutcome::UnknownNick)
      Announce(TNotice::UnknownNick, argument, sender);
  };
  // INFO and TOPIC are open to every user, the rest need more than User rights; KEY always counts
  // as Done.
  if (word == "OP")
    adminOnly([&] { return SetRightsBy(actor, argument, Protocol::TRights::Admin); });
  else if (word == "DEOP")
    adminOnly([&] { return SetRightsBy(actor, argument, Protocol::TRights::User); });
  else if (word == "BAN")
    adminOnly([&] { return BanBy(actor, argument); });
  else if (word == "DEBAN")
    adminOnly([&] { return UnbanBy(actor, argument); });
  else if (word == "KICK")
    adminOnly([&] { return KickBy(actor, argument); });
  else if (word == "KEY")
    adminOnly([&] { return ToggleLockBy(actor), TOutcome::Done; });
  else if (word == "INFO")
    CommandInfo(sender, argument);
  else if (word == "TOPIC")
    SetTopicBy(actor, argument);
  else
    Announce(TNotice::UnknownCommand, word, sender);
}

void TServer::CommandInfo(const TClient& sender, const std::string& argument)
{
  // Checked first because Announce's Info branch uses the record it finds without testing it.
  if (!State.Clients.FindNick(argument)) {
    Announce(TNotice::UnknownNick, argument, sender);
    return;
  }
  Announce(TNotice::Info, argument, sender);
}

// ---- the operations, whoever acts

TOutcome TServer::SetRightsBy(const TActor& actor, const std::string& nick, Protocol::TRights rights)
{
  const TClient target = State.Clients.FindNick(nick);
  if (!target)
    return TOutcome::UnknownNick;
  return SetRightsOf(actor, target, nick, rights);
}

TOutcome TServer::SetRightsOf(const TActor& actor, const TClient& target, const std::string& named,
                              Protocol::TRights rights)
{
  // Chosen from the requested rights alone, before it is known whether anything changes.
  const TNotice notice = rights == Protocol::TRights::Admin ? TNotice::NowAdmin : TNotice::NoLongerAdmin;
  // The console sets rights unconditionally, even on the server's own user, and sends no
  // RightsChanged line.
  if (!actor.User && !actor.ByUsersRule) {
    // The console's change reaches the users as a notice only: their lists keep the old rights.
    target->Rights = rights;
    Announce(notice, target->Nick, nullptr);
    return TOutcome::Done;
  }
  // A user raises plain users and lowers admins; the server's own user stays as it is.
  const Protocol::TRights from =
      rights == Protocol::TRights::Admin ? Protocol::TRights::User : Protocol::TRights::Admin;
  // OP on an Admin or the Server record finds rights other than User and returns Unchanged with no
  // notice; DEOP on a User or the Server record fails the same way.
  if (target->Rights != from)
    return TOutcome::Unchanged;
  target->Rights = rights;
  // The target is left out of the RightsChanged line, but the notice below reaches everybody.
  BroadcastExcept(Protocol::Code::RightsChanged + target->Nick + Protocol::RightsDigit(rights), target.get());
  Announce(notice, named, nullptr);
  return TOutcome::Done;
}

TOutcome TServer::BanBy(const TActor& actor, const std::string& entry)
{
  // An entry IsBanned already matches is not added again and nothing is announced.
  if (IsBanned(entry))
    return TOutcome::Unchanged;
  State.BanList.push_back(entry);
  // The notice names the entry and the actor, for example "bob" and System when the host bans bob.
  Announce(TNotice::Banned, Pair(entry, actor.Name()), nullptr);
  // An address is not closed here: its client goes at its next line.
  if (const TClient target = State.Clients.FindNick(entry); target && target->Connection)
    CloseClient(target);
  return TOutcome::Done;
}

TOutcome TServer::UnbanBy(const TActor& actor, const std::string& entry)
{
  auto& list = State.BanList;
  // Case-insensitive match; only the first matching entry goes, so a duplicate left by SetBanList
  // stays in force, and a miss counts as UnknownNick.
  const auto found =
      std::find_if(list.begin(), list.end(), [&](const std::string& e) { return Protocol::SameTextAnsi(e, entry); });
  if (found == list.end())
    return TOutcome::UnknownNick;
  list.erase(found);
  Announce(TNotice::Unbanned, Pair(entry, actor.Name()), nullptr);
  return TOutcome::Done;
}

TOutcome TServer::KickBy(const TActor& actor, const std::string& nick)
{
  const TClient target = State.Clients.FindNick(nick);
  if (!target)
    return TOutcome::UnknownNick;
  KickOf(actor, target, nick);
  return TOutcome::Done;
}

void TServer::KickOf(const TActor& actor, const TClient& target, const std::string& named)
{
  // The kicked user reads the notice too, before the connection closes.
  Announce(TNotice::Kicked, Pair(named, actor.Name()), nullptr);
  // Reached by identity too, so the record may already be removed or have no connection; then only
  // the notice goes out.
  if (!target->Removed && target->Connection)
    CloseClient(target);
}

void TServer::ToggleLockBy(const TActor& actor)
{
  // Each call flips the flag, so two KEY commands in a row leave it as it was.
  State.Locked = !State.Locked;
  Announce(State.Locked ? TNotice::Locked : TNotice::Unlocked, actor.Name(), nullptr);
}

void TServer::SetTopicBy(const TActor& actor, const std::string& topic)
{
  // Any user may set it, and an empty argument stores "()".
  StoreTopic(topic);
  Announce(TNotice::TopicSet, Pair(actor.Name(), topic), nullptr);
}

void TServer::StoreTopic(const std::string& topic)
{
  // Stored as the welcome notice shows it; the users' topic probe gets it without parentheses.
  State.Topic = "(" + topic + ")";
}

void TServer::Announce(TNotice kind, const std::string& name, const TClient& target)
{
  // Missed pings become seconds: at a 10000 ms interval, 3 missed give 30 s, and the timeout given
  // to every notice is 10000 × 12 / 1000 = 120 s.
  const std::int64_t intervalMs = Config.PingInterval.count();
  TInfoFacts info;
  if (kind == TNotice::Info) {
    const TClient record = State.Clients.FindNick(name);
    info = {record->Nick, Protocol::RightsName(record->Rights), record->PeerIP(),
            record->MissedPings * intervalMs / 1000};
  }
  const std::string text = NoticeText(kind, name, intervalMs * MaxMissedPings / 1000, info);
  // KeyChanged always goes to everyone whatever target was given; a null target means every client
  // with a nick.
  Notice(text, kind == TNotice::KeyChanged ? nullptr : target);
}

// ---- the host's entry points

TOutcome TServer::Ban(const std::string& entry)
{
  // Each host entry point takes the engine lock once and passes an empty actor, so it acts as
  // System and, for rights, by the console rule.
  std::lock_guard lock(Lock);
  return BanBy({}, entry);
}

TOutcome TServer::Unban(const std::string& entry)
{
  std::lock_guard lock(Lock);
  return UnbanBy({}, entry);
}

TOutcome TServer::Kick(const std::string& nick)
{
  std::lock_guard lock(Lock);
  return KickBy({}, nick);
}

TOutcome TServer::SetRights(const std::string& nick, Protocol::TRights rights)
{
  std::lock_guard lock(Lock);
  return SetRightsBy({}, nick, rights);
}

void TServer::ToggleLock()
{
  std::lock_guard lock(Lock);
  ToggleLockBy({});
}

void TServer::SetTopic(const std::string& topic)
{
  std::lock_guard lock(Lock);
  SetTopicBy({}, topic);
}

void TServer::SetKey(const std::string& key)
{
  std::lock_guard lock(Lock);
  // Announced before the key is replaced, so the notice is scrambled with the key the clients
  // still hold.
  Announce(TNotice::KeyChanged, "", nullptr);
  State.Key = key;
}

TOutcome TServer::Rename(const std::string& nick, const std::string& newNick)
{
  std::lock_guard lock(Lock);
  const TClient target = State.Clients.FindNick(nick);
  if (!target)
    return TOutcome::UnknownNick;
  // A taken or invalid nick is reported only to the record's client and a banned one removes the
  // record, yet the host still gets Done.
  ChangeNick(target, newNick);
  return TOutcome::Done;
}

TOutcome TServer::Delete(const std::string& nick)
{
  std::lock_guard lock(Lock);
  const TClient target = State.Clients.FindNick(nick);
  if (!target)
    return TOutcome::UnknownNick;
  // No Offline line and no close: the connection stays open without a record.
  State.Clients.Remove(target);
  return TOutcome::Done;
}

void TServer::SetBanList(std::vector<std::string> entries)
{
  std::lock_guard lock(Lock);
  // The new list is not checked against the connected clients here; matches show at their next
  // nick change or line.
  State.BanList = std::move(entries);
}

void TServer::ReplaceTopic(const std::string& topic)
{
  std::lock_guard lock(Lock);
  StoreTopic(topic);
}

TOutcome TServer::ToggleRights(std::uint64_t id)
{
  std::lock_guard lock(Lock);
  const TClient target = State.Clients.FindId(id);
  if (!target)
    return TOutcome::Departed;
  // The server's own user is never toggled.
  if (target->Rights == Protocol::TRights::Server)
    return TOutcome::Unchanged;
  const Protocol::TRights rights =
      target->Rights == Protocol::TRights::Admin ? Protocol::TRights::User : Protocol::TRights::Admin;
  // The host acting by the users' rule, so rights flip between User and Admin and RightsChanged
  // goes out.
  return SetRightsOf({nullptr, true}, target, target->Nick, rights);
}

TOutcome TServer::KickClient(std::uint64_t id)
{
  std::lock_guard lock(Lock);
  const TClient target = State.Clients.FindId(id);
  if (!target)
    return TOutcome::Departed;
  KickOf({}, target, target->Nick);
  return TOutcome::Done;
}

void TServer::SystemNotice(const std::string& text)
{
  std::lock_guard lock(Lock);
  Notice(text, nullptr);
}

// ---- what the host reads

std::vector<TClientFacts> TServer::ClientList() const
{
  std::lock_guard lock(Lock);
  std::vector<TClientFacts> facts;
  for (const TClient& r : State.Clients.Records())
    facts.push_back(
        {r->Nick, r->PeerIP(), r->Rights, r->Named, r->CanHost, r->Successor, !r->Pending, r->MissedPings, r->Id});
  return facts;
}

std::vector<std::string> TServer::BanList() const
{
  std::lock_guard lock(Lock);
  return State.BanList;
}

std::string TServer::Topic() const
{
  std::lock_guard lock(Lock);
  return TopicText();
}

bool TServer::IsLocked() const
{
  std::lock_guard lock(Lock);
  return State.Locked;
}

std::string TServer::Key() const
{
  std::lock_guard lock(Lock);
  return State.Key;
}

}  // namespace ServerU
