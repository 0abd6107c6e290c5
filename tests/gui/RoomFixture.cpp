/*
 * Builds a room for window tests: the engine listens on the hosting ports, three line clients join
 * quietly, and the settings name the window's user Petr. The window itself is not made here; a
 * test calls StartRoomWindow, which waits until the window lists the three joined users. The
 * remaining helpers read the window's lists and smiley view, or poll until a line shows up in the
 * view or reaches the engine. TearDown destroys the window first, then the clients, and only then
 * the base fixture.
 */
#include "RoomFixture.h"

#include "Users.h"

namespace Testing {

void TRoomFixture::SetUp()
{
  TGuiFixture::SetUp();
  // The engine listens where a server hosted by the window would, as two servers of one network.
  Config.TcpPort = HostTcpPort;
  // Both ports are set before StartServer, so the engine starts on them.
  Config.ServerUdpPort = HostServerUdpPort;
  StartServer();
  // The clients join before any window exists, so a window started later finds all three already
  // in the room.
  Room = JoinQuietly({"Ann", "Bob", "Cyril"});
  // Petr differs from the three joined nicks, so the window's user never collides with theirs.
  WriteSettings("[Klient]\nNick=Petr\n");
}

void TRoomFixture::TearDown()
{
  // The window goes while the engine and the clients it talks to still exist.
  Window.reset();
  Room.clear();
  TGuiFixture::TearDown();
}

void TRoomFixture::StartRoomWindow()
{
  Windows::TStartOptions options = StartOptions();
  // WindowSource has effect only if a test sets it before calling this, since it reaches the
  // window through these options alone.
  options.SessionConfig.SourceAddress = WindowSource;
  Window = std::make_unique<Windows::TForm1>(options);
  // FormCreate connects the session, which is asserted before waiting on the list.
  Window->FormCreate();
  ASSERT_TRUE(Window->Session->IsConnected());
  // Three is the number of clients joined in SetUp.
  ASSERT_TRUE(WaitUntil([&] { return Window->Uzivatele->count() == 3; })) << "the room is not shown";
}

QStringList TRoomFixture::UserItems() const
{
  QStringList items;
  for (int i = 0; i < Window->Uzivatele->count(); ++i)
    items << Window->Uzivatele->item(i)->text();
  return items;
}

QStringList TRoomFixture::WhisperItems() const
{
  QStringList items;
  for (int i = 0; i < Window->Septani->count(); ++i)
    items << Window->Septani->itemText(i);
  return items;
}

void TRoomFixture::ExpectListsMatchSession()
{
  QStringList nicks;
  // The session's own user order is the reference that all three widgets must follow entry for
  // entry.
  for (const KlientU::TUser& user : Window->Session->Users.Items)
    nicks << Windows::ToUi(user.Nick);
  EXPECT_EQ(UserItems(), nicks);
  EXPECT_EQ(Window->InputLine->TabList, nicks);
  // The whisper box has one extra leading entry with the user count: three users give "Všem (3)"
  // followed by the three nicks.
  EXPECT_EQ(WhisperItems(), QStringList{QStringLiteral("Všem (%1)").arg(nicks.size())} + nicks);
}

QStringList TRoomFixture::ShownLines() const
{
  QStringList lines;
  for (const Controls::TStringRES& line : Window->SmileyView->Lines.Items())
    lines << line.Text;
  return lines;
}

const Controls::TStringRES* TRoomFixture::WaitForLine(const QString& pattern, std::chrono::milliseconds bound)
{
  // anchoredPattern makes the pattern cover the whole line, so "Ahoj" does not match "Ahoj
  // všichni".
  const QRegularExpression whole(QRegularExpression::anchoredPattern(pattern));
  const Controls::TStringRES* found = nullptr;
  WaitUntil(
      [&] {
        // The scan does not stop at a match, so when several lines match, the last one is
        // returned.
        for (const Controls::TStringRES& line : Window->SmileyView->Lines.Items())
          if (whole.match(line.Text).hasMatch())
            found = &line;
        return found != nullptr;
      },
      bound);
  // On timeout the test fails but goes on, the message lists every shown line joined by " | ", and
  // the caller gets nullptr.
  EXPECT_NE(found, nullptr) << "no line like " << pattern.toStdString() << " in "
                            << ShownLines().join(QStringLiteral(" | ")).toStdString();
  return found;
}

bool TRoomFixture::WaitForLineFrom(const std::string& ip, const std::string& line, std::chrono::milliseconds bound)
{
  return WaitUntil([&] { return HasReadFrom(ip, line); }, bound);
}

std::vector<std::string> TRoomFixture::LinesUntil(TLineClient& client, const std::string& prefix)
{
  std::vector<std::string> lines;
  // The line that starts with prefix is kept as the last element; if no such line comes before
  // ReadAck gives nothing, everything read is returned.
  while (const auto line = client.ReadAck()) {
    lines.push_back(*line);
    if (line->starts_with(prefix))
      break;
  }
  return lines;
}

}  // namespace Testing
