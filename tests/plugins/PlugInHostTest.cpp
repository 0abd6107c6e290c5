// The plug-in host in the main window on the offscreen platform, against a real engine: the
// chooser's listing and choice, the start-up probe and "Cesta", starting and its messages, and the
// unload request (event 1824) with the session's slots given back.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include "LineClient.h"
#include "PlugInHost.h"
#include "PluginSet.h"
#include "PlugInTesting.h"
#include "RoomFixture.h"
#include "WindowEvents.h"

namespace Testing {
namespace {

namespace fs = std::filesystem;

// Gives each test a fresh "Plug-Ins" folder under the room fixture's Temp and makes PlugInFolders
// hold just that folder. Tests that need a second folder append it before starting the window. The
// helpers read back what the window shows and holds: the start action's caption, integer counters
// kept as window properties, and the session's slots.
class PlugInHost : public TRoomFixture {
protected:
  void SetUp() override
  {
    // The room fixture's set-up runs first. Temp and PlugInFolders are used only after it.
    TRoomFixture::SetUp();
    Folder = Temp / "Plug-Ins";
    fs::create_directories(Folder);
    // This list replaces any earlier one, so the start-up probe and the chooser see only this
    // test's folder until a test appends another.
    PlugInFolders = {QString::fromStdString(Folder.string())};
  }

  // Copies test plug-ins into the folder: by their build names, or as "name=build name".
  void Install(std::initializer_list<const char*> names)
  {
    // Each name is copied as a std::string, so find and substr below work on plain bytes.
    for (const std::string name : names) {
      const auto equals = name.find('=');
      const std::string as = name.substr(0, equals);
      // For "a.so=nelibrary.so", equals is 4: the copy is named "a.so" and is made from
      // "nelibrary.so". Without '=', find gives npos and both parts are the whole name.
      // Overwriting lets a test install the same name again.
      const std::string from = equals == std::string::npos ? name : name.substr(equals + 1);
      fs::copy_file(fs::path(TEST_PLUGIN_DIR) / from, Folder / as, fs::copy_options::overwrite_existing);
    }
  }
  // The caption of the "SpustPlugIn" action, which the window builds from the chosen plug-in's
  // display name.
  QString Caption() const { return Window->Action(QStringLiteral("SpustPlugIn"))->text(); }
  // A property the window never set is an invalid QVariant, and toInt gives 0 for it, so a count
  // nobody has bumped reads as 0.
  int Count(const char* property) const { return Window->property(property).toInt(); }
  // Every slot of the session, by the type of what it holds.
  std::vector<std::string> SlotTypes() const
  {
    // target_type names the stored callable's type, and typeid(void) for an empty slot. Comparing
    // the twelve names shows whether a slot was replaced or put back, without calling any of them.
    const Windows::TSessionSlots s = Windows::TSessionSlots::Of(*Window->Session);
    return {s.OnMessage.target_type().name(),      s.OnStatus.target_type().name(),
            s.OnUsersChanged.target_type().name(), s.OnUserEvent.target_type().name(),
            s.OnNickRequired.target_type().name(), s.OnFileReceived.target_type().name(),
            s.OnServerLost.target_type().name(),   s.OnPluginData.target_type().name(),
            s.OnError.target_type().name(),        s.OnDisconnected.target_type().name(),
            s.OnSendProgress.target_type().name(), s.OnReceiveProgress.target_type().name()};
  }
  // Posts the unload event instead of sending it, so the window handles it from its event loop as
  // it would any request. The helper then waits until nothing runs. A failed ASSERT here returns
  // only from this helper, and the calling test goes on.
  void RequestUnload()
  {
    QCoreApplication::postEvent(Window.get(), new QEvent(Windows::PlugInUnloadEvent));
    ASSERT_TRUE(WaitUntil([&] { return !Window->PlugIns->Running(); })) << "the plug-in was not unloaded";
  }

