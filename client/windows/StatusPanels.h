#pragma once
// A status bar of panels side by side, each with its own width and text, as the windows' status
// bars are drawn: panels of fixed widths from the left, the last one reaching to the right edge
// when there is room. Texts are plain text.
#include <array>
#include <vector>

#include <QString>
#include <QWidget>

class QLabel;

namespace Windows {

// The main window's four panels: 3 (the address) fits its text with 40 pixels to spare, 2 (the
// computer's name) with 5, and the rest of the window's outer width is shared 65 : 35 between 0
// (status) and 1 (nick), each rounded to the nearest pixel, halves to the even one.
std::array<int, 4> MainStatusPanelWidths(int outerWidth, int nameTextWidth, int addressTextWidth);

class TStatusPanels : public QWidget {
public:
  static constexpr int DesignHeight = 19;

  // `widths` gives the panels and their starting widths.
  TStatusPanels(QWidget* parent, const std::vector<int>& widths);

  int Count() const { return static_cast<int>(Panels.size()); }
  QString Text(int panel) const;
  void SetText(int panel, const QString& text);
  int Width(int panel) const { return Widths.at(static_cast<std::size_t>(panel)); }
  void SetWidth(int panel, int width);
  void SetAlignment(int panel, Qt::Alignment alignment);
  // The width `text` takes in the panels' font.
  int TextWidth(const QString& text) const;
  // The label that shows a panel, for its font and colours.
  QLabel* Panel(int panel) const { return Panels.at(static_cast<std::size_t>(panel)); }

protected:
  void resizeEvent(QResizeEvent* event) override;

private:
  void Arrange();

  std::vector<QLabel*> Panels;
  std::vector<int> Widths;
};

}  // namespace Windows
