// The pure rules of the windows and the program's command line, as tables.
#include <gtest/gtest.h>

#include <QString>

#include "AnchorLayout.h"
#include "LocalCommand.h"
#include "Manualni.h"
#include "Options.h"
#include "SmileyPalette.h"
#include "Snap.h"
#include "SplashScreen.h"
#include "StatusPanels.h"
#include "TransferBar.h"
#include "UiText.h"

namespace Windows {

// Lets gtest print a command as {word, argument} in failure messages.
void PrintTo(const TLocalCommand& command, std::ostream* os)
{
  *os << "{\"" << command.Word << "\", \"" << command.Argument << "\"}";
}

// Lets gtest print edges in the order left, top, right, bottom when a row fails.
void PrintTo(const TEdges& edges, std::ostream* os)
{
  *os << "{" << edges.Left << ", " << edges.Top << ", " << edges.Right << ", " << edges.Bottom << "}";
}

namespace {

// Each row holds a label, the edges before snapping and the edges expected after it.
struct TSnapRow {
  const char* Case;
  TEdges Moving;
  TEdges Expected;
};

// An edge snaps only when it is under 10 pixels away: 9 snaps and 10 stays. The window moves
// instead of being resized, so a right edge of 1015 moves to 1024 and the left edge to 1024 − 300
// = 724.
TEST(Snapping, EdgesWithinTenPixelsMoveOntoTheWorkArea)
{
  // Work area 0,0 - 1024,740; the window is 300 x 200.
  const TEdges work{0, 0, 1024, 740};
  const TSnapRow rows[] = {
      {"left 9 away snaps", {9, 100, 309, 300}, {0, 100, 300, 300}},
      {"left 10 away stays", {10, 100, 310, 300}, {10, 100, 310, 300}},
      {"left 9 beyond snaps back", {-9, 100, 291, 300}, {0, 100, 300, 300}},
      {"top 9 away snaps", {100, 9, 400, 209}, {100, 0, 400, 200}},
      {"top 10 away stays", {100, 10, 400, 210}, {100, 10, 400, 210}},
      {"bottom 9 away snaps", {100, 300, 400, 731}, {100, 540, 400, 740}},
      {"right 9 away snaps", {715, 100, 1015, 300}, {724, 100, 1024, 300}},
      {"right 10 away stays", {714, 100, 1014, 300}, {714, 100, 1014, 300}},
      {"corner snaps both ways", {5, 535, 305, 735}, {0, 540, 300, 740}},
      {"middle stays", {400, 300, 700, 500}, {400, 300, 700, 500}},
  };
  // The width and height are passed separately, and every expected rectangle still measures 300 by
  // 200.
  for (const TSnapRow& row : rows)
    EXPECT_EQ(SnapToWorkArea(row.Moving, 300, 200, work), row.Expected) << row.Case;
}

TEST(Snapping, ForAWindowNearlyAsLargeAsTheWorkAreaTheRightAndBottomEdgesDecide)
{
  const TEdges work{0, 0, 1024, 740};
  // 1020 wide: left 3 and right 1023 are both near; right is tried last.
  EXPECT_EQ(SnapToWorkArea({3, 3, 1023, 738}, 1020, 735, work), (TEdges{4, 5, 1024, 740}));
  // A work area that does not start at 0 (a panel on the left and at the top).
  EXPECT_EQ(SnapToWorkArea({62, 30, 362, 230}, 300, 200, {60, 24, 1024, 768}), (TEdges{60, 24, 360, 224}));
}

TEST(StatusPanelWidths, TheRestIsShared65To35RoundingHalvesToEven)
{
  // Each row holds an outer width, the two inputs that size the fixed panels, and the four widths
  // expected in panel order.
  struct TRow {
    int Outer, Name, Address;
    std::array<int, 4> Expected;
  };
  // The fixed panels come out as Name + 5 and Address + 40 and fill the last two entries; the rest
  // R is split 65:35 into the first two. In the negative row R = 300 − 205 − 140 = −45, giving
  // −29.25 → −29 and −15.75 → −16.
  const TRow rows[] = {
      // 568 - 55 - 110 = 403: 261.95 and 141.05.
      {568, 50, 70, {262, 141, 55, 110}},
      // R = 10: 6.5 -> 6, 3.5 -> 4.
      {10 + 5 + 40, 0, 0, {6, 4, 5, 40}},
      // R = 30: 19.5 -> 20, 10.5 -> 10.
      {30 + 5 + 40, 0, 0, {20, 10, 5, 40}},
      // A window narrower than the two fixed panels: the shared part is negative.
      {300, 200, 100, {-29, -16, 205, 140}},
  };
  for (const TRow& row : rows)
    EXPECT_EQ(MainStatusPanelWidths(row.Outer, row.Name, row.Address), row.Expected) << row.Outer;
}

TEST(Anchors, ControlsFollowTheEdgesTheyAreAnchoredTo)
{
  const QSize design(560, 270);
  const QSize grown(660, 320);  // 100 wider, 50 higher
  struct TRow {
    const char* Case;
    QRect Design;
    int Anchors;
    QRect Expected;
  };
  // An anchored right or bottom edge follows the full growth of 100 and 50; a control anchored on
  // neither side of an axis moves by half of the growth, so 100, 100 becomes 150, 125.
  const TRow rows[] = {
      {"all edges: grows", {8, 8, 393, 225}, AnchorAll, {8, 8, 493, 275}},
      {"left, right, bottom: wider, moves down",
       {8, 240, 313, 21},
       AnchorLeft | AnchorRight | AnchorBottom,
       {8, 290, 413, 21}},
      {"right, bottom: moves", {328, 240, 75, 21}, AnchorRight | AnchorBottom, {428, 290, 75, 21}},
      {"top, right, bottom: moves right, grows down",
       {408, 8, 145, 225},
       AnchorTop | AnchorRight | AnchorBottom,
       {508, 8, 145, 275}},
      {"left, top: stays", {10, 10, 50, 20}, AnchorLeft | AnchorTop, {10, 10, 50, 20}},
      {"none: keeps its place to the middle", {100, 100, 50, 20}, 0, {150, 125, 50, 20}},
  };
  for (const TRow& row : rows)
    EXPECT_EQ(AnchoredRect(row.Design, row.Anchors, design, grown), row.Expected) << row.Case;
  // Shrunk below the design: a growing control never gets a negative size.
  EXPECT_EQ(AnchoredRect({8, 8, 393, 225}, AnchorAll, design, QSize(292, 127)), QRect(8, 8, 125, 82));
  // Shrinking to 292 × 127 takes 268 and 143 away, which leaves 393 − 268 = 125 by 225 − 143 = 82;
  // at 100 wide the 460 taken away exceeds 393, and the width stops at 0.
  EXPECT_EQ(AnchoredRect({8, 8, 393, 225}, AnchorAll, design, QSize(100, 100)).width(), 0);
}

TEST(SearchWindowVersion, ShowsTheBuildsVersionOrSaysThereIsNone)
{
  EXPECT_EQ(VersionCaption("2.30"), QStringLiteral("Verze 2.30"));
  // A null version and an empty one are treated the same way.
  EXPECT_EQ(VersionCaption(""), QStringLiteral("No version information found"));
  EXPECT_EQ(VersionCaption(nullptr), QStringLiteral("No version information found"));
}

TEST(ConnectDialogPort, OnlyADecimalPortNumberIsTaken)
{
  // The accepted range is 1 to 65535, and spaces around the number are trimmed.
  EXPECT_EQ(ReadPortText("2000"), 2000);
  EXPECT_EQ(ReadPortText(" 2001 "), 2001);
  EXPECT_EQ(ReadPortText("1"), 1);
  EXPECT_EQ(ReadPortText("65535"), 65535);
  // 0, 65536 and -1 fall outside the range, and 99999999999 does not fit an int, so it must be
  // refused rather than wrap around.
  for (const char* wrong : {"", "abc", "20a0", "0x7d0", "0", "65536", "-1", "99999999999"})
    EXPECT_THROW(ReadPortText(QString::fromLatin1(wrong)), std::invalid_argument) << wrong;
  // If nothing were thrown here, the EXPECT_THROW above would already have failed for "abc"; this
  // block checks only the message.
  try {
    ReadPortText(QStringLiteral("abc"));
  } catch (const std::invalid_argument& error) {
    EXPECT_NE(std::string(error.what()).find("abc"), std::string::npos) << "the message names what was typed";
  }
}

}  // namespace
}  // namespace Windows

