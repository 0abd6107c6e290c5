#pragma once
// Noughts and crosses between two chat users, as pure rules: the data lines the two plug-ins
// exchange over "CBE", and one side's game, which takes the local player's actions and the other
// side's data and says what to send. No widgets, no session: the window (GameWindow.h) shows a
// TGame and sends what it returns.
//
// Data lines are plain text, "PISKVORKY " followed by a word: "VYZVA" (an invitation; the inviter
// plays crosses and starts), "PRIJATO", "ODMITNUTO", "TAH n" (a move to cell n, 0 to 8, row by
// row), "KONEC" (the player left the game). A session without a plug-in answers "OFF". Anything
// else, and anything that does not fit the game as this side sees it (a move out of turn, onto a
// taken cell, from somebody who is not the opponent), is ignored and counted.
//
// Nicks are the session's Windows-1250 bytes and compare without regard to ASCII letter case.
#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace Piskvorky {

enum class TMark : char { None = ' ', Cross = 'X', Nought = 'O' };
using TBoard = std::array<TMark, 9>;

// The mark on a whole row, column or diagonal, else None.
TMark WinnerOf(const TBoard& board);
bool IsFull(const TBoard& board);

struct TMessage {
  enum class TKind { Invite, Accept, Decline, Move, Quit, Off };
  TKind Kind;
  int Cell = -1;  // Move only
  bool operator==(const TMessage&) const = default;
};

// Longest data line the game reads; a longer one is nobody's move.
inline constexpr std::size_t MaxDataLength = 32;

// The message a data line holds, exactly as FormatData writes it (or "OFF"); nothing otherwise.
std::optional<TMessage> ParseData(std::string_view data);
std::string FormatData(const TMessage& message);

enum class TPhase {
  Idle,      // no game and no invitation
  Inviting,  // this side invited Opponent and waits
  Invited,   // Opponent invited this side
  Playing,
  Won,
  Lost,
  Draw,
  Declined,      // Opponent declined the invitation
  OpponentQuit,  // Opponent left the game
  OpponentGone,  // Opponent left the chat
  NoPlugIn,      // Opponent's chat answered that it runs no plug-in
};

// Data for one user.
struct TOutgoing {
  std::string Nick;
  std::string Data;
  bool operator==(const TOutgoing&) const = default;
};

class TGame {
public:
  explicit TGame(std::string me = {}) : Me(std::move(me)) {}

  // The local player's actions; each gives the data to send, or nothing when it does not apply now.
  // Invite: not while playing or while invited (answer that first).
  std::optional<TOutgoing> Invite(const std::string& nick);
  std::optional<TOutgoing> Accept();
  std::optional<TOutgoing> Decline();
  std::optional<TOutgoing> Play(int cell);
  // Leaves the game or withdraws the invitation.
  std::optional<TOutgoing> Quit();

  // Data that came from `nick`; gives the answer to send, if any. Never throws.
  std::optional<TOutgoing> Receive(const std::string& nick, std::string_view data);
  // `nick` has left the chat.
  void Gone(const std::string& nick);

  bool IsOpponent(const std::string& nick) const;
  bool Over() const;

  std::string Me;  // the own nick, for the tie when two players invite each other at once
  TPhase Phase = TPhase::Idle;
  std::string Opponent;
  TMark Mine = TMark::None;
  bool MyTurn = false;
  TBoard Board{TMark::None, TMark::None, TMark::None, TMark::None, TMark::None,
               TMark::None, TMark::None, TMark::None, TMark::None};
  // Data lines ignored so far.
  int Ignored = 0;

private:
  void Start(const std::string& opponent, TMark mine);
  void Place(int cell, TMark mark);
  std::optional<TOutgoing> Ignore();
  TOutgoing To(const std::string& nick, TMessage message) const;
};

}  // namespace Piskvorky