  // The first and, unless a test appends more, only plug-in folder.
  fs::path Folder;
};

// The five libraries cover one without "Info", one without "Init", two with the same display name
// in different letter case, and a file that is no library.
TEST_F(PlugInHost, TheChooserListsPlugInsWithANameAndChoosesByIt)
{
  Install({"bezinfo.so", "bezinit.so", "dobry.so", "dvojnik.so", "nelibrary.so"});
  Windows::TPlugInSetting dialog(nullptr, PlugInFolders);
  // Neither the library without "Info" nor the file that is no library is listed.
  EXPECT_EQ(dialog.Listed().FileNames, (QStringList{"bezinit.so", "dobry.so", "dvojnik.so"}));
  // The names shown follow the listed files' order, not the alphabetical order of the names
  // themselves.
  QStringList shown;
  for (int i = 0; i < dialog.ListBox1->count(); ++i)
    shown << dialog.ListBox1->item(i)->text();
  EXPECT_EQ(shown, (QStringList{QStringLiteral("Bez Init"), QStringLiteral("Zkušební"), QStringLiteral("zkušební")}));

  // The file is matched regardless of letter case, and the edit field then shows that file's
  // display name.
  dialog.SelectFile(QStringLiteral("DVOJNIK.SO"));
  EXPECT_EQ(dialog.Edit1->text(), QStringLiteral("zkušební"));
  // The two share a name: choosing either chooses the first.
  EXPECT_EQ(dialog.ChosenFile(), QStringLiteral("dobry.so"));
  dialog.SelectFile(QStringLiteral("bezinfo.so"));
  EXPECT_EQ(dialog.Edit1->text(), QStringLiteral("zkušební")) << "a file not listed changes nothing";

  // Choosing a row shows its file name in Label3.
  dialog.ListBox1->setCurrentRow(0);
  EXPECT_EQ(dialog.Label3->text(), QStringLiteral("bezinit.so"));
  // The chooser's picture is saved for inspection; the test only checks that saving succeeded.
  fs::create_directories(CHAT_SCREENSHOT_DIR);
  EXPECT_TRUE(dialog.grab().save(QStringLiteral(CHAT_SCREENSHOT_DIR "/plugin-chooser.png")));
  // Button2 copies the current row's name into the edit field, and the choice follows that name.
  dialog.Button2->click();
  EXPECT_EQ(dialog.Edit1->text(), QStringLiteral("Bez Init"));
  EXPECT_EQ(dialog.ChosenFile(), QStringLiteral("bezinit.so"));
  // A typed name that matches no listed display name chooses no file at all.
  dialog.Edit1->setText(QStringLiteral("Dáma"));
  EXPECT_EQ(dialog.ChosenFile(), QString());

  // Embedded in the settings dialog's page: no border of its own, no "Zavřít".
  QWidget page;
  auto* embedded = new Windows::TPlugInSetting(nullptr, PlugInFolders);  // the page owns it
  // Embed reparents the chooser into the page, so it stops being a window of its own.
  embedded->Embed(&page);
  EXPECT_FALSE(embedded->isWindow());
  EXPECT_EQ(embedded->parentWidget(), &page);
  EXPECT_TRUE(embedded->Button1->isHidden());
}

TEST_F(PlugInHost, TheStartUpProbeTakesTheFirstLibraryAndNamesTheAction)
{
  // One start-up case: the libraries in the folder, the "Cesta" key before start, and the key and
  // caption the probe should leave.
  struct TRow {
    const char* Name;
    std::vector<const char*> Libraries;
    std::string Cesta;  // before; "-" for no key
    std::string CestaAfter;
    QString Caption;
  };
  // Only a plain file name in "Cesta" gets its "Info" run. In "a folder part", the value is kept
  // but the caption has no name. When the folder holds nothing, "Cesta" is still written, as an
  // empty value.
  const TRow rows[] = {
      {"first of two, even without Info", {"bezinfo.so", "dobry.so"}, "-", "bezinfo.so", QStringLiteral("Spusť")},
      {"first of two, even no library", {"a.so=nelibrary.so", "dobry.so"}, "-", "a.so", QStringLiteral("Spusť")},
      {"the only one", {"dobry.so"}, "-", "dobry.so", QStringLiteral("Spusť Zkušební")},
      {"empty key", {"dobry.so"}, "", "dobry.so", QStringLiteral("Spusť Zkušební")},
      {"the one chosen", {"bezinit.so", "dobry.so"}, "dobry.so", "dobry.so", QStringLiteral("Spusť Zkušební")},
      {"a folder part", {"dobry.so"}, "../Plug-Ins/dobry.so", "../Plug-Ins/dobry.so", QStringLiteral("Spusť")},
      {"none in the folder", {}, "-", "", QStringLiteral("Spusť")},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Name);
    // The folder is emptied for each row, so no library from an earlier row is left in it.
    fs::remove_all(Folder);
    fs::create_directories(Folder);
    for (const char* library : row.Libraries)
      Install({library});
    // "-" in Cesta means the whole [Plug-in] section is left out, which is not the same as an
    // empty key.
    WriteSettings("[Klient]\nNick=Petr\n" +
                  (row.Cesta == "-" ? std::string() : "[Plug-in]\nCesta=" + row.Cesta + "\n"));
    StartRoomWindow();
    EXPECT_EQ(Caption(), row.Caption);
    // The probe's choice is both kept on the window and written back to the settings file.
    EXPECT_EQ(Window->PlugInFile.toStdString(), row.CestaAfter);
    EXPECT_EQ(Window->SettingsFile->ReadString("Plug-in", "Cesta", ""), row.CestaAfter);
    // The window is destroyed so the next row starts a new one. Waiting for the room to drop back
    // to three clients keeps this row's Petr from meeting the next one.
    Window.reset();
    ASSERT_TRUE(WaitForClients(3)) << "Petr has not left";
  }
}

TEST_F(PlugInHost, StartingSaysWhatIsWrong)
{
  Install({"bezinit.so", "nelibrary.so", "padajici.so", "dobry.so"});
  StartRoomWindow();
  struct TRow {
    const char* File;
    QString Starts;      // the message's text starts so
    const char* Reason;  // and holds this
  };
  // An empty name, a missing file and a name with a folder part all give the same "does not exist"
  // message. An empty Reason passes any text, since every string contains the empty string.
  const TRow rows[] = {
      {"", QStringLiteral("Cesta k plug-inu neexistuje"), ""},
      {"chybi.so", QStringLiteral("Cesta k plug-inu neexistuje"), ""},
      {"../Plug-Ins/dobry.so", QStringLiteral("Cesta k plug-inu neexistuje"), ""},
      {"bezinit.so", QStringLiteral("Chybný plug-in!\n"), "Init"},
      {"nelibrary.so", QStringLiteral("Chybný plug-in!\n"), "nelibrary.so"},
      {"padajici.so", QStringLiteral("Chybný plug-in!\n"), "zkouška selhání"},
  };
  // Slot types before any start; no failed start may leave a slot replaced.
  const std::vector<std::string> original = SlotTypes();
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.File);
    // Messages are cleared per row, so exactly one message must come from this row's start.
    Messages->Shown.clear();
    Window->PlugInFile = QString::fromUtf8(row.File);
    Window->Action(QStringLiteral("SpustPlugIn"))->trigger();
    ASSERT_EQ(Messages->Shown.size(), 1u);
    EXPECT_EQ(Messages->Shown[0].Caption, QStringLiteral("Plug-in"));
    EXPECT_EQ(Messages->Shown[0].Icon, QMessageBox::Critical);
    EXPECT_TRUE(Messages->Shown[0].Text.startsWith(row.Starts)) << Messages->Shown[0].Text.toStdString();
    EXPECT_TRUE(Messages->Shown[0].Text.contains(QString::fromUtf8(row.Reason)))
        << Messages->Shown[0].Text.toStdString();
    EXPECT_FALSE(Window->PlugIns->Running());
    EXPECT_EQ(SlotTypes(), original);
  }
  // The one that threw in "Init" was ended as if it had asked: "Done", slots back, unloaded.
  EXPECT_EQ(Count("plugin.init"), 1);
  EXPECT_EQ(Count("plugin.done"), 1);
  // Mapped tells whether the library is still mapped into the process: padajici.so must be gone
  // after its failed Init.
  EXPECT_FALSE(Mapped(Folder / "padajici.so"));

  // One plug-in at a time: a second start runs no second "Init".
  Messages->Shown.clear();
  // A clean start shows no message and leaves the plug-in running.
  Window->PlugInFile = QStringLiteral("dobry.so");
  Window->Action(QStringLiteral("SpustPlugIn"))->trigger();
  ASSERT_TRUE(Window->PlugIns->Running());
  EXPECT_TRUE(Messages->Shown.empty());
  Window->Action(QStringLiteral("SpustPlugIn"))->trigger();
  // Two: one from padajici.so above and one from the first dobry.so start. The second trigger only
  // shows the "already running" message.
  EXPECT_EQ(Count("plugin.init"), 2);
  ASSERT_EQ(Messages->Shown.size(), 1u);
  EXPECT_TRUE(Messages->Shown[0].Text.contains(QStringLiteral("už běží"))) << Messages->Shown[0].Text.toStdString();
}

