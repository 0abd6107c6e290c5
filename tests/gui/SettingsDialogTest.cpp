// The chat's settings dialog: what it shows from the settings file, the live previews of the
// formats, the colour chooser, and "Ulož" writing every key at once and the window applying them
// against a real engine; "Storno", an empty nick and a file that cannot be written change nothing.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include <QAction>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include "NastaveniForm.h"
#include "RichEditSmajl.h"
#include "RoomFixture.h"
#include "StatusPanels.h"

namespace Testing {
namespace {

using Windows::TNastaveniForm;
using Windows::TValidFormats;

// Reads the whole file as raw bytes with no newline conversion, so tests compare exactly what was
// written.
std::string FileText(const std::filesystem::path& path)
{
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// SettingsValuesOf turns a choice into seven section, key and value rows in a fixed order, which
// the loop checks one by one.
TEST(SettingsDialogRules, SavedKeysAndTheirTexts)
{
  Windows::TSettingsChoice choice;
  choice.Nick = "Pavel";
  // A colour with no name of its own is written as "$" and eight hex digits; flags become "1" and
  // "0".
  choice.Color = 0x00FF8000;
  choice.TrayIcon = 5;
  choice.MinToTray = true;
  choice.Smileys = false;
  choice.PublicFormat = "%1:s: %2:s";
  choice.WhisperFormat = "%1:s -> %3:s: %2:s";
  const std::vector<Settings::TSettingsValue> expected = {
      {"Klient", "Nick", "Pavel"},
      {"Klient", "Barva", "$00FF8000"},
      {"Zobrazeni", "TrayIkona", "5"},
      {"Zobrazeni", "MinToTray", "1"},
      {"Zobrazeni", "Smajl", "0"},
      {"Zobrazeni", "FormatZprav", "%1:s: %2:s"},
      {"Zobrazeni", "FormatSeptani", "%1:s -> %3:s: %2:s"},
  };
  const auto values = Windows::SettingsValuesOf(choice);
  ASSERT_EQ(values.size(), expected.size());
  for (std::size_t i = 0; i < values.size(); ++i) {
    EXPECT_EQ(values[i].Section, expected[i].Section);
    EXPECT_EQ(values[i].Key, expected[i].Key);
    EXPECT_EQ(values[i].Value, expected[i].Value);
  }
  // Pure red has a name, so row 1, the colour row, holds "clRed" instead of a number.
  choice.Color = 0x000000FF;
  EXPECT_EQ(Windows::SettingsValuesOf(choice)[1].Value, "clRed") << "a listed colour by its name";
}

TEST(SettingsDialogRules, PreviewsOfFormats)
{
  // Each case is a format, whether it previews a whisper, and the expected preview, or nullopt for
  // no preview. %0 is the given time, %1 the sample nick, %2 the sample text, and %3 the target:
  // "Všem" in public, "Tichý" in a whisper. "%1:-10s" pads "Zkušební", eight characters, to ten,
  // so two spaces come before "|". An empty format, an index above 3, a type other than s, or a
  // trailing "%" give no preview.
  const struct {
    const char* Format;
    bool Whisper;
    std::optional<QString> Expected;
  } cases[] = {
      {"[%0:s] %1:s : %2:s", false, QStringLiteral("[12:00:00] Zkušební : Ukázka zprávy")},
      {"%1:s -> %3:s", false, QStringLiteral("Zkušební -> Všem")},
      {"%1:s -> %3:s", true, QStringLiteral("Zkušební -> Tichý")},
      {"%1:-10s|", false, QStringLiteral("Zkušební  |")},
      {"", false, std::nullopt},
      {"%4:s", false, std::nullopt},
      {"%1:d", false, std::nullopt},
      {"konec %", false, std::nullopt},
  };
  for (const auto& row : cases)
    EXPECT_EQ(Windows::FormatPreview(QString::fromUtf8(row.Format), row.Whisper, QStringLiteral("12:00:00")),
              row.Expected)
        << row.Format;
  // 21 offered colours with clDefault last, and eight tray icon captions.
  EXPECT_EQ(Windows::OfferedColors().size(), 21u);
  EXPECT_EQ(Windows::OfferedColors().back().Name, "clDefault");
  EXPECT_EQ(Windows::TrayIconCaptions().size(), 8);
}

class SettingsDialog : public TGuiFixture {
protected:
  void SetUp() override
  {
    TGuiFixture::SetUp();
    // File is bound to the settings path now; a test that changes SettingsPath makes a new one.
    File = std::make_unique<Settings::TSettingsFile>(QString::fromStdString(SettingsPath.string()));
  }

  std::unique_ptr<TNastaveniForm> Open()
  {
    // Every dialog this fixture opens shares Formats, which is how a valid format outlives one
    // dialog.
    auto dialog = std::make_unique<TNastaveniForm>(nullptr, File.get(), Formats);
    // The fields hold the file's values only after FormCreate.
    dialog->FormCreate();
    return dialog;
  }

  template <typename TWidget>
  static TWidget* Field(QWidget* dialog, const char* name)
  {
    return Child<TWidget>(dialog, name);
  }

  // The plug-in chooser on the other tab has a "Label3" of its own.
  static QLabel* PreviewLabel(QWidget* dialog, const char* name)
  {
    return Child<QLabel>(Child<QWidget>(dialog, "GroupBox3"), name);
  }

  // Black for accepted text, red after a rejected change, in the tests below.
  static QColor TextColor(QLineEdit* field) { return field->palette().color(QPalette::Text); }

  std::unique_ptr<Settings::TSettingsFile> File;
  TValidFormats Formats;
};

TEST_F(SettingsDialog, ShowsTheFilesValuesAndItsOwnDefaultsForMissingKeys)
{
  {
    auto dialog = Open();
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Nastavení"));
    EXPECT_EQ(dialog->size(), QSize(386, 298));
    EXPECT_TRUE(Field<QLineEdit>(dialog.get(), "NickE")->text().isEmpty()) << "no nick key: an empty field";
    EXPECT_EQ(Field<QComboBox>(dialog.get(), "ColorBox1")->currentText(), QStringLiteral("Black"));
    // The default tray icon is index 3, captioned "Lebka".
    EXPECT_EQ(Field<QComboBox>(dialog.get(), "TrayIkona")->currentIndex(), 3);
    EXPECT_EQ(Field<QComboBox>(dialog.get(), "TrayIkona")->currentText(), QStringLiteral("Lebka"));
    EXPECT_FALSE(Field<QCheckBox>(dialog.get(), "MinToTray")->isChecked());
    EXPECT_TRUE(Field<QCheckBox>(dialog.get(), "Smajlici")->isChecked());
    EXPECT_EQ(Field<QLineEdit>(dialog.get(), "FormatZpravE")->text(), QStringLiteral("[%0:s] %1:s : %2:s"));
    EXPECT_EQ(Field<QLineEdit>(dialog.get(), "FormatSeptaniE")->text(), QStringLiteral("[%0:s] %1:s -> %3:s : %2:s"));
    EXPECT_TRUE(PreviewLabel(dialog.get(), "Label3")->text().endsWith(QStringLiteral("] Zkušební : Ukázka zprávy")));
  }
  // Every key is set to a value that differs from its default.
  WriteSettings(
      "[Klient]\nNick=\xC8"
      "enda\nBarva=clNavy\n[Zobrazeni]\nTrayIkona=6\nMinToTray=1\nSmajl=0\n"
      "FormatZprav=%1:s: %2:s\nFormatSeptani=%1:s>%3:s: %2:s\n");
  auto dialog = Open();
  EXPECT_EQ(Field<QLineEdit>(dialog.get(), "NickE")->text(), QStringLiteral("Čenda"));
  EXPECT_EQ(Field<QComboBox>(dialog.get(), "ColorBox1")->currentText(), QStringLiteral("Navy"));
  // clNavy selects the named entry and paints the sample frame (0, 0, 128).
  EXPECT_EQ(Field<QFrame>(dialog.get(), "Shape1")->palette().color(QPalette::Window), QColor(0, 0, 128));
  EXPECT_EQ(Field<QComboBox>(dialog.get(), "TrayIkona")->currentIndex(), 6);
  EXPECT_TRUE(Field<QCheckBox>(dialog.get(), "MinToTray")->isChecked());
  EXPECT_FALSE(Field<QCheckBox>(dialog.get(), "Smajlici")->isChecked());
  // The stored whisper format has no %0, so the preview has no time part.
  EXPECT_EQ(PreviewLabel(dialog.get(), "Label4")->text(), QStringLiteral("Zkušební>Tichý: Ukázka zprávy"));
  dialog->show();
  EXPECT_TRUE(dialog->grab().save(QStringLiteral(CHAT_SCREENSHOT_DIR "/settings-general.png")));
  // Tab 1 holds the plug-in chooser.
  Field<QTabWidget>(dialog.get(), "PageControl1")->setCurrentIndex(1);
  EXPECT_TRUE(dialog->grab().save(QStringLiteral(CHAT_SCREENSHOT_DIR "/settings-plugins.png")));
}

TEST_F(SettingsDialog, APreviewFollowsTypingAndAnInvalidChangeIsUndoneInRed)
{
  auto dialog = Open();
  auto* field = Field<QLineEdit>(dialog.get(), "FormatZpravE");
  auto* preview = PreviewLabel(dialog.get(), "Label3");
  // setText replaces the text in one step, like a paste.
  field->setText(QStringLiteral("%1:s"));  // pasted whole
  EXPECT_EQ(preview->text(), QStringLiteral("Zkušební"));
  EXPECT_EQ(TextColor(field), QColor(Qt::black));

  // An index above 3: the change is undone at once, in red, with the caret where the typing left it.
  field->setCursorPosition(1);
  // With the caret after "%", typing "5" would give "%51:s", index 51. The change is undone, and
  // the caret stays at 2, just after the typed character.
  QTest::keyClicks(field, "5");
  EXPECT_EQ(field->text(), QStringLiteral("%1:s"));
  EXPECT_EQ(field->cursorPosition(), 2);
  EXPECT_EQ(TextColor(field), QColor(Qt::red));
  EXPECT_EQ(preview->text(), QStringLiteral("Zkušební"));
  // Emptying the field is undone as well: an empty format shows nothing at all.
  field->selectAll();
  // Deleting the whole selection would leave the field empty, and that is undone the same way.
  QTest::keyClick(field, Qt::Key_Delete);
  EXPECT_EQ(field->text(), QStringLiteral("%1:s"));

  // end(false) moves the caret to the end without selecting; "!" gives "%1:s!", so the preview
  // becomes "Zkušební!".
  field->end(false);
  QTest::keyClicks(field, "!");
  EXPECT_EQ(preview->text(), QStringLiteral("Zkušební!"));
  EXPECT_EQ(TextColor(field), QColor(Qt::black)) << "red lasts until the next valid text";
  // A valid edit reaches Formats at once, before any save.
  EXPECT_EQ(Formats.Public, field->text());
}

TEST_F(SettingsDialog, AStoredFormatThatDoesNotApplyGivesWayToTheLastValidOneOfThisRun)
{
  // %9 is out of range, so the stored format does not apply.
  WriteSettings("[Zobrazeni]\nFormatZprav=%9:s\n");
  {
    auto first = Open();
    auto* field = Field<QLineEdit>(first.get(), "FormatZpravE");
    // Formats holds nothing valid yet, so the field starts empty and red.
    EXPECT_TRUE(field->text().isEmpty()) << "nothing valid yet in this run";
    EXPECT_EQ(TextColor(field), QColor(Qt::red));
    // This valid edit stays in Formats although this dialog closes without saving.
    field->setText(QStringLiteral("%2:s"));
  }
  auto second = Open();
  auto* field = Field<QLineEdit>(second.get(), "FormatZpravE");
  EXPECT_EQ(field->text(), QStringLiteral("%2:s")) << "the last valid format outlives its dialog";
  // Red again, since the stored format in the file still does not apply.
  EXPECT_EQ(TextColor(field), QColor(Qt::red));
}

TEST_F(SettingsDialog, TheColourChoosersColourIsSelectedAndSavedAsItsNumber)
{
  WriteSettings("[Klient]\nNick=Petr\n");
  auto dialog = Open();
  // When the colour chooser window appears, the driver picks (0, 128, 255) and accepts.
  TWindowDriver chooser("ColorDialog1", [](QWidget* window) {
    auto* colours = static_cast<QColorDialog*>(window);
    colours->setCurrentColor(QColor(0, 128, 255));
    colours->accept();
  });
  // A click on the sample frame opens the chooser.
  QTest::mouseClick(Field<QFrame>(dialog.get(), "Shape1"), Qt::LeftButton);
  ASSERT_TRUE(chooser.Acted());
  auto* box = Field<QComboBox>(dialog.get(), "ColorBox1");
  EXPECT_EQ(box->currentIndex(), 0) << "a colour not listed becomes the custom entry";
  EXPECT_EQ(Field<QFrame>(dialog.get(), "Shape1")->palette().color(QPalette::Window), QColor(0, 128, 255));
  ASSERT_TRUE(dialog->UlozClick());
  // (0, 128, 255) is written as $00FF8000: blue 255 in the FF byte, green 128 in the 80 byte, red
  // 0 in the lowest byte.
  EXPECT_EQ(File->ReadString("Klient", "Barva", ""), "$00FF8000");

  // A listed colour chosen there selects its own entry.
  TWindowDriver listed("ColorDialog1", [](QWidget* window) {
    // Pure red matches a listed colour, so its named entry is selected instead of the custom one.
    static_cast<QColorDialog*>(window)->setCurrentColor(QColor(255, 0, 0));
    static_cast<QColorDialog*>(window)->accept();
  });
  QTest::mouseClick(Field<QFrame>(dialog.get(), "Shape1"), Qt::LeftButton);
  ASSERT_TRUE(listed.Acted());
  EXPECT_EQ(box->currentText(), QStringLiteral("Red"));
}

TEST_F(SettingsDialog, AnEmptyNickOrAFileThatCannotBeWrittenSavesNothing)
{
  // A sub-folder, so the folder itself can later be turned into a plain file.
  const std::filesystem::path folder = Temp / "sub";
  std::filesystem::create_directories(folder);
  SettingsPath = folder / "Nastaveni.ini";
  WriteSettings("[Klient]\nNick=Petr\n");
  File = std::make_unique<Settings::TSettingsFile>(QString::fromStdString(SettingsPath.string()));
  auto dialog = Open();
  auto* nick = Field<QLineEdit>(dialog.get(), "NickE");
  // A nick of only spaces counts as empty: saving refuses, shows one message, and the file keeps
  // its exact bytes.
  nick->setText(QStringLiteral("  "));
  EXPECT_FALSE(dialog->UlozClick());
  ASSERT_EQ(Messages->Shown.size(), 1u);
  EXPECT_EQ(Messages->Shown[0].Caption, QStringLiteral("Nastavení"));
  EXPECT_EQ(FileText(SettingsPath), "[Klient]\nNick=Petr\n");

  // The folder becomes a plain file: no write can reach the settings any more (even for root).
  std::filesystem::remove_all(folder);
  // A plain file with the folder's name makes every write below it fail.
  std::ofstream(folder) << "x";
  nick->setText(QStringLiteral("Pavel"));
  EXPECT_FALSE(dialog->UlozClick());
  ASSERT_EQ(Messages->Shown.size(), 2u) << "one message box for the whole save";
  EXPECT_EQ(Messages->Shown[1].Caption, QStringLiteral("Chyba"));
  EXPECT_TRUE(Messages->Shown[1].Text.contains(QStringLiteral("Nelze uložit nastavení")))
      << Messages->Shown[1].Text.toStdString();
}

// The room fixture lets saving be checked against a live session and engine.
class SettingsInTheRoom : public TRoomFixture {};

TEST_F(SettingsInTheRoom, SavingWritesEveryKeyAndTheWindowAppliesThemAtOnce)
{
  StartRoomWindow();
  // The menu action opens the dialog; the driver sets every field and presses Uloz.
  TWindowDriver driver("NastaveniForm", [](QWidget* dialog) {
    dialog->findChild<QLineEdit*>(QStringLiteral("NickE"))->setText(QStringLiteral("Pavel"));
    // SelectColor picks a colour by number, as the chooser would.
    static_cast<TNastaveniForm*>(dialog)->SelectColor(0x00FF8000);
    dialog->findChild<QComboBox*>(QStringLiteral("TrayIkona"))->setCurrentIndex(7);
    dialog->findChild<QCheckBox*>(QStringLiteral("MinToTray"))->setChecked(true);
    dialog->findChild<QCheckBox*>(QStringLiteral("Smajlici"))->setChecked(false);
    dialog->findChild<QLineEdit*>(QStringLiteral("FormatZpravE"))->setText(QStringLiteral("%1:s říká %2:s"));
    dialog->findChild<QPushButton*>(QStringLiteral("Uloz"))->click();
  });
  Window->findChild<QAction*>(QStringLiteral("Nastaven91"))->trigger();
  ASSERT_TRUE(driver.Acted());

  // Exactly the saved keys, in one file the next start reads back.
  const std::string text = FileText(SettingsPath);
  // Eight "=" signs are the seven keys from SettingsValuesOf plus the plug-in path, which reads
  // back as empty below rather than as the "-" default.
  EXPECT_EQ(std::count(text.begin(), text.end(), '='), 8) << text;
  Settings::TSettingsFile file(QString::fromStdString(SettingsPath.string()));
  EXPECT_EQ(file.ReadString("Klient", "Nick", ""), "Pavel");
  EXPECT_EQ(file.ReadString("Klient", "Barva", ""), "$00FF8000");
  EXPECT_EQ(file.ReadInteger("Zobrazeni", "TrayIkona", -1), 7);
  EXPECT_EQ(file.ReadString("Zobrazeni", "MinToTray", ""), "1");
  EXPECT_EQ(file.ReadString("Zobrazeni", "Smajl", ""), "0");
  // The format is stored in the file's single-byte code page, the same bytes the window keeps as
  // its format.
  EXPECT_EQ(file.ReadString("Zobrazeni", "FormatZprav", ""), "%1:s \xF8\xED\x6B\xE1 %2:s");
  EXPECT_EQ(file.ReadString("Zobrazeni", "FormatSeptani", ""), "[%0:s] %1:s -> %3:s : %2:s");
  EXPECT_EQ(file.ReadString("Plug-in", "Cesta", "-"), "") << "no plug-in chosen";
  // IndexOfNick gives -1 until the engine knows the new nick.
  EXPECT_TRUE(WaitUntil([&] { return IndexOfNick("Pavel") != -1; })) << "the server sees the new nick";
  EXPECT_EQ(Window->StatusBar1->Text(1), QStringLiteral("Pavel"));
  EXPECT_EQ(Window->TrayIconIndex, 7);
  EXPECT_TRUE(Window->MinToTray);
  // Turning smileys off hides the smiley view.
  EXPECT_FALSE(Window->SmileyView->isVisible());
  EXPECT_EQ(Window->PublicFormat, "%1:s \xF8\xED\x6B\xE1 %2:s");

  Window->SendText(QStringLiteral("ahoj"));
  EXPECT_TRUE(WaitForLineFrom("127.0.0.1", "MSGahoj$#@$00FF8000")) << "the next message has the new colour";
}

TEST_F(SettingsInTheRoom, StornoWritesAndAppliesNothing)
{
  StartRoomWindow();
  // The file bytes and the format before the dialog, compared after Storno.
  const std::string before = FileText(SettingsPath);
  const std::string format = Window->PublicFormat;
  TWindowDriver driver("NastaveniForm", [](QWidget* dialog) {
    dialog->findChild<QLineEdit*>(QStringLiteral("NickE"))->setText(QStringLiteral("Pavel"));
    dialog->findChild<QLineEdit*>(QStringLiteral("FormatZpravE"))->setText(QStringLiteral("%2:s"));
    dialog->findChild<QCheckBox*>(QStringLiteral("Smajlici"))->setChecked(false);
    // Button2 is the Storno button.
    dialog->findChild<QPushButton*>(QStringLiteral("Button2"))->click();
  });
  Window->findChild<QAction*>(QStringLiteral("Nastaven91"))->trigger();
  ASSERT_TRUE(driver.Acted());
  EXPECT_EQ(FileText(SettingsPath), before);
  EXPECT_EQ(Window->Session->Nick, "Petr");
  EXPECT_EQ(Window->PublicFormat, format);
  EXPECT_TRUE(Window->SmileyView->isVisible());
}

}  // namespace
}  // namespace Testing
