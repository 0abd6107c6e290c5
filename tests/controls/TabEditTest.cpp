// The input line on the offscreen platform: Tab completes or moves the focus on, and the window's
// shortcut keys act from it.
#include <QAction>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include "OffscreenApp.h"
#include "TabEdit.h"

namespace {

using Controls::TTabEdit;

class TabEditTest : public testing::Test {
protected:
  TabEditTest()
  {
    auto* layout = new QVBoxLayout(&Window);
    Edit = new TTabEdit(&Window);
    Next = new QPushButton(QStringLiteral("Odeslat"), &Window);
    layout->addWidget(Edit);
    layout->addWidget(Next);
    Edit->setMaxLength(250);
    Edit->TabList = {QStringLiteral("Petronela"), QStringLiteral("Petr"), QStringLiteral("Marie")};
    Window.show();
    Window.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&Window));
    Edit->setFocus();
    EXPECT_TRUE(Edit->hasFocus());
  }

  void Type(const QString& text, int caret)
  {
    Edit->setText(text);
    Edit->setCursorPosition(caret);
  }

  QApplication& App = OffscreenApp();  // first: widgets need it
  QWidget Window;
  TTabEdit* Edit = nullptr;
  QPushButton* Next = nullptr;
};

TEST_F(TabEditTest, TabCompletesAndKeepsTheFocus)
{
  Type(QStringLiteral("ma"), 2);
  QTest::keyClick(Edit, Qt::Key_Tab);
  EXPECT_EQ(Edit->text(), QStringLiteral("Marie: "));
  EXPECT_EQ(Edit->cursorPosition(), 7);
  EXPECT_TRUE(Edit->hasFocus());

  // Typing goes on after the inserted text.
  QTest::keyClicks(Edit, QStringLiteral("ahoj"));
  EXPECT_EQ(Edit->text(), QStringLiteral("Marie: ahoj"));
}

TEST_F(TabEditTest, CompletionInsideAWordKeepsTheRestAfterTheNick)
{
  Type(QStringLiteral("ahoj pexx"), 7);
  QTest::keyClick(Edit, Qt::Key_Tab);
  EXPECT_EQ(Edit->text(), QStringLiteral("ahoj Petronelaxx"));
  EXPECT_EQ(Edit->cursorPosition(), 14);
  // A second Tab stays with the first match.
  Edit->setCursorPosition(14);
  QTest::keyClick(Edit, Qt::Key_Tab);
  EXPECT_EQ(Edit->text(), QStringLiteral("ahoj Petronelaxx"));
  EXPECT_TRUE(Edit->hasFocus());
}

TEST_F(TabEditTest, TabWithoutCompletionMovesTheFocusOn)
{
  struct TCase {
    QString Text;
    int Caret;
  } cases[] = {{QString(), 0}, {QStringLiteral("pe"), 0}, {QStringLiteral("ahoj "), 5}, {QStringLiteral("zd"), 2}};
  for (const auto& c : cases) {
    Edit->setFocus();
    Type(c.Text, c.Caret);
    QTest::keyClick(Edit, Qt::Key_Tab);
    EXPECT_EQ(Edit->text(), c.Text);
    EXPECT_TRUE(Next->hasFocus()) << c.Text.toStdString();
  }
}

TEST_F(TabEditTest, CompletionCanBeUndone)
{
  Type(QStringLiteral("ahoj ma"), 7);
  QTest::keyClick(Edit, Qt::Key_Tab);
  ASSERT_EQ(Edit->text(), QStringLiteral("ahoj Marie"));
  Edit->undo();
  EXPECT_EQ(Edit->text(), QStringLiteral("ahoj ma"));
}

TEST_F(TabEditTest, CompletionThatWouldPassTheLengthLimitIsNotMade)
{
  Edit->setMaxLength(10);
  Type(QStringLiteral("ahoj ma"), 7);  // "ahoj Marie" is exactly 10
  EXPECT_TRUE(Edit->CompleteNick());
  EXPECT_EQ(Edit->text(), QStringLiteral("ahoj Marie"));
  Type(QStringLiteral("ahoj pe"), 7);  // "ahoj Petronela" would be 14
  EXPECT_FALSE(Edit->CompleteNick());
  EXPECT_EQ(Edit->text(), QStringLiteral("ahoj pe"));
}

TEST_F(TabEditTest, OwnerReplacesTheListAtWill)
{
  Edit->TabList.clear();
  Edit->TabList << QStringLiteral("Zdeněk");
  Type(QStringLiteral("zd"), 2);
  EXPECT_TRUE(Edit->CompleteNick());
  EXPECT_EQ(Edit->text(), QStringLiteral("Zdeněk: "));
}

TEST_F(TabEditTest, WindowShortcutsActFromTheInputLine)
{
  QAction disguise(&Window);
  disguise.setShortcut(QKeySequence(Qt::CTRL | Qt::Key_A));
  Window.addAction(&disguise);
  int triggered = 0;
  QObject::connect(&disguise, &QAction::triggered, [&] { ++triggered; });
  Type(QStringLiteral("text"), 4);

  QTest::keyClick(Edit, Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(triggered, 1);
  EXPECT_FALSE(Edit->hasSelectedText());  // the edit did not take it as select-all

  // A plain key is typing even when an action has it as its shortcut.
  QAction plain(&Window);
  plain.setShortcut(QKeySequence(Qt::Key_X));
  Window.addAction(&plain);
  int plainTriggered = 0;
  QObject::connect(&plain, &QAction::triggered, [&] { ++plainTriggered; });
  Edit->end(false);
  QTest::keyClick(Edit, Qt::Key_X);
  EXPECT_EQ(Edit->text(), QStringLiteral("textx"));
  EXPECT_EQ(plainTriggered, 0);

  // Without such an action the edit keeps its own meaning of the key.
  disguise.setEnabled(false);
  QTest::keyClick(Edit, Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(triggered, 1);
  EXPECT_EQ(Edit->selectedText(), QStringLiteral("textx"));
}

}  // namespace
