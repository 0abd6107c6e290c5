/*
 * Implements the layout: each control is a QLayoutItem kept with its design rectangle and anchors.
 * Each setGeometry call places every item by AnchoredRect, from the current size against the
 * design size, shifted to the layout's top left.
 */
#include "AnchorLayout.h"

#include <QWidget>
#include <QWidgetItem>

namespace Windows {

namespace {

// One axis: the start and length of a control between its parent's two edges.
std::pair<int, int> Follow(int start, int length, bool nearEdge, bool farEdge, int growth)
{
  // Example: a design parent 200 wide grows to 260, so growth is 60. Both edges give a length 60
  // longer, the far edge alone moves the start by 60, and neither edge moves it by 30.
  if (nearEdge && farEdge)
    return {start, length + growth};
  if (farEdge)
    return {start + growth, length};
  if (nearEdge)
    return {start, length};
  return {start + growth / 2, length};
}

}  // namespace

QRect AnchoredRect(const QRect& design, int anchors, const QSize& designParent, const QSize& parent)
{
  const auto [x, width] = Follow(design.x(), design.width(), anchors & AnchorLeft, anchors & AnchorRight,
                                 parent.width() - designParent.width());
  const auto [y, height] = Follow(design.y(), design.height(), anchors & AnchorTop, anchors & AnchorBottom,
                                  parent.height() - designParent.height());
  // A parent smaller than the design makes growth negative, which could give a negative length;
  // that is clamped to 0.
  return {x, y, std::max(width, 0), std::max(height, 0)};
}

TAnchorLayout::TAnchorLayout(QWidget* parent, QSize designSize) : QLayout(parent), DesignSize(designSize)
{
  setContentsMargins(0, 0, 0, 0);
}

TAnchorLayout::~TAnchorLayout()
{
  // The layout owns its items, made by Add or handed to addItem. Deleting a QWidgetItem leaves its
  // widget, which belongs to the parent.
  for (const TItem& item : Items)
    delete item.Item;
}

void TAnchorLayout::Add(QWidget* widget, const QRect& design, int anchors)
{
  addChildWidget(widget);
  // addChildWidget reparents the widget to the layout's parent first. invalidate makes the next
  // layout pass place it.
  Items.push_back({new QWidgetItem(widget), design, anchors});
  invalidate();
}

void TAnchorLayout::addItem(QLayoutItem* item)
{
  // Items without a design place stay where they are drawn: at the top left, at their size hint.
  Items.push_back({item, QRect(QPoint(0, 0), item->sizeHint()), AnchorLeft | AnchorTop});
}

QLayoutItem* TAnchorLayout::itemAt(int index) const
{
  return index >= 0 && index < count() ? Items[static_cast<std::size_t>(index)].Item : nullptr;
}

QLayoutItem* TAnchorLayout::takeAt(int index)
{
  if (index < 0 || index >= count())
    return nullptr;
  QLayoutItem* item = Items[static_cast<std::size_t>(index)].Item;
  // The caller now owns the item: it is out of Items, so the destructor will not delete it.
  Items.erase(Items.begin() + index);
  return item;
}

void TAnchorLayout::setGeometry(const QRect& rect)
{
  QLayout::setGeometry(rect);
  for (const TItem& item : Items)
    item.Item->setGeometry(AnchoredRect(item.Design, item.Anchors, DesignSize, rect.size()).translated(rect.topLeft()));
}

}  // namespace Windows
