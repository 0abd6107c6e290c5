// Three people on a LAN, each at a computer of their own: the real `chat` on three hosts of the
// simulated LAN, each with its own X display, used only through the keyboard, the mouse and what
// the screen shows. A fourth host runs the headless lan-client as a silent member of the room: what
// it receives is what the room was sent. Screenshots of every step go to build/screenshots/e2e/.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>

#include "LanFixture.h"
#include "Ports.h"
#include "XDisplay.h"

namespace Testing {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Places in the main window, in its own coordinates (the design layout under the menu bar); a
// person aims at the middle of a control.
constexpr int InputX = 160, InputY = 268;
constexpr int WhisperX = 480, WhisperY = 268;
constexpr int NewNickX = 100, NewNickY = 50;
constexpr int CommandsTabX = 511, CommandsTabY = 39;
constexpr int CommandsX = 470, CommandsTopY = 62, CommandsRowHeight = 24;
// The game window of the example plug-in.
constexpr int OpponentX = 130, OpponentY = 21, InviteX = 248, InviteY = 21, AcceptX = 80, AcceptY = 87;
constexpr int CellX[] = {75, 151, 227};
constexpr int CellFromBottom[] = {228, 152, 76};
enum TCommandRow { AutoConnectRow = 0, ManualRow, HostRow, ConsoleRow, DisconnectAllRow, CloseRow };

long Milliseconds(Clock::duration duration)
{
  return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(duration).count());
}