namespace App {
namespace {

TEST(CommandLine, OptionsAndTheirErrors)
{
  struct TRow {
    std::vector<std::string> Arguments;
    bool Help, Version;
    std::string Settings;
    bool Error;
  };
  // An error does not stop the parsing: the last row sets both the error and Help, and
  // "--settings=" with nothing after the sign counts as an error, like a missing value.
  const TRow rows[] = {
      {{}, false, false, "", false},
      {{"--help"}, true, false, "", false},
      {{"-h"}, true, false, "", false},
      {{"--version"}, false, true, "", false},
      {{"-v"}, false, true, "", false},
      {{"--settings", "/tmp/a.ini"}, false, false, "/tmp/a.ini", false},
      {{"--settings=/tmp/b.ini"}, false, false, "/tmp/b.ini", false},
      {{"--settings"}, false, false, "", true},
      {{"--settings="}, false, false, "", true},
      {{"--bogus"}, false, false, "", true},
      // An unknown argument in front does not hide a request for help.
      {{"-platform", "offscreen", "--help"}, true, false, "", true},
  };
  for (const TRow& row : rows) {
    const TOptions options = ParseOptions(row.Arguments);
    const std::string name = row.Arguments.empty() ? "(none)" : row.Arguments.front();
    EXPECT_EQ(options.Help, row.Help) << name;
    EXPECT_EQ(options.Version, row.Version) << name;
    EXPECT_EQ(options.SettingsPath, row.Settings) << name;
    // Only whether an error message exists is compared, so its wording is free.
    EXPECT_EQ(!options.Error.empty(), row.Error) << name;
  }
}

TEST(CommandLine, ADesktopIsADisplayOrAPlatformQtWasGiven)
{
  // An empty string counts as unset, the same as null; any one of the three values being
  // non-empty, or -platform among the arguments, is enough.
  EXPECT_FALSE(HasDesktop({}, nullptr, nullptr, nullptr));
  EXPECT_FALSE(HasDesktop({}, "", "", ""));
  EXPECT_TRUE(HasDesktop({}, nullptr, ":0", nullptr));
  EXPECT_TRUE(HasDesktop({}, nullptr, nullptr, "wayland-0"));
  EXPECT_TRUE(HasDesktop({}, "offscreen", nullptr, nullptr));
  EXPECT_TRUE(HasDesktop({"-platform", "offscreen"}, nullptr, nullptr, nullptr));
}

}  // namespace
}  // namespace App