// Turning on others_write for the folder must stop the probe, the chooser's listing and the start
// alike.
TEST_F(PlugInHost, AFolderAnybodyCanWriteToLoadsNothing)
{
  Install({"dobry.so"});
  WriteSettings("[Klient]\nNick=Petr\n[Plug-in]\nCesta=dobry.so\n");
  fs::permissions(Folder, fs::perms::others_write, fs::perm_options::add);
  StartRoomWindow();
  EXPECT_EQ(Caption(), QStringLiteral("Spusť")) << "its \"Info\" was not run";
  // The chooser refuses to run any library from such a folder, so nothing is listed.
  EXPECT_TRUE(Windows::TPlugInSetting(nullptr, PlugInFolders).Listed().FileNames.isEmpty());
  Window->Action(QStringLiteral("SpustPlugIn"))->trigger();
  EXPECT_FALSE(Window->PlugIns->Running());
  // The refusal comes before any library is opened, so "Init" never ran and nothing is mapped.
  EXPECT_EQ(Count("plugin.init"), 0);
  EXPECT_FALSE(Mapped(Folder / "dobry.so"));
  ASSERT_EQ(Messages->Shown.size(), 1u);
  EXPECT_EQ(Messages->Shown[0].Text,
            QStringLiteral("Chybný plug-in!\nsložka plug-inu je zapisovatelná pro všechny uživatele"));

  // Once the permission is taken back, the next start loads. The check is made again at each
  // start, not kept from start-up.
  fs::permissions(Folder, fs::perms::others_write, fs::perm_options::remove);
  Window->Action(QStringLiteral("SpustPlugIn"))->trigger();
  EXPECT_TRUE(Window->PlugIns->Running());
}

