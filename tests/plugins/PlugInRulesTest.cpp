// The plug-in host's pure rules, the command line's plug-in folder, and the example game's rules:
// its data lines, whole games, and hostile data that must change nothing.
#include <gtest/gtest.h>

#include "GameRules.h"
#include "Options.h"
#include "PlugInRules.h"

namespace Windows {
namespace {

// IsLibraryName decides what a folder's listing accepts. IsPlainLibraryName also requires no
// folder part, which is what "Cesta" must hold to be loaded.
TEST(PlugInRules, WhatCestaMayNameAndWhatTheFolderLists)
{
  struct TRow {
    const char* Value;
    bool Listed;    // IsLibraryName: the shape of a name in a folder's listing
    bool Loadable;  // IsPlainLibraryName: and no folder part
  };
  // "/tmp/hra.so", "Plug-Ins/hra.so", "a\\hra.so" and "a\nb.so" pass as listed names but are not
  // loadable. Names with "..", other suffixes, a hidden leading dot or nothing before ".so" fail
  // both.
  const TRow rows[] = {
      {"hra.so", true, true},       {"Piškvorky.so", true, true},     {"../hra.so", false, false},
      {"/tmp/hra.so", true, false}, {"Plug-Ins/hra.so", true, false}, {"..\\hra.so", false, false},
      {"a\\hra.so", true, false},   {"hra.dll", false, false},        {"hra.so.1", false, false},
      {".so", false, false},        {".skryty.so", false, false},     {"", false, false},
      {"a\nb.so", true, false},
  };
  // Each value is checked against both functions, so one row covers both.
  for (const TRow& row : rows) {
    const QString value = QString::fromUtf8(row.Value);
    EXPECT_EQ(IsLibraryName(value), row.Listed) << row.Value;
    EXPECT_EQ(IsPlainLibraryName(value), row.Loadable) << row.Value;
  }
}

// ChoosePlugInFolders gets the places already probed in TPlugInPlaces, so the rules are checked
// without touching a real file system.
TEST(PlugInRules, TheFoldersAreTheOneGivenOrBesideAPortableProgramOrTheUsersBesideAndTheInstalled)
{
  const QString data = QStringLiteral("/home/eva/.local/share");
  const QString user = QStringLiteral("/home/eva/.local/share/chat/Plug-Ins");
  const QString installed = QStringLiteral("/usr/lib/x86_64-linux-gnu/chat/Plug-Ins");
  // The folder beside a program installed in /usr/bin.
  const QString besideBin = QStringLiteral("/usr/bin/Plug-Ins");
  struct TRow {
    const char* Explicit;
    const char* ProgramDir;
    bool BesideExists;
    bool ProgramDirWritable;
    bool UserFolderExists;
    bool InstalledExists;
    QStringList Expected;
  };
  // The user's folder is DataHome plus "/chat/Plug-Ins". When nothing exists, it is still returned
  // alone, as the place to put a plug-in.
  const TRow rows[] = {
      // --plugins alone, over everything.
      {"/opt/hry", "/usr/bin", true, true, true, true, {QStringLiteral("/opt/hry")}},
      // A portable copy or the build tree: beside the program alone, even with the others there.
      {"", "/home/eva/chat", false, true, true, true, {QStringLiteral("/home/eva/chat/Plug-Ins")}},
      {"", "/home/eva/chat", true, true, false, false, {QStringLiteral("/home/eva/chat/Plug-Ins")}},
      // Installed: those that exist, the user's own first.
      {"", "/usr/bin", true, false, true, true, {user, besideBin, installed}},
      {"", "/usr/bin", false, false, true, true, {user, installed}},
      {"", "/usr/bin", false, false, false, true, {installed}},
      {"", "/usr/bin", true, false, false, false, {besideBin}},
      {"", "/usr/bin", false, false, true, false, {user}},
      // None: the user's folder, the place to put one.
      {"", "/usr/bin", false, false, false, false, {user}},
  };
  // Each row fills a new TPlugInPlaces, so no value carries over from the row before.
  for (const TRow& row : rows) {
    TPlugInPlaces places;
    places.ProgramDir = QString::fromUtf8(row.ProgramDir);
    places.BesideExists = row.BesideExists;
    places.ProgramDirWritable = row.ProgramDirWritable;
    places.DataHome = data;
    places.UserFolderExists = row.UserFolderExists;
    // An empty InstalledFolder stands for an installed folder that does not exist.
    places.InstalledFolder = row.InstalledExists ? installed : QString();
    EXPECT_EQ(ChoosePlugInFolders(QString::fromUtf8(row.Explicit), places), row.Expected)
        << row.ProgramDir << " beside " << row.BesideExists << " writable " << row.ProgramDirWritable << " user "
        << row.UserFolderExists << " installed " << row.InstalledExists;
  }
}

TEST(PlugInRules, TheFoldersListingsMergeByNameAndTheEarlierFolderWins)
{
  // The user's folder comes first, so its entries win over the second folder's.
  const QStringList folders = {QStringLiteral("/home/eva/p"), QStringLiteral("/usr/lib/p")};
  struct TRow {
    const char* Name;
    std::vector<QStringList> Listings;
    std::vector<TLibraryPlace> Expected;
  };
  // Listings pair with folders by position. A missing listing counts as empty, and the result is
  // sorted by name across folders.
  const TRow rows[] = {
      {"one folder keeps its order", {{"a.so", "b.so"}}, {{folders[0], "a.so"}, {folders[0], "b.so"}}},
      {"ordered by name across folders",
       {{"c.so"}, {"a.so", "d.so"}},
       {{folders[1], "a.so"}, {folders[0], "c.so"}, {folders[1], "d.so"}}},
      {"the user's copy shadows the installed one",
       {{"hra.so"}, {"hra.so", "jina.so"}},
       {{folders[0], "hra.so"}, {folders[1], "jina.so"}}},
      // Linux names differ by letter case; both are listed.
      {"letter case makes two names", {{"Hra.so"}, {"hra.so"}}, {{folders[0], "Hra.so"}, {folders[1], "hra.so"}}},
      {"empty folders", {{}, {}}, {}},
      {"fewer listings than folders", {{"a.so"}}, {{folders[0], "a.so"}}},
  };
  // Sizes are checked first, so the element loop never reads past either vector.
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Name);
    const std::vector<TLibraryPlace> merged = MergeListings(folders, row.Listings);
    ASSERT_EQ(merged.size(), row.Expected.size());
    for (std::size_t i = 0; i < merged.size(); ++i)
      EXPECT_EQ(merged[i], row.Expected[i]) << merged[i].Path().toStdString();
  }
  // Path joins folder and file name with '/'.
  EXPECT_EQ(MergeListings(folders, {{"a.so"}})[0].Path(), QStringLiteral("/home/eva/p/a.so"));
}

