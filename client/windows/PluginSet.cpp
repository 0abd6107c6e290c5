/*
 * Builds the plug-in settings dialog with fixed pixel positions and fills its list once, at
 * construction, from FindPlugIns. Clicking Button2 copies the chosen list entry into Edit1, and
 * Label3 shows the file name behind the current row. ChosenFile maps the text in Edit1 back to a
 * file name through the display names. Embed turns the dialog into a child widget of a page.
 */
#include "PluginSet.h"

#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include "PlugInArt.h"
#include "PlugInLibrary.h"

namespace Windows {

namespace {

template <typename TWidget>
TWidget* Named(TWidget* widget, const char* name, QRect place)
{
  widget->setObjectName(QLatin1String(name));
  widget->setGeometry(place);
  return widget;
}

QLabel* BoldLabel(QWidget* parent, const char* name, const QString& text, QPoint at)
{
  // The starting width and height are replaced by adjustSize, which fits the label to its bold
  // text.
  auto* label = Named(new QLabel(text, parent), name, QRect(at, QSize(136, 13)));
  QFont bold = label->font();
  bold.setBold(true);
  label->setFont(bold);
  label->adjustSize();
  return label;
}

QLabel* Picture(QWidget* parent, const char* name, QRect place, const QPixmap& picture)
{
  auto* image = Named(new QLabel(parent), name, place);
  image->setAttribute(Qt::WA_TranslucentBackground);
  image->setAlignment(Qt::AlignCenter);
  // The picture is scaled into the label while keeping its proportions; the art is drawn square,
  // so it fills the square places.
  image->setPixmap(picture.scaled(place.size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
  return image;
}

}  // namespace

TPlugInSetting::TPlugInSetting(QWidget* parent, QStringList folders) : QDialog(parent), Folders(std::move(folders))
{
  setObjectName(QStringLiteral("PlugInSetting"));
  setWindowTitle(QStringLiteral("Nastavení Plug-Inů"));
  setFixedSize(DesignWidth, DesignHeight);

  BoldLabel(this, "Label1", QStringLiteral("Aktuální plug-in"), {8, 24});
  Edit1 = Named(new QLineEdit(this), "Edit1", {8, 40, 121, 21});
  Button2 = Named(new QPushButton(QStringLiteral("Nastav"), this), "Button2", {136, 40, 75, 25});
  BoldLabel(this, "Label2", QStringLiteral("Všechny plug-iny"), {216, 24});
  ListBox1 = Named(new QListWidget(this), "ListBox1", {216, 40, 129, 129});
  Label3 = Named(new QLabel(this), "Label3", {216, 176, 129, 16});
  Label3->setTextFormat(Qt::PlainText);
  Button1 = Named(new QPushButton(QStringLiteral("Zavřít"), this), "Button1", {128, 176, 75, 25});
  Picture(this, "Image1", {8, 64, 121, 121}, PuzzleArt(121));
  Picture(this, "Image2", {152, 80, 49, 49}, PlugArt(49));

  connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
  connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
  connect(ListBox1, &QListWidget::currentRowChanged, this, [this] { ListBox1Click(); });
  // Enter in the name field must not close the dialog: it is no "OK".
  Button1->setAutoDefault(false);
  Button2->setAutoDefault(false);

  // The dialog is centred on the parent's geometry.
  if (parent != nullptr)
    move(parent->geometry().center() - rect().center());
  // This runs after every widget exists; it loads each library once to read its name.
  FormCreate();
}

void TPlugInSetting::FormCreate()
{
  List = ListPlugIns(FindPlugIns(Folders));
  ListBox1->clear();
  for (const QString& name : List.DisplayNames)
    ListBox1->addItem(name);
}

void TPlugInSetting::SelectFile(const QString& fileName)
{
  // A file that is not listed leaves the field as it was.
  if (const auto name = DisplayNameOf(List, fileName))
    Edit1->setText(*name);
}

QString TPlugInSetting::ChosenFile() const
{
  // Typed text must match a display name, letter case aside, or the result is empty.
  return ChosenFileOf(List, Edit1->text());
}

QString TPlugInSetting::CurrentName() const
{
  return Edit1->text();
}

void TPlugInSetting::Button2Click()
{
  // The current item must also be selected; a current row alone does not count.
  if (QListWidgetItem* selected = ListBox1->currentItem(); selected != nullptr && selected->isSelected())
    Edit1->setText(selected->text());
}

void TPlugInSetting::ListBox1Click()
{
  const int row = ListBox1->currentRow();
  // The row is checked because it is -1 when there is none. The list rows follow
  // List.DisplayNames, so the same index names the file.
  Label3->setText(row >= 0 && row < List.FileNames.size() ? List.FileNames[row] : QString());
}

void TPlugInSetting::Button1Click()
{
  close();
}

void TPlugInSetting::Embed(QWidget* page)
{
  setParent(page);
  // With Qt::Widget the dialog becomes a child of the page instead of a window of its own, so its
  // close button is hidden.
  setWindowFlags(Qt::Widget);
  setMinimumSize(DesignWidth, DesignHeight);
  // This lifts the maximum set by setFixedSize so the embedded page can grow.
  setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  Button1->hide();
  show();
}

}  // namespace Windows
