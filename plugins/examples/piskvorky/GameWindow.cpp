/*
 * Builds the game window and wires it both ways. Each button hands a local action to the TGame in
 * State, and each data line or user event from the session goes to State as well. Whatever State
 * returns is sent to that nick by Send, which then redraws through Show. The session's
 * OnPluginData is replaced, while OnUsersChanged and OnUserEvent are wrapped so that the handlers
 * already installed still run first. Show derives the status text, the buttons and the cells from
 * State alone, so the widgets follow the game whatever order events arrive in.
 */
#include "GameWindow.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "ChatPlugin.h"
#include "CodePage.h"

namespace Piskvorky {

namespace {

// Sets the object name and gives back the same pointer, so a widget can be created, named and
// stored in one expression.
template <typename TWidget>
TWidget* Named(TWidget* widget, const QString& name)
{
  widget->setObjectName(name);
  return widget;
}

}  // namespace

TGameWindow::TGameWindow(QWidget* mainWindow, KlientU::TKlient& session)
    : QWidget(mainWindow, Qt::Window),
      MainWindow(mainWindow),
      Session(session),
      State(session.Nick)
{
  setObjectName(QStringLiteral("Piskvorky"));
  setWindowTitle(QStringLiteral("Piškvorky"));
  // With delete-on-close off, closing the window only hides it, so the TGame and the session hooks
  // stay in place; the object goes only through an explicit delete.
  setAttribute(Qt::WA_DeleteOnClose, false);

  auto* column = new QVBoxLayout(this);
  // The window follows what it shows: no gap where the answer buttons were.
  column->setSizeConstraint(QLayout::SetFixedSize);
  auto* invite = new QHBoxLayout;
  invite->addWidget(new QLabel(QStringLiteral("Soupeř:"), this));
  Souperi = Named(new QComboBox(this), QStringLiteral("Souperi"));
  Souperi->setMinimumWidth(140);
  invite->addWidget(Souperi, 1);
  Vyzvat = Named(new QPushButton(QStringLiteral("Vyzvat"), this), QStringLiteral("Vyzvat"));
  invite->addWidget(Vyzvat);
  column->addLayout(invite);

  Stav = Named(new QLabel(this), QStringLiteral("Stav"));
  Stav->setTextFormat(Qt::PlainText);
  Stav->setWordWrap(true);
  // Keeps at least two lines' height for the status, so a status that wraps onto a second line
  // does not push the board down.
  Stav->setMinimumHeight(Stav->fontMetrics().lineSpacing() * 2 + 4);
  column->addWidget(Stav);

  auto* answer = new QHBoxLayout;
  Prijmout = Named(new QPushButton(QStringLiteral("Přijmout"), this), QStringLiteral("Prijmout"));
  Odmitnout = Named(new QPushButton(QStringLiteral("Odmítnout"), this), QStringLiteral("Odmitnout"));
  answer->addWidget(Prijmout);
  answer->addWidget(Odmitnout);
  column->addLayout(answer);

  auto* board = new QGridLayout;
  board->setSpacing(4);
  QFont big = font();
  big.setPixelSize(44);
  big.setBold(true);
  // Cell n goes to row n / 3, column n % 3, the same row-by-row numbering as the move data line:
  // cell 5 is row 1, column 2. Each button captures its own cell number for State.Play.
  for (int cell = 0; cell < 9; ++cell) {
    auto* button = Named(new QPushButton(this), QStringLiteral("Pole%1").arg(cell));
    button->setFixedSize(72, 72);
    button->setFont(big);
    board->addWidget(button, cell / 3, cell % 3);
    Pole[static_cast<std::size_t>(cell)] = button;
    connect(button, &QPushButton::clicked, this, [this, cell] { Send(State.Play(cell)); });
  }
  auto* boardRow = new QHBoxLayout;
  boardRow->addStretch(1);
  boardRow->addLayout(board);
  boardRow->addStretch(1);
  column->addLayout(boardRow);

  auto* bottom = new QHBoxLayout;
  Vzdat = Named(new QPushButton(QStringLiteral("Opustit hru"), this), QStringLiteral("Vzdat"));
  Ukoncit = Named(new QPushButton(QStringLiteral("Ukončit plug-in"), this), QStringLiteral("Ukoncit"));
  bottom->addWidget(Vzdat);
  bottom->addStretch(1);
  bottom->addWidget(Ukoncit);
  column->addLayout(bottom);

  connect(Vyzvat, &QPushButton::clicked, this, [this] {
    const int index = Souperi->currentIndex();
    // The combo box lists Session.Users in the same order (see RefreshUsers), so its index is an
    // index into that list; currentIndex is -1 when the box is empty.
    if (index >= 0 && index < Session.Users.Count())
      Send(State.Invite(Session.Users.Item(index).Nick));
  });
  connect(Prijmout, &QPushButton::clicked, this, [this] { Send(State.Accept()); });
  connect(Odmitnout, &QPushButton::clicked, this, [this] { Send(State.Decline()); });
  connect(Vzdat, &QPushButton::clicked, this, [this] { Send(State.Quit()); });
  // The chat unloads the plug-in later, from its own loop: this handler returns first.
  connect(Ukoncit, &QPushButton::clicked, this, [this] { ChatPlugin::RequestUnload(MainWindow); });

  // The data handler is replaced outright, unlike the two user callbacks below, which are chained.
  Session.OnPluginData = [this](KlientU::TKlient&, int sender, const std::string& data) { DataFrom(sender, data); };
  // The main window keeps its own lists; the game follows them too.
  auto usersChanged = Session.OnUsersChanged;
  Session.OnUsersChanged = [this, usersChanged](KlientU::TKlient& session) {
    if (usersChanged)
      usersChanged(session);
    RefreshUsers();
  };
  auto userEvent = Session.OnUserEvent;
  Session.OnUserEvent = [this, userEvent](KlientU::TKlient& session, int index, KlientU::TUserEventKind kind) {
    if (userEvent)
      userEvent(session, index, kind);
    UserEvent(index, kind);
  };
  // RefreshUsers fills the list and ends with Show, so the status text and buttons are set before
  // the window appears.
  RefreshUsers();
  Show();
}

// Send also calls Show, which touches the child widgets; those still exist here, because QWidget
// deletes its children only after this body has run.
TGameWindow::~TGameWindow()
{
  // Tell the opponent, so that their game does not wait for a move that never comes.
  if (Session.IsConnected())
    Send(State.Quit());
}

QString TGameWindow::Nick(const std::string& cp1250) const
{
  return QString::fromStdString(Protocol::Cp1250ToUtf8(cp1250));
}

void TGameWindow::Send(const std::optional<TOutgoing>& outgoing)
{
  if (outgoing) {
    // The outgoing data names a nick, so its current index is looked up at send time; a nick no
    // longer in the list gives a negative index and nothing is sent.
    const int index = Session.Users.IndexOf(outgoing->Nick);
    // The opponent may have left meanwhile: nobody to tell.
    try {
      if (index >= 0)
        Session.SendPluginData(outgoing->Data, index);
    } catch (const std::exception&) {
      // A write that fails means a lost connection, which the chat itself reports; an exception
      // must not leave a button's handler into Qt's event loop.
    }
  }
  // Runs whether or not anything was sent, because State may have changed without producing data,
  // such as a received line that needs no answer.
  Show();
}

void TGameWindow::DataFrom(int sender, const std::string& data)
{
  // Data from a nick the list does not hold (-1) or from the server's name (-3) is nobody's move.
  if (sender < 0 || sender >= Session.Users.Count()) {
    // State.Receive needs a nick and such a sender has none, so the count is raised here directly.
    ++State.Ignored;
    return;
  }
  Send(State.Receive(Session.Users.Item(sender).Nick, data));
}

// Rebuilds the box from the session's list in order, so row i is Users item i. The choice is kept
// by its text, since the chosen user's row may have moved. If that user is gone, findText gives -1
// and the box stays on the row that adding the first item made current.
void TGameWindow::RefreshUsers()
{
  const QString chosen = Souperi->currentText();
  Souperi->clear();
  for (const KlientU::TUser& user : Session.Users.Items)
    Souperi->addItem(Nick(user.Nick));
  const int again = Souperi->findText(chosen);
  if (again >= 0)
    Souperi->setCurrentIndex(again);
  Show();
}

void TGameWindow::UserEvent(int index, KlientU::TUserEventKind kind)
{
  // Only a departure matters to the game, and its nick must be read now, before the session drops
  // the user.
  if (kind == KlientU::TUserEventKind::Left && index >= 0 && index < Session.Users.Count())
    State.Gone(Session.Users.Item(index).Nick);
  // A user who leaves is still in the list while this runs; the list is read once the session
  // has removed them.
  QTimer::singleShot(0, this, [this] { RefreshUsers(); });
}

void TGameWindow::Show()
{
  const QString opponent = Nick(State.Opponent);
  // With no mark yet the text says noughts, but it is only used in the Playing phase.
  const QString mark =
      State.Mine == TMark::Cross ? QStringLiteral("hraješ za křížky") : QStringLiteral("hraješ za kolečka");
  QString text;
  switch (State.Phase) {
  case TPhase::Idle:
    text = QStringLiteral("Vyber soupeře a vyzvi ho ke hře.");
    break;
  case TPhase::Inviting:
    text = QStringLiteral("Čekám, až %1 výzvu přijme…").arg(opponent);
    break;
  case TPhase::Invited:
    text = QStringLiteral("%1 tě vyzývá ke hře.").arg(opponent);
    break;
  case TPhase::Playing:
    text = State.MyTurn ? QStringLiteral("Hra s %1, %2. Jsi na tahu.").arg(opponent, mark)
                        : QStringLiteral("Hra s %1, %2. Na tahu je soupeř.").arg(opponent, mark);
    break;
  case TPhase::Won:
    text = QStringLiteral("Vyhrál jsi! Gratuluji.");
    break;
  case TPhase::Lost:
    text = QStringLiteral("Vyhrál %1.").arg(opponent);
    break;
  case TPhase::Draw:
    text = QStringLiteral("Remíza.");
    break;
  case TPhase::Declined:
    text = QStringLiteral("%1 výzvu odmítl.").arg(opponent);
    break;
  case TPhase::OpponentQuit:
    text = QStringLiteral("%1 hru opustil.").arg(opponent);
    break;
  case TPhase::OpponentGone:
    text = QStringLiteral("%1 odešel z chatu.").arg(opponent);
    break;
  case TPhase::NoPlugIn:
    text = QStringLiteral("%1 nemá spuštěné Piškvorky.").arg(opponent);
    break;
  }
  Stav->setText(text);
  // The opponent stays chosen in the list, also on the side that was invited.
  if (!State.Opponent.empty() && State.Phase != TPhase::Idle) {
    const int index = Souperi->findText(opponent);
    if (index >= 0)
      Souperi->setCurrentIndex(index);
  }
  const bool playing = State.Phase == TPhase::Playing;
  const bool invited = State.Phase == TPhase::Invited;
  // Inviting is offered neither during a game nor while an invitation waits for an answer, and it
  // needs at least one user to choose.
  Vyzvat->setEnabled(!playing && !invited && Souperi->count() > 0);
  Prijmout->setVisible(invited);
  Odmitnout->setVisible(invited);
  // Leaving applies to a running game or to this side's own pending invitation; a received
  // invitation is answered with Odmítnout instead.
  Vzdat->setEnabled(playing || State.Phase == TPhase::Inviting);
  // With no winner WinnerOf gives None and no cell is highlighted; after a win, each cell holding
  // the winning mark takes the highlight colour.
  const TMark winner = WinnerOf(State.Board);
  for (std::size_t cell = 0; cell < Pole.size(); ++cell) {
    QPushButton* button = Pole[cell];
    const TMark placed = State.Board[cell];
    // TMark's underlying char is the letter to show, 'X' or 'O', so the enum value is printed as
    // it is.
    button->setText(placed == TMark::None ? QString() : QString(QLatin1Char(static_cast<char>(placed))));
    QPalette colours = button->palette();
    colours.setColor(QPalette::ButtonText, placed == TMark::Cross ? QColor(200, 40, 40) : QColor(30, 80, 200));
    colours.setColor(QPalette::Button, winner != TMark::None && placed == winner ? QColor(255, 230, 120)
                                                                                 : palette().color(QPalette::Button));
    button->setPalette(colours);
    // A cell can be clicked only during a game, on this side's turn, and only while it is empty.
    button->setEnabled(playing && State.MyTurn && placed == TMark::None);
  }
}

}  // namespace Piskvorky