std::string ReadFile(const std::filesystem::path& path)
{
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

class EndToEnd : public TLanTest {
protected:
  EndToEnd() : TLanTest(4) {}

  void SetUp() override
  {
    if (const auto missing = TXDisplay::Unavailable())
      GTEST_SKIP() << *missing;
    TLanTest::SetUp();
    if (IsSkipped())
      return;
    Home = std::filesystem::temp_directory_path() / ("chat-e2e-" + std::to_string(::getpid()));
    std::filesystem::create_directories(Home);
    Shots = E2E_SCREENSHOT_DIR;
    std::filesystem::remove_all(Shots);
    // A short keep-alive round, so that the hosting chat names a successor soon.
    Ports = {{"CHAT_PING_INTERVAL_MS", "1000"},
             {"CHAT_TCP_PORT", std::to_string(FreePort(SOCK_STREAM))},
             {"CHAT_SERVER_UDP_PORT", std::to_string(FreeUdpPort())},
             {"CHAT_CLIENT_UDP_PORT", std::to_string(FreeUdpPort())}};
    for (int host = 0; host < 3; ++host)
      Displays.push_back(std::make_unique<TXDisplay>(*Lan, host));
  }

  void TearDown() override
  {
    for (auto& chat : Chats)
      if (chat)
        chat->Signal(SIGTERM);
    Chats.clear();
    Observer.reset();
    Displays.clear();
    TLanTest::TearDown();
    std::error_code ignored;
    std::filesystem::remove_all(Home, ignored);
  }

  // A home of its own for a person, with the settings file `settings` (empty: none yet).
  std::map<std::string, std::string> Environment(const std::string& who)
  {
    const std::filesystem::path home = Home / who;
    std::filesystem::create_directories(home / "runtime");
    std::filesystem::permissions(home / "runtime", std::filesystem::perms::owner_all);
    auto environment = Ports;
    environment.insert({{"HOME", home.string()},
                        {"XDG_CONFIG_HOME", (home / ".config").string()},
                        {"XDG_DATA_HOME", (home / ".local/share").string()},
                        {"XDG_RUNTIME_DIR", (home / "runtime").string()},
                        {"XDG_DOWNLOAD_DIR", (home / "Downloads").string()}});
    return environment;
  }

  std::filesystem::path SettingsOf(const std::string& who) { return Home / who / "Nastaveni.ini"; }

  void StartChat(int host, const std::string& who, const std::string& nick)
  {
    auto environment = Environment(who);
    if (!nick.empty())
      std::ofstream(SettingsOf(who)) << "[Klient]\nNick=" << nick << "\n[Plug-in]\nCesta=piskvorky.so\n";
    environment["DISPLAY"] = Displays[static_cast<std::size_t>(host)]->Name();
    environment["QT_QPA_PLATFORM"] = "xcb";
    if (Chats.size() <= static_cast<std::size_t>(host))
      Chats.resize(static_cast<std::size_t>(host) + 1);
    Chats[static_cast<std::size_t>(host)] = Lan->Start(
        host, CHAT_PROGRAM, {"--settings", SettingsOf(who).string(), "--plugins", PLUGIN_FOLDER}, environment);
  }

  TXDisplay& On(int host) { return *Displays[static_cast<std::size_t>(host)]; }

  void Shot(int host, const std::string& name) { On(host).Screenshot(Shots / (name + ".png")); }

  // Clicks into the main window's input line, types `text` and sends it with Enter.
  void Say(int host, const std::string& window, const std::string& text)
  {
    On(host).Click(window, InputX, InputY);
    On(host).Type(text);
    On(host).Key("Return");
  }

  // Chooses the entry that starts with `first` in the whisper list under the input line.
  void WhisperTo(int host, const std::string& window, const std::string& first)
  {
    On(host).Click(window, WhisperX, WhisperY);
    On(host).Type(first);
    On(host).Key("Return");
  }

  // The tab "Příkazy" and one of its buttons, counted from the top.
  void CommandButton(int host, const std::string& window, int row)
  {
    On(host).Click(window, CommandsTabX, CommandsTabY);
    On(host).Click(window, CommandsX, CommandsTopY + row * CommandsRowHeight);
  }

  // A fresh silent member that searches until a server answers; the address it joined.
  std::string ObserverJoins(std::chrono::seconds timeout)
  {
    const auto until = Clock::now() + timeout;
    while (Clock::now() < until) {
      Observer = Lan->Start(3, LAN_CLIENT_PROGRAM, {"--nick", "Ota"}, Environment("ota"));
      const auto search = Observer->WaitForPrefix("SEARCH ", 15s);
      if (search && !search->ends_with(" none")) {
        const auto connected = Observer->WaitForPrefix("CONNECTED ", 10s);
        return connected ? connected->substr(10) : "";
      }
    }
    return "";
  }

  std::string ObserverLine(const std::string& prefix, std::chrono::seconds timeout = 10s)
  {
    const auto line = Observer->WaitForPrefix(prefix, timeout);
    EXPECT_TRUE(line.has_value()) << "the observer saw no line starting " << prefix;
    return line.value_or("");
  }

  std::filesystem::path Home;
  std::filesystem::path Shots;
  std::map<std::string, std::string> Ports;
  std::vector<std::unique_ptr<TXDisplay>> Displays;
  std::vector<std::unique_ptr<TChildProcess>> Chats;
  std::unique_ptr<TChildProcess> Observer;
};

TEST_F(EndToEnd, ThreePeopleMeetTalkKickSendAFileAndOutliveTheHost)
{
  // 1. The first on the network: an empty settings file, nobody answers, it hosts, and the server
  //    refuses the default nick, so a dialog asks for one.
  auto started = Clock::now();
  StartChat(0, "adam", "");
  const auto newNick = On(0).WaitForWindow("^Nový nick", 40s);
  if (!newNick)
    Shot(0, "01-a-failed");
  ASSERT_TRUE(newNick) << "no new-nick dialog on A; windows:\n" << On(0).WindowTitles();
  const long aliveAlone = Milliseconds(Clock::now() - started);
  Shot(0, "01-a-new-nick");
  On(0).Click(*newNick, NewNickX, NewNickY);
  On(0).Type("Adam");
  On(0).Key("Return");
  ASSERT_TRUE(On(0).WaitUntilGone("^Nový nick", 10s));
  const auto windowA = On(0).WaitForWindow("^Chat$", 10s);
  ASSERT_TRUE(windowA);
  Shot(0, "02-a-hosting");
  EXPECT_NE(ReadFile(SettingsOf("adam")).find("Nick=Adam"), std::string::npos) << "the new nick is kept";

  // The silent member of the room, on the fourth host.
  Observer = Lan->Start(3, LAN_CLIENT_PROGRAM, {"--nick", "Ota"}, Environment("ota"));
  const std::string search = ObserverLine("SEARCH ", 15s);
  EXPECT_TRUE(search.ends_with(" " + Lan->Host(0).Address)) << search;
  EXPECT_EQ(ObserverLine("CONNECTED "), "CONNECTED " + Lan->Host(0).Address);

  // 2. B and C come with their nicks: each finds A's server, says so and joins.
  started = Clock::now();
  StartChat(1, "bara", "Bara");
  const auto windowB = On(1).WaitForWindow("^Chat$", 40s);
  ASSERT_TRUE(windowB) << "no main window on B";
  const long aliveFound = Milliseconds(Clock::now() - started);
  Shot(1, "03-b-found");
  EXPECT_TRUE(Observer->WaitForLine("JOINED Bara", 10s));
  StartChat(2, "cyril", "Cyril");
  const auto windowC = On(2).WaitForWindow("^Chat$", 40s);
  ASSERT_TRUE(windowC) << "no main window on C";
  EXPECT_TRUE(Observer->WaitForLine("JOINED Cyril", 10s));
  Shot(0, "04-a-three");
  Shot(1, "04-b-three");
  Shot(2, "04-c-three");

  // 3. A public line with a smiley from B, as C's screen shows it. The notices naming the server
  //    go first: their closing would change the windows under them.
  EXPECT_TRUE(On(1).WaitUntilGone("^SplashScreen", 10s));
  EXPECT_TRUE(On(2).WaitUntilGone("^SplashScreen", 10s));
  const std::string beforeOnC = On(2).Settled(*windowC);
  On(1).Click(*windowB, InputX, InputY);
  On(1).Type("Ahoj vsem *1*");
  const auto enter = Clock::now();
  On(1).Key("Return");
  EXPECT_TRUE(On(2).WaitForChange(*windowC, beforeOnC, 10s)) << "C's window did not change";
  const long lineDrawn = Milliseconds(Clock::now() - enter);
  EXPECT_EQ(ObserverLine("MESSAGE Bara "), "MESSAGE Bara * Ahoj vsem *1*");
  Shot(0, "05-a-smiley");
  Shot(2, "05-c-smiley");

  // A whisper from C to B: B's screen changes; the room (the observer) hears only C's next line.
  const std::string beforeOnB = On(1).Settled(*windowB);
  WhisperTo(2, *windowC, "B");
  Say(2, *windowC, "jen pro tebe");
  EXPECT_TRUE(On(1).WaitForChange(*windowB, beforeOnB, 10s)) << "B's window did not change";
  WhisperTo(2, *windowC, "V");
  Say(2, *windowC, "konec");
  EXPECT_EQ(ObserverLine("MESSAGE Cyril "), "MESSAGE Cyril * konec") << "the whisper reached the room";
  Shot(1, "06-b-whisper");
  Shot(0, "06-a-no-whisper");

  // Tab completes a nick in the input line.
  On(0).Click(*windowA, InputX, InputY);
  On(0).Type("Ba");
  On(0).Key("Tab");
  On(0).Type("slysis?");
  Shot(0, "07-a-completed");
  On(0).Key("Return");
  EXPECT_EQ(ObserverLine("MESSAGE Adam "), "MESSAGE Adam * Bara: slysis?");

  // 4. A kicks C from the server's console window; C is told and connects again.
  CommandButton(0, *windowA, ConsoleRow);
  const auto console = On(0).WaitForWindow("^Command Line", 10s);
  ASSERT_TRUE(console) << "no console window on A";
  const auto [consoleWidth, consoleHeight] = On(0).Size(*console);
  On(0).Click(*console, consoleWidth / 2, consoleHeight - 12);
  On(0).Type("KICK Cyril");
  On(0).Key("Return");
  EXPECT_TRUE(Observer->WaitForLine("LEFT Cyril", 10s)) << "KICK from the console did not kick";
  Shot(0, "08-a-console-kick");
  // The console opens over the main window's buttons; a person drags it aside.
  On(0).Run({"xdotool", "windowmove", "--sync", *console, "0", "0"});
  Shot(2, "08-c-kicked");
  CommandButton(2, *windowC, AutoConnectRow);
  EXPECT_TRUE(Observer->WaitForLine("JOINED Cyril", 20s)) << "C did not connect again";
  Shot(2, "09-c-back");

  // 5. B sends C a file; C saves it; the bytes are equal.
  const std::filesystem::path original = Home / "bara" / "plan.bin";
  {
    std::ofstream out(original, std::ios::binary);
    for (int i = 0; i < 200000; ++i)
      out.put(static_cast<char>((i * 7919) % 251));
  }
  Say(1, *windowB, "/sendfile Cyril");
  const auto openDialog = On(1).WaitForWindow("^Poslat soubor", 10s);
  ASSERT_TRUE(openDialog) << "no file dialog on B";
  On(1).Key("End");
  On(1).Key("shift+Home");
  On(1).Type(original.string());
  Shot(1, "10-b-send-file");
  On(1).Key("Return");
  const auto saveDialog = On(2).WaitForWindow("^Uložit přijatý soubor", 30s);
  ASSERT_TRUE(saveDialog) << "no save dialog on C";
  const std::filesystem::path saved = Home / "cyril" / "plan-from-bara.bin";
  On(2).Key("End");
  On(2).Key("shift+Home");
  On(2).Type(saved.string());
  Shot(2, "11-c-save-file");
  On(2).Key("Return");
  EXPECT_TRUE(On(2).WaitUntilGone("^Uložit přijatý soubor", 10s));
  const auto savedUntil = Clock::now() + 10s;
  while (!std::filesystem::exists(saved) && Clock::now() < savedUntil)
    std::this_thread::sleep_for(100ms);
  EXPECT_EQ(ReadFile(saved), ReadFile(original)) << "the saved file differs";

  // 7. Ctrl+A on B hides the chat behind the disguise window; Ctrl+A again brings it back.
  On(1).Click(*windowB, InputX, InputY);
  On(1).Key("ctrl+a");
  const auto disguise = On(1).WaitForWindow("^Hradba", 10s);
  ASSERT_TRUE(disguise) << "no disguise window on B";
  EXPECT_TRUE(On(1).WaitUntilGone("^Chat$", 5s)) << "the chat stays on screen behind the disguise";
  Shot(1, "12-b-disguise");
  On(1).Click(*disguise, 100, 100);
  On(1).Key("ctrl+a");
  EXPECT_TRUE(On(1).WaitForWindow("^Chat$", 10s)) << "Ctrl+A did not bring the chat back";
  EXPECT_TRUE(On(1).WaitUntilGone("^Hradba", 5s));

  // 8. The example plug-in: C starts Piškvorky (Ctrl+W) and invites B; each plays one move.
  On(2).Click(*windowC, InputX, InputY);
  On(2).Key("ctrl+w");
  On(1).Click(*windowB, InputX, InputY);
  On(1).Key("ctrl+w");
  const auto gameC = On(2).WaitForWindow("^Piškvorky", 10s);
  const auto gameB = On(1).WaitForWindow("^Piškvorky", 10s);
  ASSERT_TRUE(gameC && gameB) << "the plug-in did not start on both";
  On(2).Click(*gameC, OpponentX, OpponentY);
  On(2).Type("B");
  On(2).Key("Return");
  const std::string uninvited = On(1).Settled(*gameB);
  On(2).Click(*gameC, InviteX, InviteY);
  EXPECT_TRUE(On(1).WaitForChange(*gameB, uninvited, 10s)) << "B was not invited";
  Shot(1, "14-b-invited");
  const std::string waiting = On(2).Settled(*gameC);
  On(1).Click(*gameB, AcceptX, AcceptY);
  EXPECT_TRUE(On(2).WaitForChange(*gameC, waiting, 10s)) << "C did not see the game start";
  // The cells counted from the window's bottom: the row of the answer buttons comes and goes.
  const auto cell = [](int height, int column, int row) {
    return std::pair{CellX[column], height - CellFromBottom[row]};
  };
  std::string before = On(1).Settled(*gameB);
  const auto [cx, cy] = cell(On(2).Size(*gameC).second, 1, 1);
  On(2).Click(*gameC, cx, cy);  // the inviter plays crosses and starts
  EXPECT_TRUE(On(1).WaitForChange(*gameB, before, 10s)) << "C's move did not reach B";
  before = On(2).Settled(*gameC);
  const auto [bx, by] = cell(On(1).Size(*gameB).second, 0, 0);
  On(1).Click(*gameB, bx, by);
  EXPECT_TRUE(On(2).WaitForChange(*gameC, before, 10s)) << "B's move did not reach C";
  Shot(1, "15-b-game");
  Shot(2, "15-c-game");

  // 6. A closes its window: the successor hosts, the other finds it, and C reaches B through it.
  const auto closed = Clock::now();
  CommandButton(0, *windowA, CloseRow);
  EXPECT_TRUE(Chats[0]->Wait(15s).has_value()) << "A's chat did not end";
  const std::string successor = ObserverJoins(30s);
  const long handedOver = Milliseconds(Clock::now() - closed);
  EXPECT_TRUE(successor == Lan->Host(1).Address || successor == Lan->Host(2).Address) << successor;
  EXPECT_TRUE(Observer->WaitFor(
      [](const std::string& line) {
        return line.starts_with("USERS ") && line.find("Bara") != std::string::npos &&
               line.find("Cyril") != std::string::npos;
      },
      20s))
      << "B and C are not both on the successor";
  const std::string beforeOnB2 = On(1).Settled(*windowB);
  Say(2, *windowC, "porad tu");
  EXPECT_TRUE(On(1).WaitForChange(*windowB, beforeOnB2, 10s));
  EXPECT_EQ(ObserverLine("MESSAGE Cyril "), "MESSAGE Cyril * porad tu");
  const long firstThroughSuccessor = Milliseconds(Clock::now() - closed);
  Shot(1, "13-b-after-handover");
  Shot(2, "13-c-after-handover");

  std::cout << "[ time ] A's close to a server found on the successor: " << handedOver << " ms\n"
            << "[ time ] A's close to C's first line delivered through it: " << firstThroughSuccessor << " ms\n";
  std::cout << "[ time ] to the new-nick dialog, nobody found: " << aliveAlone << " ms\n"
            << "[ time ] to the main window, A found: " << aliveFound << " ms\n"
            << "[ time ] Enter on B to the line drawn on C: " << lineDrawn << " ms\n";
  RecordProperty("AloneMs", static_cast<int>(aliveAlone));
  RecordProperty("FoundMs", static_cast<int>(aliveFound));
  RecordProperty("LineDrawnMs", static_cast<int>(lineDrawn));
}

}  // namespace
}  // namespace Testing
