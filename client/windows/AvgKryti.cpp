/*
 * Builds the disguise window as one column: a five-item menu bar, a white panel holding the
 * banner, a tree of sections with pictures, and a status bar with three panels. Only the "Program"
 * item has a handler; it runs OnProgram and then closes the window. closeEvent runs OnClosed on
 * every close, so when "Program" is chosen the two callbacks fire in that order. The tree's texts
 * come from Sections(), and its pictures come from SectionPicture by position.
 */
#include "AvgKryti.h"

#include <QAction>
#include <QCloseEvent>
#include <QLabel>
#include <QMenuBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "DisguiseArt.h"
#include "StatusPanels.h"

namespace Windows {

namespace {

// One top-level tree entry: its caption and its children's captions, as UTF-8 bytes that BuildTree
// reads with QString::fromUtf8.
struct TSection {
  const char* Caption;
  std::vector<const char*> Children;
};

// Where the imitated program named itself, the invented product stands.
std::vector<TSection> Sections()
{
  // The position here picks the picture: entry 0 gets SectionPicture 0 (scan) and entry 8 gets
  // picture 8 (help), so adding or moving an entry shifts every picture after it.
  return {
      {"Manažer testů", {"Kompletní test"}},
      {"Naplánované úlohy", {"Naplanovane"}},
      {"Výsledky testů", {"Vysledky kompletního testu"}},
      {"Nastavení programu", {}},
      {"Aktualizace", {}},
      {"Záchraná disketa", {}},
      {"Virová Encyklopedie", {}},
      {"Informace", {"O programu", "O verzi"}},
      {"Nápověda", {"Základní informace", "Hradba pro windows"}},
  };
}

}  // namespace

QString DisguiseCaption()
{
  return QStringLiteral("%1 6.0 - pokročilé rozhraní").arg(QLatin1String(DisguiseProduct));
}

TAVGForm::TAVGForm(QWidget* mainWindow, QAction* hideAction)
{
  setObjectName(QStringLiteral("DisguiseForm"));
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(DisguiseCaption());
  setFont(QFont(QStringLiteral("MS Sans Serif"), 8));
  setWindowIcon(DisguiseIcon());
  // Resize comes before the move because centring uses rect(); a 269 x 513 rect has its centre at
  // (134, 256), so a main window centred at (500, 400) puts this one at (366, 144).
  resize(DesignWidth, DesignHeight);
  if (mainWindow != nullptr)
    move(mainWindow->geometry().center() - rect().center());
  if (hideAction != nullptr)
    addAction(hideAction);

  struct TMenuRow {
    const char* Name;
    const char* Caption;
  };
  for (const TMenuRow& row :
       {TMenuRow{"Programz1", "Program"}, TMenuRow{"est1", "Test"}, TMenuRow{"Vsledky1", "Výsledky"},
        TMenuRow{"Servis1", "Servis"}, TMenuRow{"Informace1", "Informace"}}) {
    // The object names let findChild below find the "Program" item; the other four items get no
    // handler.
    QAction* item = menuBar()->addAction(QString::fromUtf8(row.Caption));
    item->setObjectName(QLatin1String(row.Name));
  }
  // Five captions in a window this narrow: the bar's items sit closer than the style's default.
  menuBar()->setStyleSheet(QStringLiteral("QMenuBar { spacing: 0px; } QMenuBar::item { padding: 1px 3px; }"));
  // If "Programz1" is renamed in the table, findChild returns null and Qt refuses the connection
  // with a warning, leaving "Program" dead.
  connect(menuBar()->findChild<QAction*>(QStringLiteral("Programz1")), &QAction::triggered, this,
          [this] { Programz1Click(); });

  auto* client = new QWidget(this);
  auto* layout = new QVBoxLayout(client);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  auto* panel = new QWidget(client);
  panel->setObjectName(QStringLiteral("Panel1"));
  // With the panel's height fixed, the layout gives all spare height to the tree.
  panel->setFixedHeight(81);
  panel->setAutoFillBackground(true);
  QPalette colours = panel->palette();
  colours.setColor(QPalette::Window, Qt::white);
  panel->setPalette(colours);
  auto* banner = new QLabel(panel);
  banner->setObjectName(QStringLiteral("Image1"));
  banner->setGeometry(9, 9, 260, 56);
  // The pixmap is painted at the label's size, so it must come after setGeometry or it would be
  // painted for the default size.
  banner->setPixmap(DisguiseBanner(banner->size()));
  layout->addWidget(panel);

  TreeView1 = new QTreeWidget(client);
  TreeView1->setObjectName(QStringLiteral("TreeView1"));
  TreeView1->setHeaderHidden(true);
  TreeView1->setIndentation(19);
  layout->addWidget(TreeView1);
  // BuildTree needs TreeView1 assigned first.
  BuildTree();

  StatusBar1 = new TStatusPanels(client, {200, 50, 50});
  StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
  StatusBar1->setFixedHeight(TStatusPanels::DesignHeight);
  StatusBar1->SetText(0, QStringLiteral("Nápověda F1"));
  StatusBar1->SetText(1, QStringLiteral("6.0.22"));
  layout->addWidget(StatusBar1);
  setCentralWidget(client);
}

void TAVGForm::BuildTree()
{
  const std::vector<TSection> sections = Sections();
  for (std::size_t index = 0; index < sections.size(); ++index) {
    // Each section's picture is made once and shared by the section and all its children.
    const QIcon picture(SectionPicture(static_cast<int>(index), 16));
    auto* top = new QTreeWidgetItem(TreeView1, {QString::fromUtf8(sections[index].Caption)});
    top->setIcon(0, picture);
    for (const char* child : sections[index].Children)
      (new QTreeWidgetItem(top, {QString::fromUtf8(child)}))->setIcon(0, picture);
  }
}

void TAVGForm::Programz1Click()
{
  // OnProgram may be empty; the window closes either way, and closing then runs OnClosed.
  if (OnProgram)
    OnProgram();
  close();
}

void TAVGForm::closeEvent(QCloseEvent* event)
{
  // Accepting lets the close go ahead; with WA_DeleteOnClose the window is deleted afterwards, so
  // OnClosed still runs on a live window.
  event->accept();
  if (OnClosed)
    OnClosed();
}

}  // namespace Windows
