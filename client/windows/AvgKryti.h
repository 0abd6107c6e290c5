#pragma once
// The disguise window: an antivirus program's main window, for show only, that stands in for the
// chat at a keystroke (Ctrl+A). Its menus and tree do nothing but "Program", which brings the chat
// back. It frees itself when it closes.
#include <functional>

#include <QMainWindow>

class QAction;
class QTreeWidget;

namespace Windows {

class TStatusPanels;

// The caption the disguise shows, also as the application's title while it is up.
QString DisguiseCaption();

class TAVGForm : public QMainWindow {
public:
  static constexpr int DesignWidth = 269;
  static constexpr int DesignHeight = 513;

  // Centred on `mainWindow`; `hideAction` (Ctrl+A) acts in this window too, since a hidden main
  // window's shortcuts do not.
  TAVGForm(QWidget* mainWindow, QAction* hideAction);

  // "Program": the chat's window comes back and this one closes.
  void Programz1Click();

  // Runs when "Program" is chosen, before the window closes.
  std::function<void()> OnProgram;
  // Runs when the window has closed, whatever closed it.
  std::function<void()> OnClosed;

  QTreeWidget* Tree() const { return TreeView1; }

protected:
  void closeEvent(QCloseEvent* event) override;

private:
  void BuildTree();

  QTreeWidget* TreeView1 = nullptr;
  TStatusPanels* StatusBar1 = nullptr;
};

}  // namespace Windows
