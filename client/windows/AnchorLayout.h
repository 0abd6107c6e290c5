#pragma once
// Controls placed at their design rectangles that follow the edges of their parent they are
// anchored to, as the windows were drawn: a control anchored left and right grows with the
// parent's width, one anchored right only moves with the right edge, one anchored to neither
// keeps its place relative to the middle.
#include <QLayout>
#include <QRect>
#include <QSize>
#include <vector>

namespace Windows {

enum TAnchor : int { AnchorLeft = 1, AnchorTop = 2, AnchorRight = 4, AnchorBottom = 8 };
inline constexpr int AnchorAll = AnchorLeft | AnchorTop | AnchorRight | AnchorBottom;

// Where a control of design rectangle `design` in a parent of `designParent` stands when the
// parent is `parent`.
QRect AnchoredRect(const QRect& design, int anchors, const QSize& designParent, const QSize& parent);

// Lays its widgets out by AnchoredRect. The parent's design size is the layout's size hint.
class TAnchorLayout : public QLayout {
public:
  TAnchorLayout(QWidget* parent, QSize designSize);
  ~TAnchorLayout() override;

  // Places `widget` (made a child of the layout's parent) at `design` with `anchors`.
  void Add(QWidget* widget, const QRect& design, int anchors);

  void addItem(QLayoutItem* item) override;
  QLayoutItem* itemAt(int index) const override;
  QLayoutItem* takeAt(int index) override;
  int count() const override { return static_cast<int>(Items.size()); }
  QSize sizeHint() const override { return DesignSize; }
  QSize minimumSize() const override { return {0, 0}; }
  void setGeometry(const QRect& rect) override;

private:
  struct TItem {
    QLayoutItem* Item;
    QRect Design;
    int Anchors;
  };
  QSize DesignSize;
  std::vector<TItem> Items;
};

}  // namespace Windows