// CleanDisplayName trims spaces and keeps only the first line. It drops control characters such as
// tab and ESC but keeps the printable rest, so "[31m" stays. The result is cut to MaxDisplayName
// characters.
TEST(PlugInRules, DisplayNamesAreOneShortLineAndTheCaptionFollowsThem)
{
  EXPECT_EQ(CleanDisplayName(QStringLiteral("  Piškvorky  ")), QStringLiteral("Piškvorky"));
  EXPECT_EQ(CleanDisplayName(QStringLiteral("Hra\nrm -rf /")), QStringLiteral("Hra"));
  EXPECT_EQ(CleanDisplayName(QStringLiteral("A\tB\x1b[31m")), QStringLiteral("AB[31m"));
  EXPECT_EQ(CleanDisplayName(QString(500, u'x')).size(), MaxDisplayName);
  // With no name, the caption is the bare "Spusť".
  EXPECT_EQ(StartCaption({}), QStringLiteral("Spusť"));
  EXPECT_EQ(StartCaption(QStringLiteral("Piškvorky")), QStringLiteral("Spusť Piškvorky"));
}

TEST(PlugInRules, ListingKeepsOnlyLibrariesWithANameAndTheChoiceFindsTheFirst)
{
  // The folder as the loader saw it: one without "Info", one no library at all, two that share a
  // display name in different letter case.
  const std::vector<TFoundLibrary> found = {
      {QStringLiteral("a.so"), QStringLiteral("Šachy")},
      {QStringLiteral("b.so"), std::nullopt},
      {QStringLiteral("c.so"), QStringLiteral("Piškvorky")},
      {QStringLiteral("d.so"), QStringLiteral("PIŠKVORKY")},
      {QStringLiteral("e.so"), std::nullopt},
  };
  // Entries whose name is nullopt are dropped; the rest keep their order, and file and display
  // names stay paired by index.
  const TPlugInList list = ListPlugIns(found);
  EXPECT_EQ(list.FileNames, (QStringList{"a.so", "c.so", "d.so"}));
  EXPECT_EQ(list.DisplayNames,
            (QStringList{QStringLiteral("Šachy"), QStringLiteral("Piškvorky"), QStringLiteral("PIŠKVORKY")}));

  struct TSelect {
    const char* File;
    std::optional<QString> Shown;
  };
  // Files are matched regardless of letter case. An unknown file or one without a name gives
  // nullopt, so the caller keeps what it showed.
  const TSelect selections[] = {
      {"c.so", QStringLiteral("Piškvorky")},
      {"C.SO", QStringLiteral("Piškvorky")},
      {"d.so", QStringLiteral("PIŠKVORKY")},
      {"b.so", std::nullopt},  // no "Info": the current name stays as it was
      {"", std::nullopt},
  };
  for (const TSelect& row : selections)
    EXPECT_EQ(DisplayNameOf(list, QString::fromUtf8(row.File)), row.Shown) << row.File;

  struct TChoose {
    const char* Typed;
    const char* File;
  };
  // Typed names are matched regardless of letter case, and the earliest listed match wins. An
  // unknown or empty name gives an empty file.
  const TChoose choices[] = {
      {"Šachy", "a.so"},     {"šachy", "a.so"}, {"piškvorky", "c.so"},  // the same name twice: the first of them
      {"PIŠKVORKY", "c.so"}, {"Dáma", ""},      {"", ""},
  };
  for (const TChoose& row : choices)
    EXPECT_EQ(ChosenFileOf(list, QString::fromUtf8(row.Typed)), QString::fromUtf8(row.File)) << row.Typed;
}

