/*
 * Builds the settings dialog by hand at fixed geometry, fills it from the settings file in
 * FormCreate and writes it back through UlozClick. Colours travel as Protocol::TColor values in
 * the colour drop-down's item data, with index 0 a custom entry that SelectColor rewrites; the
 * swatch frame mirrors whichever item is current. Each format field's textChanged runs Preview,
 * which keeps the shared TValidFormats entry at the last text that formatted and reverts the field
 * to it on failure. The free functions do their work without any widget: the key list, the preview
 * line, the tray captions and the offered colours.
 */
#include "NastaveniForm.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QTime>
#include <QVBoxLayout>

#include "Artwork.h"
#include "HotTrack.h"
#include "LineFormat.h"
#include "MessageArea.h"
#include "PluginSet.h"
#include "SettingsValues.h"
#include "UiText.h"

namespace Windows {

namespace {

constexpr int CustomColorIndex = 0;
// Colours with one of the high bits set are symbolic (the default, system colours): the swatch
// shows them as the text colour they stand for.
constexpr Protocol::TColor SymbolicBits = 0xFF000000;

QColor SwatchColor(Protocol::TColor color)
{
  return (color & SymbolicBits) != 0 ? QColor(Qt::black) : ToQColor(color);
}

// The inverse of ToQColor for plain colours: QColor(255, 128, 0) gives 0x0080FF.
Protocol::TColor FromQColor(const QColor& color)
{
  return static_cast<Protocol::TColor>(color.red()) | static_cast<Protocol::TColor>(color.green()) << 8 |
         static_cast<Protocol::TColor>(color.blue()) << 16;
}

QIcon SwatchIcon(Protocol::TColor color)
{
  QPixmap picture(12, 12);
  picture.fill(SwatchColor(color));
  // The temporary painter ends with this statement, so the 1-pixel border inside the 12 by 12
  // picture is finished before the icon is made from it.
  QPainter(&picture).drawRect(0, 0, 11, 11);
  return QIcon(picture);
}

QLabel* Caption(QWidget* parent, const QString& text, QPoint place)
{
  auto* label = new QLabel(text, parent);
  label->move(place);
  label->adjustSize();
  return label;
}

// An edit with its caption above it.
QLineEdit* LabelledEdit(QWidget* parent, const char* name, const QString& caption, const QRect& place)
{
  // The caption sits 15 pixels above the edit's top-left corner.
  Caption(parent, caption, place.topLeft() - QPoint(0, 15));
  auto* edit = Named(new QLineEdit(parent), name);
  edit->setGeometry(place);
  return edit;
}

// Pixel sizes, unlike the point sizes of LineFont.
QFont Tahoma(int pixels, bool bold)
{
  QFont font(QStringLiteral("Tahoma"));
  font.setPixelSize(pixels);
  font.setBold(bold);
  return font;
}

}  // namespace

std::vector<Settings::TSettingsValue> SettingsValuesOf(const TSettingsChoice& choice)
{
  // Sections and keys match the reads in FormCreate; UlozClick appends the plug-in path after
  // these.
  return {
      {"Klient", "Nick", choice.Nick},
      {"Klient", "Barva", Protocol::WriteColor(choice.Color)},
      {"Zobrazeni", "TrayIkona", Settings::WriteIntegerText(choice.TrayIcon)},
      {"Zobrazeni", "MinToTray", Settings::WriteBooleanText(choice.MinToTray)},
      {"Zobrazeni", "Smajl", Settings::WriteBooleanText(choice.Smileys)},
      {"Zobrazeni", "FormatZprav", choice.PublicFormat},
      {"Zobrazeni", "FormatSeptani", choice.WhisperFormat},
  };
}

std::optional<QString> FormatPreview(const QString& format, bool whisper, const QString& time)
{
  // The samples fill %0 to %3 in the legend's order: time, sending nick, message, recipient; the
  // recipient reads "Tichý" for a whisper and "Všem" otherwise.
  const auto line = ApplyLineFormat(
      FromUi(format), {FromUi(time), FromUi(QStringLiteral("Zkušební")), FromUi(QStringLiteral("Ukázka zprávy")),
                       FromUi(whisper ? QStringLiteral("Tichý") : QStringLiteral("Všem"))});
  if (!line)
    return std::nullopt;
  return ToUi(*line);
}

QStringList TrayIconCaptions()
{
  // Kinds of programs, never the name of a real one: the picture is there to look ordinary.
  return {QStringLiteral("Antivir"), QStringLiteral("Přehrávač"), QStringLiteral("Prohlížeč"),
          QStringLiteral("Lebka"),   QStringLiteral("Telefon"),   QStringLiteral("Smajl"),
          QStringLiteral("Mobil"),   QStringLiteral("Globus")};
}

std::vector<Protocol::TColorName> OfferedColors()
{
  std::vector<Protocol::TColorName> offered;
  for (const Protocol::TColorName& color : Protocol::ColorNames()) {
    // The first 20 names, plus clDefault wherever it stands; a clDefault among the first 20 is
    // taken once, by the size test.
    if (offered.size() < 20 || color.Name == "clDefault")
      offered.push_back(color);
  }
  return offered;
}

TNastaveniForm::TNastaveniForm(QWidget* parent, Settings::TSettingsFile* file, TValidFormats& formats,
                               const QStringList& plugInFolders, const QString& plugInFile)
    : QDialog(parent),
      File(file),
      Formats(formats)
{
  setObjectName(QStringLiteral("NastaveniForm"));
  setWindowTitle(QStringLiteral("Nastavení"));
  setFont(QFont(QStringLiteral("MS Sans Serif"), 8));
  setFixedSize(DesignWidth, DesignHeight);

  PageControl1 = Named(new QTabWidget(this), "PageControl1");
  PageControl1->setGeometry(0, 0, 385, 265);
  auto* general = Named(new QWidget, "TabSheet1");
  BuildGeneralTab(general);
  BuildFormatGroup(general);
  PageControl1->addTab(general, QStringLiteral("Obecné"));
  TabSheet2 = Named(new QWidget, "TabSheet2");
  PageControl1->addTab(TabSheet2, QStringLiteral("Plug-iny"));
  PlugInSetting = new TPlugInSetting(TabSheet2, plugInFolders);
  PlugInSetting->SelectFile(plugInFile);
  PlugInSetting->Embed(TabSheet2);
  auto* plugInPage = new QVBoxLayout(TabSheet2);
  plugInPage->setContentsMargins(0, 0, 0, 0);
  plugInPage->addWidget(PlugInSetting);

  auto* hotTracking = new THotTrack(this);
  auto* save = Named(new QPushButton(QStringLiteral("Ulož"), this), "Uloz");
  save->setGeometry(224, 269, 75, 25);
  save->setDefault(true);
  hotTracking->TrackCaption(save);
  // Accepts only when the save succeeded, so a refused nick or a failed write leaves the dialog
  // open with its fields.
  connect(save, &QPushButton::clicked, this, [this] {
    if (UlozClick())
      accept();
  });
  auto* cancel = Named(new QPushButton(QStringLiteral("Storno"), this), "Button2");
  cancel->setGeometry(304, 269, 75, 25);
  // Enter then goes to "Ulož", the default button, not to "Storno".
  cancel->setAutoDefault(false);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TNastaveniForm::BuildGeneralTab(QWidget* tab)
{
  auto* client = Named(new QGroupBox(QStringLiteral("Klient"), tab), "GroupBox1");
  client->setGeometry(0, 8, 169, 105);
  NickE = LabelledEdit(client, "NickE", QStringLiteral("Nick"), {8, 29, 121, 21});
  Caption(client, QStringLiteral("Barva"), {8, 51});
  ColorBox1 = Named(new QComboBox(client), "ColorBox1");
  ColorBox1->setGeometry(8, 64, 121, 22);
  // The custom entry starts holding 0; SelectColor later stores any colour that has no entry of
  // its own here.
  ColorBox1->addItem(SwatchIcon(0), QStringLiteral("Vlastní…"), QVariant::fromValue<uint>(0));
  for (const Protocol::TColorName& color : OfferedColors())
    ColorBox1->addItem(SwatchIcon(color.Value), QString::fromLatin1(color.Name.substr(2)),
                       QVariant::fromValue<uint>(color.Value));
  connect(ColorBox1, &QComboBox::currentIndexChanged, this, [this] { ColorBox1Change(); });
  // activated fires even when the custom entry is picked again while already current, so the
  // chooser still opens.
  connect(ColorBox1, &QComboBox::activated, this, [this](int index) {
    if (index == CustomColorIndex)
      Shape1MouseDown();
  });
  Shape1 = Named(new QFrame(client), "Shape1");
  Shape1->setGeometry(136, 64, 22, 22);
  Shape1->setFrameShape(QFrame::Box);
  Shape1->setAutoFillBackground(true);
  Shape1->setCursor(Qt::PointingHandCursor);
  Shape1->installEventFilter(this);

  auto* display = Named(new QGroupBox(QStringLiteral("Zobrazení"), tab), "GroupBox2");
  display->setGeometry(0, 120, 169, 105);
  Caption(display, QStringLiteral("Ikona"), {8, 14});
  TrayIkona = Named(new QComboBox(display), "TrayIkona");
  TrayIkona->setGeometry(8, 27, 121, 22);
  TrayIkona->setMaxVisibleItems(8);
  const QStringList captions = TrayIconCaptions();
  for (int index = 0; index < captions.size(); ++index)
    TrayIkona->addItem(QIcon(TrayPicture(index, 16)), captions[index]);
  MinToTray = Named(new QCheckBox(QStringLiteral("Minimalizovat do traye"), display), "MinToTray");
  MinToTray->move(8, 56);
  if (!QSystemTrayIcon::isSystemTrayAvailable()) {
    // Kept as stored, but nothing can hide to a notification area this desktop does not have.
    MinToTray->setEnabled(false);
    MinToTray->setText(QStringLiteral("Tray není k dispozici"));
    MinToTray->setToolTip(QStringLiteral("Tato plocha nemá oznamovací oblast, okno se do ní nemůže schovat."));
  }
  MinToTray->adjustSize();
  Smajlici = Named(new QCheckBox(QStringLiteral("Zobrazovat smajlíky"), display), "Smajlici");
  Smajlici->move(8, 80);
  Smajlici->adjustSize();
}

void TNastaveniForm::BuildFormatGroup(QWidget* tab)
{
  auto* group = Named(new QGroupBox(QStringLiteral("Formát zpráv"), tab), "GroupBox3");
  group->setGeometry(176, 8, 201, 217);
  FormatZpravE = LabelledEdit(group, "FormatZpravE", QStringLiteral("Normální zpráva"), {8, 32, 185, 21});
  Label3 = Named(new QLabel(group), "Label3");
  FormatSeptaniE = LabelledEdit(group, "FormatSeptaniE", QStringLiteral("Šeptání"), {8, 96, 185, 21});
  Label4 = Named(new QLabel(group), "Label4");
  for (auto [preview, top] : {std::pair{Label3, 56}, std::pair{Label4, 120}}) {
    // Each preview sits just below its edit: 32 + 21 = 53 before 56, and 96 + 21 = 117 before 120.
    preview->setGeometry(8, top, 185, 16);
    preview->setFont(Tahoma(11, true));
    // Nicks and messages in a preview are never markup.
    preview->setTextFormat(Qt::PlainText);
  }
  auto* legend = Named(new QPlainTextEdit(group), "Memo1");
  legend->setGeometry(8, 160, 185, 47);
  legend->setReadOnly(true);
  legend->setFrameShape(QFrame::NoFrame);
  legend->setFont(Tahoma(9, false));
  legend->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  legend->setPlainText(QStringLiteral("%0:s - čas\n%1:s - od nicku\n%2:s - vlastní zpráva\n%3:s - komu"));
  QPalette colours = legend->palette();
  // The read-only legend takes the dialog's background so it reads as a label, not as an input.
  colours.setColor(QPalette::Base, palette().color(QPalette::Window));
  legend->setPalette(colours);

  connect(FormatZpravE, &QLineEdit::textChanged, this, [this] { FormatZpravEChange(); });
  connect(FormatSeptaniE, &QLineEdit::textChanged, this, [this] { FormatSeptaniEChange(); });
}

void TNastaveniForm::FormCreate()
{
  const auto read = [this](const char* section, const char* key, const char* fallback) {
    return File ? File->ReadString(section, key, fallback) : std::string(fallback);
  };
  NickE->setText(ToUi(read("Klient", "Nick", "")));
  // Without a file the colour is 0, which SelectColor places on a named entry holding that value
  // or else on the custom entry.
  SelectColor(File ? File->ReadColor("Klient", "Barva", "clBlack") : 0);
  TrayIkona->setCurrentIndex(std::clamp(File ? File->ReadInteger("Zobrazeni", "TrayIkona", 3) : 3, 0, 7));
  MinToTray->setChecked(File ? File->ReadBool("Zobrazeni", "MinToTray", false) : false);
  Smajlici->setChecked(File ? File->ReadBool("Zobrazeni", "Smajl", true) : true);
  // Each setText fires textChanged and so Preview: a stored format that applies becomes the
  // Formats entry before the next lines read it back.
  FormatZpravE->setText(ToUi(read("Zobrazeni", "FormatZprav", "[%0:s] %1:s : %2:s")));
  FormatSeptaniE->setText(ToUi(read("Zobrazeni", "FormatSeptani", "[%0:s] %1:s -> %3:s : %2:s")));
  // A stored format that does not apply gives way to the last one that did in this run.
  FormatZpravE->setText(Formats.Public);
  FormatSeptaniE->setText(Formats.Whisper);
}

void TNastaveniForm::FormatZpravEChange()
{
  Preview(FormatZpravE, Label3, Formats.Public, false);
}

void TNastaveniForm::FormatSeptaniEChange()
{
  Preview(FormatSeptaniE, Label4, Formats.Whisper, true);
}

void TNastaveniForm::Preview(QLineEdit* field, QLabel* preview, QString& lastValid, bool whisper)
{
  // Saved before any revert, so the caret can be put back near where the user was typing.
  const int caret = field->cursorPosition();
  QPalette colours = field->palette();
  if (const auto line =
          FormatPreview(field->text(), whisper, QTime::currentTime().toString(QStringLiteral("HH:mm:ss")))) {
    preview->setText(*line);
    lastValid = field->text();
    colours.setColor(QPalette::Text, Qt::black);
    field->setPalette(colours);
    return;
  }
  if (lastValid.isEmpty()) {
    // Nothing has formatted yet in this run: an empty field, which applies to nothing either.
    const QSignalBlocker quiet(field);
    field->clear();
    preview->clear();
  } else {
    // The nested Preview sets the text black; the lines below then turn it red and move the caret,
    // so a rejected edit shows as the last good text in red.
    field->setText(lastValid);  // previews again, successfully
  }
  // The caret is clamped to the reverted text: caret 12 in a 10-character text ends at 10.
  field->setCursorPosition(std::min(caret, static_cast<int>(field->text().size())));
  colours.setColor(QPalette::Text, Qt::red);
  field->setPalette(colours);
}

void TNastaveniForm::ColorBox1Change()
{
  QPalette colours = Shape1->palette();
  colours.setColor(QPalette::Window, SwatchColor(SelectedColor()));
  Shape1->setPalette(colours);
}

void TNastaveniForm::Shape1MouseDown()
{
  QColorDialog chooser(SwatchColor(SelectedColor()), this);
  chooser.setObjectName(QStringLiteral("ColorDialog1"));
  if (chooser.exec() == QDialog::Accepted)
    SelectColor(FromQColor(chooser.selectedColor()));
  else
    ColorBox1Change();
}

void TNastaveniForm::SelectColor(Protocol::TColor color)
{
  // Named entries are searched from index 1 and the first equal value wins; only an unmatched
  // colour lands in the custom entry.
  for (int index = CustomColorIndex + 1; index < ColorBox1->count(); ++index)
    if (ColorBox1->itemData(index).toUInt() == color) {
      ColorBox1->setCurrentIndex(index);
      // Called directly because setCurrentIndex emits currentIndexChanged only when the index
      // changes, as when the custom entry is already current and receives a new colour.
      ColorBox1Change();
      return;
    }
  ColorBox1->setItemData(CustomColorIndex, QVariant::fromValue<uint>(color));
  ColorBox1->setItemIcon(CustomColorIndex, SwatchIcon(color));
  ColorBox1->setCurrentIndex(CustomColorIndex);
  ColorBox1Change();
}

Protocol::TColor TNastaveniForm::SelectedColor() const
{
  return ColorBox1->currentData().toUInt();
}

TSettingsChoice TNastaveniForm::Choice() const
{
  // Fields in TSettingsChoice's order; the nick is taken as typed, untrimmed, and the tray picture
  // is the drop-down's index.
  return {FromUi(NickE->text()),         SelectedColor(),       TrayIkona->currentIndex(),
          MinToTray->isChecked(),        Smajlici->isChecked(), FromUi(FormatZpravE->text()),
          FromUi(FormatSeptaniE->text())};
}

bool TNastaveniForm::UlozClick()
{
  // A nick of only spaces is refused as well; this check comes before the file check, so it is the
  // message shown when both apply.
  if (NickE->text().trimmed().isEmpty()) {
    ShowMessage(this, QStringLiteral("Zadejte nick: bez něj vás ostatní neuvidí."), QStringLiteral("Nastavení"),
                QMessageBox::Warning);
    NickE->setFocus();
    return false;
  }
  if (!File) {
    ShowMessage(this, QStringLiteral("Soubor s nastavením není otevřen, nastavení nelze uložit."),
                QStringLiteral("Chyba"), QMessageBox::Critical);
    return false;
  }
  try {
    std::vector<Settings::TSettingsValue> values = SettingsValuesOf(Choice());
    // Added here so the plug-in path goes into the same single WriteValues call as the dialog's
    // other keys.
    values.push_back({"Plug-in", "Cesta", FromUi(PlugInSetting->ChosenFile())});
    File->WriteValues(values);
  } catch (const std::exception& failure) {
    // The exception's text is shown as is, and the false return keeps the dialog open.
    ShowMessage(this, QString::fromUtf8(failure.what()), QStringLiteral("Chyba"), QMessageBox::Critical);
    return false;
  }
  return true;
}

bool TNastaveniForm::eventFilter(QObject* watched, QEvent* event)
{
  if (watched == Shape1 && event->type() == QEvent::MouseButtonPress) {
    Shape1MouseDown();
    // The press is consumed, so nothing else in the swatch frame handles it; every other event
    // passes to QDialog.
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

}  // namespace Windows