TEST_F(PlugInHost, SeveralFoldersAreOneListAndTheEarlierFolderWins)
{
  // The user's folder first, then the installed one, where "dobry.so" is another library: the
  // user's copy must shadow it in the probe, the chooser and the start.
  const fs::path installed = Temp / "lib" / "Plug-Ins";
  fs::create_directories(installed);
  // Under the shared name dobry.so sits a copy of bezinit.so. Its "Info" would give a different
  // display name, so the caption shows which copy was probed.
  fs::copy_file(fs::path(TEST_PLUGIN_DIR) / "bezinit.so", installed / "dobry.so");
  fs::copy_file(fs::path(TEST_PLUGIN_DIR) / "dvojnik.so", installed / "dvojnik.so");
  Install({"dobry.so"});
  PlugInFolders << QString::fromStdString(installed.string());
  WriteSettings("[Klient]\nNick=Petr\n[Plug-in]\nCesta=dobry.so\n");
  StartRoomWindow();
  // "Zkušební" is the user's dobry.so. Had the installed copy been probed, the caption would read
  // "Spusť Bez Init".
  EXPECT_EQ(Caption(), QStringLiteral("Spusť Zkušební"));

  const Windows::TPlugInSetting chooser(nullptr, PlugInFolders);
  // The shared name is listed once, with the user's display name.
  EXPECT_EQ(chooser.Listed().FileNames, (QStringList{"dobry.so", "dvojnik.so"}));
  EXPECT_EQ(chooser.Listed().DisplayNames, (QStringList{QStringLiteral("Zkušební"), QStringLiteral("zkušební")}));

  Window->Action(QStringLiteral("SpustPlugIn"))->trigger();
  ASSERT_TRUE(Window->PlugIns->Running());
  EXPECT_TRUE(Mapped(Folder / "dobry.so"));
  EXPECT_FALSE(Mapped(installed / "dobry.so"));
  // Only one plug-in runs at a time, so the first is unloaded before dvojnik.so is started.
  RequestUnload();
  Window->PlugInFile = QStringLiteral("dvojnik.so");
  Window->Action(QStringLiteral("SpustPlugIn"))->trigger();
  ASSERT_TRUE(Window->PlugIns->Running()) << "a plug-in only in the later folder starts from there";
  EXPECT_TRUE(Mapped(installed / "dvojnik.so"));
  EXPECT_TRUE(Messages->Shown.empty());
}

