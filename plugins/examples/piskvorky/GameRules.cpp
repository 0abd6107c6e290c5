/*
 * Keeps one game of noughts and crosses on a 3×3 board between this user and one other, played by
 * exchanging short data strings. ParseData and FormatData turn messages into "PISKVORKY" words or
 * "OFF" and back. The local actions (Invite, Accept, Decline, Play, Quit) check the current Phase
 * and may return one message addressed to Opponent. Receive handles the other side's data, and
 * Gone handles that user leaving. A game goes Invite, then the peer's Invited, then Accept, then
 * Start, with the inviter playing Cross and moving first. Rejected input only raises the Ignored
 * count.
 */
#include "GameRules.h"

namespace Piskvorky {

namespace {

constexpr std::string_view Prefix = "PISKVORKY ";

// Cells are numbered 0–8 row by row, giving three rows, three columns and two diagonals.
constexpr int Lines[8][3] = {{0, 1, 2}, {3, 4, 5}, {6, 7, 8}, {0, 3, 6}, {1, 4, 7}, {2, 5, 8}, {0, 4, 8}, {2, 4, 6}};

// Only a–z is folded, and bytes above 127 compare exactly as they are.
char FoldAscii(char c)
{
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool SameNick(std::string_view a, std::string_view b)
{
  if (a.size() != b.size())
    return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (FoldAscii(a[i]) != FoldAscii(b[i]))
      return false;
  return true;
}

// Compares bytes after folding, and a prefix sorts before the longer nick. For example, "ana"
// comes before "Bob" because 'A' < 'B', and "Jan" comes before "Jana".
bool NickBefore(std::string_view a, std::string_view b)
{
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
    const auto x = static_cast<unsigned char>(FoldAscii(a[i]));
    const auto y = static_cast<unsigned char>(FoldAscii(b[i]));
    if (x != y)
      return x < y;
  }
  return a.size() < b.size();
}

TMark Other(TMark mark)
{
  return mark == TMark::Cross ? TMark::Nought : TMark::Cross;
}

}  // namespace

// The first line in Lines order whose three cells hold the same mark decides the result.
TMark WinnerOf(const TBoard& board)
{
  for (const auto& line : Lines) {
    const TMark first = board[static_cast<std::size_t>(line[0])];
    if (first != TMark::None && first == board[static_cast<std::size_t>(line[1])] &&
        first == board[static_cast<std::size_t>(line[2])])
      return first;
  }
  return TMark::None;
}

bool IsFull(const TBoard& board)
{
  for (const TMark mark : board)
    if (mark == TMark::None)
      return false;
  return true;
}

std::optional<TMessage> ParseData(std::string_view data)
{
  using K = TMessage::TKind;
  // Over-long data is rejected before any word is matched.
  if (data.size() > MaxDataLength)
    return std::nullopt;
  if (data == "OFF")
    return TMessage{K::Off};
  if (!data.starts_with(Prefix))
    return std::nullopt;
  const std::string_view word = data.substr(Prefix.size());
  if (word == "VYZVA")
    return TMessage{K::Invite};
  if (word == "PRIJATO")
    return TMessage{K::Accept};
  if (word == "ODMITNUTO")
    return TMessage{K::Decline};
  if (word == "KONEC")
    return TMessage{K::Quit};
  // Only "TAH " followed by one digit 0–8 is accepted, so "TAH 9" and "TAH 10" fail and Cell
  // always indexes the board.
  if (word.size() == 5 && word.starts_with("TAH ") && word[4] >= '0' && word[4] <= '8')
    return TMessage{K::Move, word[4] - '0'};
  return std::nullopt;
}

std::string FormatData(const TMessage& message)
{
  using K = TMessage::TKind;
  const std::string prefix(Prefix);
  switch (message.Kind) {
  case K::Invite:
    return prefix + "VYZVA";
  case K::Accept:
    return prefix + "PRIJATO";
  case K::Decline:
    return prefix + "ODMITNUTO";
  case K::Move:
    return prefix + "TAH " + std::to_string(message.Cell);
  case K::Quit:
    return prefix + "KONEC";
  case K::Off:
    return "OFF";
  }
  return {};
}

bool TGame::IsOpponent(const std::string& nick) const
{
  return !Opponent.empty() && SameNick(nick, Opponent);
}

bool TGame::Over() const
{
  // True for every phase outside the four active ones, for example Won, Lost, Draw or Declined.
  return Phase != TPhase::Idle && Phase != TPhase::Inviting && Phase != TPhase::Invited && Phase != TPhase::Playing;
}

TOutgoing TGame::To(const std::string& nick, TMessage message) const
{
  return {nick, FormatData(message)};
}

void TGame::Start(const std::string& opponent, TMark mine)
{
  Opponent = opponent;
  Mine = mine;
  // Cross moves first. The inviter is given Cross on Accept and the one accepting is given Nought.
  MyTurn = mine == TMark::Cross;
  Board.fill(TMark::None);
  Phase = TPhase::Playing;
}

void TGame::Place(int cell, TMark mark)
{
  Board[static_cast<std::size_t>(cell)] = mark;
  const TMark winner = WinnerOf(Board);
  // A win is checked before fullness, so a last move that both fills the board and completes a
  // line counts as a win.
  if (winner != TMark::None)
    Phase = winner == Mine ? TPhase::Won : TPhase::Lost;
  else if (IsFull(Board))
    Phase = TPhase::Draw;
  MyTurn = Phase == TPhase::Playing && mark != Mine;
}

std::optional<TOutgoing> TGame::Ignore()
{
  ++Ignored;
  return std::nullopt;
}

std::optional<TOutgoing> TGame::Invite(const std::string& nick)
{
  // Inviting again from Inviting replaces the earlier opponent without telling them.
  if (nick.empty() || Phase == TPhase::Playing || Phase == TPhase::Invited)
    return std::nullopt;
  Opponent = nick;
  Phase = TPhase::Inviting;
  Board.fill(TMark::None);
  Mine = TMark::None;
  MyTurn = false;
  return To(nick, {TMessage::TKind::Invite});
}

std::optional<TOutgoing> TGame::Accept()
{
  if (Phase != TPhase::Invited)
    return std::nullopt;
  Start(Opponent, TMark::Nought);
  return To(Opponent, {TMessage::TKind::Accept});
}

std::optional<TOutgoing> TGame::Decline()
{
  if (Phase != TPhase::Invited)
    return std::nullopt;
  // The nick is copied first because Opponent is cleared before the message is built.
  const std::string inviter = Opponent;
  Phase = TPhase::Idle;
  Opponent.clear();
  return To(inviter, {TMessage::TKind::Decline});
}

std::optional<TOutgoing> TGame::Play(int cell)
{
  if (Phase != TPhase::Playing || !MyTurn || cell < 0 || cell > 8 ||
      Board[static_cast<std::size_t>(cell)] != TMark::None)
    return std::nullopt;
  Place(cell, Mine);
  return To(Opponent, {TMessage::TKind::Move, cell});
}

std::optional<TOutgoing> TGame::Quit()
{
  if (Phase != TPhase::Playing && Phase != TPhase::Inviting)
    return std::nullopt;
  const std::string opponent = Opponent;
  Phase = TPhase::Idle;
  Opponent.clear();
  MyTurn = false;
  return To(opponent, {TMessage::TKind::Quit});
}

std::optional<TOutgoing> TGame::Receive(const std::string& nick, std::string_view data)
{
  using K = TMessage::TKind;
  const std::optional<TMessage> message = ParseData(data);
  if (!message || nick.empty())
    return Ignore();
  const bool fromOpponent = IsOpponent(nick);
  switch (message->Kind) {
  case K::Invite:
    // When both invited each other, the nick that sorts first keeps inviting and ignores the
    // other's invitation. With Me "Anna" and nick "Bob", Anna stays Inviting, Bob becomes Invited
    // and waits for his Accept.
    if (Phase == TPhase::Inviting && fromOpponent) {
      // Both invited each other at once: the nick first in order invites, the other accepts.
      if (NickBefore(Me, nick))
        return Ignore();
      Phase = TPhase::Invited;
      return std::nullopt;
    }
    if (Phase == TPhase::Invited && fromOpponent)
      return std::nullopt;  // the same invitation again
    // A third party who invites while a game is active gets a Decline.
    if (Phase == TPhase::Playing || Phase == TPhase::Invited || Phase == TPhase::Inviting)
      return To(nick, {K::Decline});  // busy
    // In Idle or any ended phase, a new invitation replaces the previous opponent and clears the
    // board.
    Opponent = nick;
    Phase = TPhase::Invited;
    Board.fill(TMark::None);
    return std::nullopt;
  case K::Accept:
    if (Phase != TPhase::Inviting || !fromOpponent)
      return Ignore();
    Start(Opponent, TMark::Cross);
    return std::nullopt;
  case K::Decline:
    if (Phase != TPhase::Inviting || !fromOpponent)
      return Ignore();
    Phase = TPhase::Declined;
    return std::nullopt;
  case K::Move:
    // A move counts only on the opponent's turn and on an empty cell, and any other move is
    // ignored without an answer.
    if (Phase != TPhase::Playing || !fromOpponent || MyTurn ||
        Board[static_cast<std::size_t>(message->Cell)] != TMark::None)
      return Ignore();
    Place(message->Cell, Other(Mine));
    return std::nullopt;
  case K::Quit:
    if (!fromOpponent || (Phase != TPhase::Playing && Phase != TPhase::Inviting && Phase != TPhase::Invited))
      return Ignore();
    // A Quit that arrives before this side accepted returns quietly to Idle.
    Phase = Phase == TPhase::Invited ? TPhase::Idle : TPhase::OpponentQuit;
    MyTurn = false;
    return std::nullopt;
  case K::Off:
    // OFF is ignored while an invitation waits for this side's answer.
    if (!fromOpponent || (Phase != TPhase::Playing && Phase != TPhase::Inviting))
      return Ignore();
    Phase = TPhase::NoPlugIn;
    MyTurn = false;
    return std::nullopt;
  }
  return Ignore();
}

void TGame::Gone(const std::string& nick)
{
  // Only the current opponent leaving ends an active game. MyTurn is cleared for that opponent in
  // any phase.
  if (!IsOpponent(nick))
    return;
  if (Phase == TPhase::Playing || Phase == TPhase::Inviting || Phase == TPhase::Invited)
    Phase = TPhase::OpponentGone;
  MyTurn = false;
}

}  // namespace Piskvorky