// A TPlacement holds Owner, WritableByAll and Folder. A non-empty PlacementProblem means refusal.
TEST(PlugInRules, CodeThatAnotherUserCouldHaveChangedIsNotLoaded)
{
  struct TRow {
    TPlacement Placement;
    bool Refused;
  };
  // The current user's id, passed as the second argument.
  const unsigned me = 1000;
  // In these rows, a placement passes only when it is owned by this user or by uid 0 and not
  // writable by all. Another owner is refused whatever Folder holds.
  const TRow rows[] = {
      {{me, false, false}, false},  {{0, false, true}, false},  // root's folder, an installed program's
      {{me, true, false}, true},    {{me, true, true}, true},   // /tmp-like: anybody could add a library
      {{1001, false, false}, true}, {{1001, false, true}, true},
  };
  for (const TRow& row : rows)
    EXPECT_EQ(!PlacementProblem(row.Placement, me).isEmpty(), row.Refused)
        << row.Placement.Owner << " " << row.Placement.WritableByAll << " " << row.Placement.Folder;
  // This is the text the host shows for a folder anybody can write to.
  EXPECT_TRUE(PlacementProblem({me, true, true}, me).contains(QStringLiteral("zapisovatelná")));
}

// The first name in the given order with the library suffix is taken, even one without "Info". A
// list with none gives an empty string.
TEST(PlugInRules, TheDefaultIsTheFirstLibraryWhateverItExports)
{
  EXPECT_EQ(DefaultPlugInFile({"a.txt", "bezinfo.so", "hra.so"}), QStringLiteral("bezinfo.so"));
  EXPECT_EQ(DefaultPlugInFile({"a.txt"}), QString());
  EXPECT_EQ(DefaultPlugInFile({}), QString());
}

}  // namespace
}  // namespace Windows