TEST_F(PlugInHost, TheChooserFromTheMenuSetsTheChoiceTheCaptionAndCesta)
{
  Install({"bezinfo.so", "dobry.so"});
  WriteSettings("[Klient]\nNick=Petr\n[Plug-in]\nCesta=dobry.so\n");
  StartRoomWindow();
  struct TRow {
    const char* Name;
    // Runs on the open chooser before the test clicks "Zavřít" (Button1).
    std::function<void(Windows::TPlugInSetting&)> Act;
    QString File;
    QString Caption;
  };
  // Closing with a typed name keeps that text for the caption. The file follows the typed name,
  // matched regardless of letter case, or is empty when nothing matches.
  const TRow rows[] = {
      // Closed without "Nastav": the current plug-in stays.
      {"closed as it was", [](Windows::TPlugInSetting&) {}, QStringLiteral("dobry.so"),
       QStringLiteral("Spusť Zkušební")},
      {"typed in another letter case", [](Windows::TPlugInSetting& d) { d.Edit1->setText(QStringLiteral("ZKUŠEBNÍ")); },
       QStringLiteral("dobry.so"), QStringLiteral("Spusť ZKUŠEBNÍ")},
      {"typed a name not listed", [](Windows::TPlugInSetting& d) { d.Edit1->setText(QStringLiteral("Dáma")); },
       QString(), QStringLiteral("Spusť Dáma")},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Name);
    // Each row starts from dobry.so again, since a row may have emptied the choice.
    Window->PlugInFile = QStringLiteral("dobry.so");
    // The driver's callback gets the shown window with this object name, while
    // NastavenPlugin1Click has it open.
    TWindowDriver driver("PlugInSetting", [&](QWidget* widget) {
      auto* dialog = static_cast<Windows::TPlugInSetting*>(widget);
      // The chooser opens with the current file's display name already in the field.
      EXPECT_EQ(dialog->Edit1->text(), QStringLiteral("Zkušební"));
      row.Act(*dialog);
      dialog->Button1->click();
    });
    Window->NastavenPlugin1Click();
    // Acted guards against the callback never having run, which would leave every check inside it
    // unmade.
    ASSERT_TRUE(driver.Acted());
    EXPECT_EQ(Window->PlugInFile, row.File);
    EXPECT_EQ(Caption(), row.Caption);
    // A default of "-" tells a missing key from an empty one: an unmatched name writes an empty
    // Cesta.
    EXPECT_EQ(Window->SettingsFile->ReadString("Plug-in", "Cesta", "-"), row.File.toStdString());
  }

  // The current one has no "Info": the field stays empty, and closing empties the choice.
  Window->PlugInFile = QStringLiteral("bezinfo.so");
  TWindowDriver driver("PlugInSetting", [&](QWidget* widget) {
    auto* dialog = static_cast<Windows::TPlugInSetting*>(widget);
    EXPECT_EQ(dialog->Edit1->text(), QString());
    dialog->Button1->click();
  });
  Window->NastavenPlugin1Click();
  ASSERT_TRUE(driver.Acted());
  EXPECT_EQ(Window->PlugInFile, QString());
  EXPECT_EQ(Window->SettingsFile->ReadString("Plug-in", "Cesta", "-"), "");
}