namespace Windows {
namespace {

TEST(UiText, TextsCrossTheEdgeUnchangedAndCaptionsKeepTheirAmpersands)
{
  const std::string cp1250 = "P\xF8\xEDli\x9A \x9Elu\x9Dou\xE8k\xFD k\xF9\xF2";  // Příliš žluťoučký kůň
  EXPECT_EQ(ToUi(cp1250), QStringLiteral("Příliš žluťoučký kůň"));
  // Converting to the UI and back restores the original bytes exactly.
  EXPECT_EQ(FromUi(ToUi(cp1250)), cp1250);
  // Each character Windows-1250 cannot hold becomes one question mark.
  EXPECT_EQ(FromUi(QStringLiteral("日本")), "??") << "what Windows-1250 cannot hold";
  // A nick in a menu caption: "&" would mark a mnemonic and vanish.
  EXPECT_EQ(PlainCaption(QStringLiteral("Tom&Jerry")), QStringLiteral("Tom&&Jerry"));
  // Every ampersand is doubled, even those already doubled, so the caption shows exactly what was
  // typed.
  EXPECT_EQ(PlainCaption(QStringLiteral("&&")), QStringLiteral("&&&&"));
}

}  // namespace
}  // namespace Windows

namespace Windows {
namespace {

TEST(InputRules, ACommandIsItsWordInCapitalsAndTheRestAsTyped)
{
  struct TRow {
    const char* Line;
    TLocalCommand Expected;
  };
  // The line is split at its first space: the word is upper-cased, and the rest is kept as typed,
  // inner and trailing spaces included; a leading space gives an empty word.
  const TRow rows[] = {
      {"nick Pepa", {"NICK", "Pepa"}},
      {"Clear", {"CLEAR", ""}},
      {"cryptpass tajne  heslo ", {"CRYPTPASS", "tajne  heslo "}},
      {"ignore ", {"IGNORE", ""}},
      {"", {"", ""}},
      {" nick", {"", "nick"}},
      {"xyz\xE8 a", {"XYZ\xE8", "a"}},  // only ASCII letters change case
  };
  for (const TRow& row : rows)
    EXPECT_EQ(SplitLocalCommand(row.Line), row.Expected) << row.Line;
}

TEST(InputRules, APastedTextIsSentLineByLineWithoutEmptyLines)
{
  // CR LF, LF and CR alone each end a line; empty lines are dropped, and spaces inside a line are
  // kept.
  EXPECT_EQ(PastedLines("jedna"), std::vector<std::string>{"jedna"});
  EXPECT_EQ(PastedLines("a\r\nb\nc\rd"), (std::vector<std::string>{"a", "b", "c", "d"}));
  EXPECT_EQ(PastedLines("\n\na\r\n\r\n b \n"), (std::vector<std::string>{"a", " b "}));
  EXPECT_TRUE(PastedLines("").empty());
  EXPECT_TRUE(PastedLines("\r\n\n").empty());
}

TEST(SmileyPaletteLayout, FivePicturesARowAtTheDesignSize)
{
  // The tab 137 wide less its 17-pixel scroll bar, 199 high: 7 columns, gaps of 8.
  const TPaletteLayout layout = LayoutPalette(120, 199, 87, 2);
  EXPECT_EQ(layout.PerRow, 5);
  EXPECT_EQ(layout.Gap, 8);
  ASSERT_EQ(layout.Places.size(), 87u);
  EXPECT_EQ(layout.Places[0], QPoint(0, 0));
  // Columns are 24 apart (a 16-pixel picture and a gap of 8) and rows 16, so picture 4 is the last
  // in row 0, at x 96.
  EXPECT_EQ(layout.Places[4], QPoint(96, 0));
  EXPECT_EQ(layout.Places[5], QPoint(0, 16));
  // Picture 86 lies 86 / 5 = 17 rows down, in column 86 mod 5 = 1, so at x 24.
  EXPECT_EQ(layout.Places[86], QPoint(24, 17 * 16));  // 18 rows
  EXPECT_EQ(layout.ScrollMaximum, 2 + 17 - 12 + 1);
  // Resizing keeps the columns; the range follows the height only.
  EXPECT_EQ(PaletteScrollMaximum(87, 5, 199), 17 - 12 + 1);
  // At 400 pixels high the result is zero or less, so there is nothing to scroll.
  EXPECT_LE(PaletteScrollMaximum(87, 5, 400), 0);
  // A picture's top is its row times 16, less the scroll times 16: picture 12 is in row 2, so 32
  // unscrolled and 0 after two rows; picture 1 then sits at −32, above the view.
  EXPECT_EQ(PictureTop(1, 5, 0), 0);
  EXPECT_EQ(PictureTop(12, 5, 0), 32);
  EXPECT_EQ(PictureTop(12, 5, 2), 0);
  EXPECT_EQ(PictureTop(1, 5, 2), -32);
}

TEST(SmileyPaletteLayout, ANarrowTabStillGetsOneColumn)
{
  const TPaletteLayout layout = LayoutPalette(10, 100, 3, 2);
  // A width of 10 has room for no full column, yet the count never falls below one, so the third
  // picture goes in row 2 at y 32.
  EXPECT_EQ(layout.PerRow, 1);
  EXPECT_EQ(layout.Places[2], QPoint(0, 32));
}

TEST(TransferBarText, SizesAsACzechReaderWritesThem)
{
  EXPECT_EQ(SizeText(0), QStringLiteral("0 B"));
  EXPECT_EQ(SizeText(1023), QStringLiteral("1023 B"));
  // From 1024 bytes on, sizes are shown in units of 1024 with one decimal and a decimal comma.
  EXPECT_EQ(SizeText(1024), QStringLiteral("1,0 kB"));
  EXPECT_EQ(SizeText(1536), QStringLiteral("1,5 kB"));
  // 5 MB plus 300 kB is about 5.29 MB, shown as 5,3.
  EXPECT_EQ(SizeText(5 * 1024 * 1024 + 300 * 1024), QStringLiteral("5,3 MB"));
}

}  // namespace
}  // namespace Windows