namespace App {
namespace {

TEST(CommandLine, ThePlugInFolder)
{
  // Both the separate and the "=" form give the folder, and other options around it do not disturb
  // it.
  EXPECT_EQ(ParseOptions({"--plugins", "/opt/hry"}).PlugInFolder, "/opt/hry");
  EXPECT_EQ(ParseOptions({"--plugins=/opt/hry", "--settings", "a.ini"}).PlugInFolder, "/opt/hry");
  EXPECT_EQ(ParseOptions({"--settings", "a.ini"}).PlugInFolder, "");
  // A missing or empty folder value is an error, not an empty folder.
  EXPECT_FALSE(ParseOptions({"--plugins"}).Error.empty());
  EXPECT_FALSE(ParseOptions({"--plugins="}).Error.empty());
  // The help text names the option with its argument.
  EXPECT_NE(HelpText("chat").find("--plugins DIR"), std::string::npos);
}

}  // namespace
}  // namespace App

namespace Piskvorky {
namespace {

using K = TMessage::TKind;

// ParseData accepts only the exact spellings: upper case, single spaces, no trailing characters,
// and a move only from 0 to 8.
TEST(GameData, OnlyTheExactLinesAreMessages)
{
  struct TRow {
    std::string Data;
    // nullopt marks data that is no game message.
    std::optional<TMessage> Message;
  };
  // The NUL row is built with an explicit length of 15, since a plain literal would end before the
  // NUL.
  const TRow rows[] = {
      {"PISKVORKY VYZVA", TMessage{K::Invite}},
      {"PISKVORKY PRIJATO", TMessage{K::Accept}},
      {"PISKVORKY ODMITNUTO", TMessage{K::Decline}},
      {"PISKVORKY KONEC", TMessage{K::Quit}},
      {"PISKVORKY TAH 0", TMessage{K::Move, 0}},
      {"PISKVORKY TAH 8", TMessage{K::Move, 8}},
      {"OFF", TMessage{K::Off}},
      {"PISKVORKY TAH 9", std::nullopt},
      {"PISKVORKY TAH -1", std::nullopt},
      {"PISKVORKY TAH 10", std::nullopt},
      {"PISKVORKY TAH 4 ", std::nullopt},
      {"PISKVORKY TAH", std::nullopt},
      {"PISKVORKY TAH x", std::nullopt},
      {"piskvorky vyzva", std::nullopt},
      {"PISKVORKY  VYZVA", std::nullopt},
      {"PISKVORKY VYZVA$#@x", std::nullopt},
      {"off", std::nullopt},
      {"", std::nullopt},
      {std::string("PISKVORKY TAH \0", 15), std::nullopt},
      {"PISKVORKY " + std::string(100000, 'A'), std::nullopt},
      {"\xff\xfe\x80", std::nullopt},
  };
  // Only 40 bytes of the data go into a failure message, so the 100000-byte row stays readable.
  for (const TRow& row : rows) {
    EXPECT_EQ(ParseData(row.Data), row.Message) << row.Data.substr(0, 40);
    if (row.Message) {
      // Each accepted line formats back to exactly the same text.
      EXPECT_EQ(FormatData(*row.Message), row.Data);
    }
  }
}

TEST(GameRules, WinnersAndDraws)
{
  // Each character is cast straight to TMark, so these strings rely on 'X', 'O' and ' ' being the
  // marks' values.
  const auto board = [](const char* cells) {
    TBoard b;
    for (std::size_t i = 0; i < 9; ++i)
      b[i] = static_cast<TMark>(cells[i]);
    return b;
  };
  // The top row, then diagonal 0-4-8, column 2-5-8 and diagonal 2-4-6.
  EXPECT_EQ(WinnerOf(board("XXX OO   ")), TMark::Cross);
  EXPECT_EQ(WinnerOf(board("O X OX  O")), TMark::Nought);
  EXPECT_EQ(WinnerOf(board(" XO XO  O")), TMark::Nought);
  EXPECT_EQ(WinnerOf(board("  X X X  ")), TMark::Cross);
  // A full board with no line is no winner; with one empty cell, it is not full.
  EXPECT_EQ(WinnerOf(board("XOXXOOOXX")), TMark::None);
  EXPECT_TRUE(IsFull(board("XOXXOOOXX")));
  EXPECT_EQ(WinnerOf(board("         ")), TMark::None);
  EXPECT_FALSE(IsFull(board("XOXXOOOX ")));
}

// Two sides wired to each other by hand, as two chats would be.
struct TTwoSides {
  TGame Eva{"Eva"};
  TGame Petr{"Petr"};
  // Any nick other than "Eva" is Petr's side.
  TGame& Side(const std::string& nick) { return nick == "Eva" ? Eva : Petr; }
  // Delivers `out` (sent by `from`) and whatever the answers give, to the end.
  void Deliver(const std::string& from, std::optional<TOutgoing> out)
  {
    // The answer to each message is delivered to its Nick, and that side becomes the next sender.
    // The loop ends when a Receive returns nothing.
    std::string sender = from;
    while (out) {
      const std::string to = out->Nick;
      out = Side(to).Receive(sender, out->Data);
      sender = to;
    }
  }
};

TEST(GameRules, AWholeGameToAWinAndADraw)
{
  TTwoSides t;
  // Petr invites, so after Eva accepts he holds Cross and moves first.
  t.Deliver("Petr", t.Petr.Invite("Eva"));
  EXPECT_EQ(t.Eva.Phase, TPhase::Invited);
  EXPECT_EQ(t.Eva.Opponent, "Petr");
  t.Deliver("Eva", t.Eva.Accept());
  ASSERT_EQ(t.Petr.Phase, TPhase::Playing);
  EXPECT_EQ(t.Petr.Mine, TMark::Cross);
  EXPECT_TRUE(t.Petr.MyTurn);
  EXPECT_FALSE(t.Eva.MyTurn);
  // Petr takes 0, 1 and 2, the top row, so his fifth move wins.
  for (const auto& [who, cell] :
       std::vector<std::pair<std::string, int>>{{"Petr", 0}, {"Eva", 4}, {"Petr", 1}, {"Eva", 8}, {"Petr", 2}})
    t.Deliver(who, t.Side(who).Play(cell));
  EXPECT_EQ(t.Petr.Phase, TPhase::Won);
  EXPECT_EQ(t.Eva.Phase, TPhase::Lost);
  EXPECT_EQ(t.Petr.Board, t.Eva.Board);
  // A clean game makes neither side ignore a message.
  EXPECT_EQ(t.Eva.Ignored + t.Petr.Ignored, 0);

  // A rematch, Eva inviting this time, to a full board.
  t.Deliver("Eva", t.Eva.Invite("Petr"));
  t.Deliver("Petr", t.Petr.Accept());
  // Eva holds 0, 2, 3, 7 and 8, Petr 1, 4, 5 and 6. Neither has a line when the last cell is
  // filled, so both sides end in a draw.
  for (const auto& [who, cell] : std::vector<std::pair<std::string, int>>{{"Eva", 0},
                                                                          {"Petr", 1},
                                                                          {"Eva", 2},
                                                                          {"Petr", 4},
                                                                          {"Eva", 3},
                                                                          {"Petr", 5},
                                                                          {"Eva", 7},
                                                                          {"Petr", 6},
                                                                          {"Eva", 8}})
    t.Deliver(who, t.Side(who).Play(cell));
  EXPECT_EQ(t.Eva.Phase, TPhase::Draw);
  EXPECT_EQ(t.Petr.Phase, TPhase::Draw);
}

TEST(GameRules, MovesThatDoNotFitTheGameChangeNothing)
{
  TTwoSides t;
  t.Deliver("Petr", t.Petr.Invite("Eva"));
  t.Deliver("Eva", t.Eva.Accept());
  t.Deliver("Petr", t.Petr.Play(4));
  // A copy of Eva's state after Petr's move at 4, for comparing after each hostile line.
  const TGame before = t.Eva;
  struct TRow {
    const char* From;
    std::string Data;
  };
  const TRow hostile[] = {
      {"Petr", "PISKVORKY TAH 4"},    // a taken cell
      {"Karel", "PISKVORKY TAH 0"},   // not the opponent
      {"", "PISKVORKY TAH 0"},        // nobody
      {"Petr", "PISKVORKY PRIJATO"},  // no invitation of Eva's to accept
      {"Petr", "PISKVORKY ODMITNUTO"}, {"Karel", "PISKVORKY KONEC"},         {"Karel", "OFF"},
      {"Petr", "PISKVORKY TAH 99"},    {"Petr", std::string(20000, '\xff')},
  };
  // Each hostile line gets no answer and changes neither the phase, the board nor whose turn it
  // is.
  for (const TRow& row : hostile) {
    EXPECT_EQ(t.Eva.Receive(row.From, row.Data), std::nullopt) << row.Data.substr(0, 20);
    EXPECT_EQ(t.Eva.Phase, before.Phase);
    EXPECT_EQ(t.Eva.Board, before.Board);
    EXPECT_EQ(t.Eva.MyTurn, before.MyTurn);
  }
  // Each of the nine hostile lines was counted as ignored.
  EXPECT_EQ(t.Eva.Ignored, static_cast<int>(std::size(hostile)));
  // Out of turn: Eva has moved, a second move of hers is refused here, one of Petr's twice there.
  t.Deliver("Eva", t.Eva.Play(0));
  // It is Petr's turn now, so Eva may not play again.
  EXPECT_EQ(t.Eva.Play(1), std::nullopt);
  EXPECT_EQ(t.Eva.Receive("Petr", "PISKVORKY TAH 1"), std::nullopt);
  EXPECT_EQ(t.Eva.Receive("Petr", "PISKVORKY TAH 2"), std::nullopt);
  // Cell 2 stays empty: Petr's second move in a row was refused.
  EXPECT_EQ(t.Eva.Board[2], TMark::None) << "a second move in a row";
  // Another invitation while playing is declined, and the game goes on.
  EXPECT_EQ(t.Eva.Receive("Karel", "PISKVORKY VYZVA"), (TOutgoing{"Karel", "PISKVORKY ODMITNUTO"}));
  EXPECT_EQ(t.Eva.Phase, TPhase::Playing);
}

TEST(GameRules, TheOtherSideEndsTheGame)
{
  struct TRow {
    const char* Name;
    std::function<void(TTwoSides&)> End;
    TPhase Petr;
  };
  const TRow rows[] = {
      {"declines", [](TTwoSides& t) { t.Deliver("Eva", t.Eva.Decline()); }, TPhase::Declined},
      {"answers OFF", [](TTwoSides& t) { t.Petr.Receive("Eva", "OFF"); }, TPhase::NoPlugIn},
      {"leaves the chat", [](TTwoSides& t) { t.Petr.Gone("EVA"); }, TPhase::OpponentGone},
  };
  for (const TRow& row : rows) {
    TTwoSides t;
    t.Deliver("Petr", t.Petr.Invite("Eva"));
    row.End(t);
    EXPECT_EQ(t.Petr.Phase, row.Petr) << row.Name;
  }
  TTwoSides t;
  t.Deliver("Petr", t.Petr.Invite("Eva"));
  t.Deliver("Eva", t.Eva.Accept());
  // The side that quits goes back to Idle, the other sees OpponentQuit and can no longer move.
  t.Deliver("Eva", t.Eva.Quit());
  EXPECT_EQ(t.Eva.Phase, TPhase::Idle);
  EXPECT_EQ(t.Petr.Phase, TPhase::OpponentQuit);
  EXPECT_EQ(t.Petr.Play(0), std::nullopt);
}

TEST(GameRules, TwoInvitationsAtOnceMakeOneGame)
{
  TTwoSides t;
  // Both invitations are made before either is delivered, so each side is already Inviting when
  // the other's arrives.
  const auto fromEva = t.Eva.Invite("Petr");
  const auto fromPetr = t.Petr.Invite("Eva");
  t.Deliver("Eva", fromEva);
  t.Deliver("Petr", fromPetr);
  // "Eva" comes first: she invites, Petr is the one invited.
  EXPECT_EQ(t.Eva.Phase, TPhase::Inviting);
  EXPECT_EQ(t.Petr.Phase, TPhase::Invited);
  // Petr's accept makes it Eva's game, and as the inviter she moves first.
  t.Deliver("Petr", t.Petr.Accept());
  EXPECT_EQ(t.Eva.Phase, TPhase::Playing);
  EXPECT_TRUE(t.Eva.MyTurn);
}

}  // namespace
}  // namespace Piskvorky