TEST_F(PlugInHost, TheSettingsDialogsPlugInTabChoosesOnlyWithUloz)
{
  Install({"dobry.so", "bezinit.so"});
  WriteSettings("[Klient]\nNick=Petr\n[Plug-in]\nCesta=dobry.so\n");
  StartRoomWindow();
  // Opens the settings dialog from its menu action, types "Bez Init" into its embedded chooser,
  // and leaves it by the named button.
  const auto openAndChoose = [&](const char* button) {
    TWindowDriver driver("NastaveniForm", [&](QWidget* dialog) {
      auto* chooser = dialog->findChild<Windows::TPlugInSetting*>();
      ASSERT_NE(chooser, nullptr);
      // The chooser lives on the dialog's page TabSheet2, not in a window of its own.
      EXPECT_EQ(chooser->parentWidget()->objectName(), QStringLiteral("TabSheet2"));
      EXPECT_FALSE(chooser->Button1->isVisible()) << "no \"Zavřít\" of its own";
      EXPECT_EQ(chooser->Edit1->text(), QStringLiteral("Zkušební")) << "the current plug-in preselected";
      chooser->Edit1->setText(QStringLiteral("Bez Init"));
      dialog->findChild<QPushButton*>(QLatin1String(button))->click();
    });
    Window->findChild<QAction*>(QStringLiteral("Nastaven91"))->trigger();
    EXPECT_TRUE(driver.Acted());
  };
  // Storno leaves the file, the key and the caption as they were, although a name was typed.
  openAndChoose("Button2");  // Storno
  EXPECT_EQ(Window->PlugInFile, QStringLiteral("dobry.so"));
  EXPECT_EQ(Window->SettingsFile->ReadString("Plug-in", "Cesta", "-"), "dobry.so");
  EXPECT_EQ(Caption(), QStringLiteral("Spusť Zkušební"));

  // Uloz takes the typed name, so the file, the settings key and the caption all change to
  // bezinit.so.
  openAndChoose("Uloz");
  EXPECT_EQ(Window->PlugInFile, QStringLiteral("bezinit.so"));
  EXPECT_EQ(Window->SettingsFile->ReadString("Plug-in", "Cesta", "-"), "bezinit.so");
  EXPECT_EQ(Caption(), QStringLiteral("Spusť Bez Init"));
}

TEST_F(PlugInHost, WithoutAPlugInDataIsAnsweredOff)
{
  StartRoomWindow();
  // Plug-in data sent to the window while no plug-in runs is answered with "OFF".
  Room[0]->Send("CBEPetr$#@PISKVORKY VYZVA");
  EXPECT_TRUE(WaitForLineFrom("127.0.0.1", "CBEAnn$#@OFF"));
}

TEST_F(PlugInHost, AnUnloadRequestGivesEverySlotBackAndUnloads)
{
  Install({"dobry.so"});
  StartRoomWindow();
  const std::vector<std::string> before = SlotTypes();
  Window->Action(QStringLiteral("SpustPlugIn"))->trigger();
  ASSERT_TRUE(Window->PlugIns->Running());
  // While the plug-in runs, it holds at least one of the session's slots.
  EXPECT_NE(SlotTypes(), before);
  EXPECT_TRUE(Mapped(Folder / "dobry.so"));
  // dobry.so answers plug-in data by echoing it, which shows that the data reaches it.
  Room[0]->Send("CBEPetr$#@hra");
  EXPECT_TRUE(WaitForLineFrom("127.0.0.1", "CBEAnn$#@ECHO hra"));

  RequestUnload();
  EXPECT_EQ(Count("plugin.done"), 1);
  EXPECT_EQ(SlotTypes(), before);
  // An empty std::function converts to false, so the plug-in data slot is cleared, not just
  // swapped for another handler.
  EXPECT_FALSE(Window->Session->OnPluginData);
  EXPECT_FALSE(Mapped(Folder / "dobry.so"));
  // Nothing is kept loaded, since dobry.so left no window behind.
  EXPECT_TRUE(Window->PlugIns->KeptLoaded().isEmpty());
  // The main window's own handler is back: a newcomer shows in its list.
  auto dana = Join("Dana", "127.0.0.9");
  EXPECT_TRUE(WaitUntil([&] { return Window->Uzivatele->count() == 4; }));
  // And the channel answers as without a plug-in.
  Room[0]->Send("CBEPetr$#@hra");
  EXPECT_TRUE(WaitForLineFrom("127.0.0.1", "CBEAnn$#@OFF"));

  // A second request, with nothing running, changes nothing; the plug-in starts again.
  QCoreApplication::postEvent(Window.get(), new QEvent(Windows::PlugInUnloadEvent));
  // Starting again after the extra request works, and its "Init" runs anew.
  Window->Action(QStringLiteral("SpustPlugIn"))->trigger();
  EXPECT_TRUE(Window->PlugIns->Running());
  // The first start and this one.
  EXPECT_EQ(Count("plugin.init"), 2);
  RequestUnload();
  EXPECT_EQ(Count("plugin.done"), 2);
}

TEST_F(PlugInHost, ARequestFromInsideInitWaitsUntilInitHasReturned)
{
  // netrpelivy.so asks to be unloaded from inside its own "Init".
  Install({"netrpelivy.so"});
  StartRoomWindow();
  Window->Action(QStringLiteral("SpustPlugIn"))->trigger();
  ASSERT_TRUE(WaitUntil([&] { return !Window->PlugIns->Running(); }));
  // "plugin.doneInInit" would count a "Done" run while "Init" was still on the stack; it must stay
  // 0, with "Done" run once afterwards.
  EXPECT_EQ(Count("plugin.doneInInit"), 0) << "unloaded while its Init ran";
  EXPECT_EQ(Count("plugin.done"), 1);
  EXPECT_FALSE(Mapped(Folder / "netrpelivy.so"));
}

TEST_F(PlugInHost, APlugInThatLeavesAWindowBehindStaysLoaded)
{
  // One window of a class of the plug-in's own, one plain Qt window it made and left shown.
  Install({"zustava.so", "nechava.so"});
  StartRoomWindow();
  const std::vector<std::string> before = SlotTypes();
  // zustava.so leaves a window of its own class, nechava.so a plain Qt window; both must keep
  // their library mapped.
  for (const char* library : {"zustava.so", "nechava.so"}) {
    SCOPED_TRACE(library);
    Window->PlugInFile = QString::fromLatin1(library);
    Window->Action(QStringLiteral("SpustPlugIn"))->trigger();
    ASSERT_TRUE(Window->PlugIns->Running());
    RequestUnload();
    // The window's code may be the library's: unloading could crash the next paint.
    EXPECT_TRUE(Mapped(Folder / library));
    // KeptLoaded records the full path of each library the host would not unload.
    EXPECT_TRUE(Window->PlugIns->KeptLoaded().contains(QString::fromStdString((Folder / library).string())));
    // The log must say that the plug-in ended and that its library stays loaded.
    WaitForLine(QStringLiteral(".*%1 skončil.*zůstane načtená.*").arg(QString::fromLatin1(library)));
    // The last top-level widget named "LeftBehind" is taken.
    QWidget* left = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets())
      if (widget->objectName() == QLatin1String("LeftBehind"))
        left = widget;
    ASSERT_NE(left, nullptr);
    // The left window can still be painted after the unload, so its code is still there.
    EXPECT_FALSE(left->grab().isNull());
    EXPECT_EQ(SlotTypes(), before);
    // Deleting it keeps the next library's search from finding this window.
    delete left;
  }
}

}  // namespace
}  // namespace Testing
