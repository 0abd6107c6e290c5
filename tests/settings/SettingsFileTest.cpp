// The settings file on real files, each test in a temporary folder of its own.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "SettingsFile.h"
#include "SettingsPath.h"

namespace {

using Settings::TSettingsFile;

// Format texts used as fallbacks; reading a missing key must return them byte for byte,
// placeholders included.
const std::string MessageFormat = "[%0:s] %1:s : %2:s";
const std::string WhisperFormat = "[%0:s] %1:s -> %3:s : %2:s";

// Writes exact bytes with no encoding step, so tests can plant Windows-1250 text or hand-made
// mistakes. An ASSERT here returns only from this helper, so the calling test goes on after a
// failed write.
void WriteRaw(const QString& path, const std::string& bytes)
{
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << file.errorString().toStdString();
  ASSERT_EQ(file.write(bytes.data(), static_cast<qint64>(bytes.size())), static_cast<qint64>(bytes.size()));
}

// Returns a marker text instead of failing, so a comparison shows plainly that the file could not
// be opened, for example when the path is a folder.
std::string ReadRaw(const QString& path)
{
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    return "<unreadable>";
  return file.readAll().toStdString();
}

// Lists every entry, hidden ones included, so a leftover temporary or lock file beside the
// settings file would show up in the comparisons.
std::vector<std::string> Entries(const QString& folder)
{
  std::vector<std::string> names;
  for (const QString& name : QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
    names.push_back(name.toStdString());
  return names;
}

// Each test gets its own QTemporaryDir, which is removed with its contents when the fixture is
// destroyed.
class SettingsFileTest : public testing::Test {
protected:
  // isValid is false when the temporary folder could not be created, and nothing else in the test
  // can work then.
  void SetUp() override { ASSERT_TRUE(Dir.isValid()); }
  QString PathOf(const QString& name) const { return Dir.filePath(name); }

  QTemporaryDir Dir;
};

// One file as a person or an older copy of the client left it: names in other letter cases, a
// comment, values that are no integers, keys the client reads missing.
class SettingsFileReadTest : public SettingsFileTest {
protected:
  // The file is written before TSettingsFile is constructed, so the object opens existing content.
  void SetUp() override
  {
    SettingsFileTest::SetUp();
    WriteRaw(PathOf("Nastaveni.ini"),
             "; upraveno ručně\n"
             "[Klient]\n"
             "Podpis=\n"
             "[ZOBRAZENI]\n"
             "trayikona=0x10\n"
             "Smajl=true\n"
             "Odstup=12abc\n"
             "Zvuk=-1\n"
             "Tichy=0\n"
             "BarvaPozadi=$00FF8000\n"
             "[Plug-in]\n"
             "Barva=nesmysl\n");
    File = std::make_unique<TSettingsFile>(PathOf("Nastaveni.ini"));
  }

  std::unique_ptr<TSettingsFile> File;
};

// One lookup: the section and key, the fallback passed in and the value expected; T is the type of
// both values.
template <typename T>
struct TReadCase {
  std::string Section;
  std::string Key;
  T Fallback;
  T Expected;
};

// Section and key names match in any letter case. A missing key or section gives the fallback, and
// numeric-looking values come back as the stored text, unparsed.
TEST_F(SettingsFileReadTest, Strings)
{
  const std::vector<TReadCase<std::string>> cases{
      {"Klient", "Nick", "System", "System"},
      {"Zobrazeni", "FormatZprav", MessageFormat, MessageFormat},
      {"Zobrazeni", "FormatSeptani", WhisperFormat, WhisperFormat},
      {"Plug-in", "Cesta", "", ""},
      {"Nikde", "Nick", "System", "System"},
      // an existing empty value is not a missing one
      {"Klient", "Podpis", "x", ""},
      {"KLIENT", "podpis", "x", ""},
      {"zobrazeni", "SMAJL", "", "true"},
      {"Zobrazeni", "TrayIkona", "", "0x10"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Section + "/" + c.Key);
    EXPECT_EQ(File->ReadString(c.Section, c.Key, c.Fallback), c.Expected);
  }
}

// Values follow the integer text rules: "0x10" is 16 and "$00FF8000" is 16744448. Texts that are
// not a whole integer ("12abc", "true", empty) give the fallback, as a missing key does.
TEST_F(SettingsFileReadTest, Integers)
{
  const std::vector<TReadCase<std::int32_t>> cases{
      {"Zobrazeni", "TrayIkona", 3, 16}, {"zobrazeni", "TRAYIKONA", 3, 16},
      {"Zobrazeni", "Zvuk", 0, -1},      {"Zobrazeni", "BarvaPozadi", 0, 16744448},
      {"Zobrazeni", "Odstup", 7, 7},     {"Zobrazeni", "Smajl", 7, 7},
      {"Klient", "Podpis", 5, 5},        {"Zobrazeni", "Chybi", 3, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Section + "/" + c.Key);
    EXPECT_EQ(File->ReadInteger(c.Section, c.Key, c.Fallback), c.Expected);
  }
}

// A Boolean is read from any integer text and is true when nonzero, so "-1" and "0x10" read as
// true and "0" reads as false.
TEST_F(SettingsFileReadTest, Booleans)
{
  const std::vector<TReadCase<bool>> cases{
      {"Zobrazeni", "MinToTray", false, false},
      {"Zobrazeni", "Chybi", true, true},
      {"Zobrazeni", "Zvuk", false, true},
      {"ZOBRAZENI", "zvuk", false, true},
      {"Zobrazeni", "Tichy", true, false},
      {"Zobrazeni", "TrayIkona", false, true},
      // words are no Boolean text here, so the fallback stands either way
      {"Zobrazeni", "Smajl", true, true},
      {"Zobrazeni", "Smajl", false, false},
      {"Zobrazeni", "Odstup", true, true},
      {"Klient", "Podpis", true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Section + "/" + c.Key + (c.Fallback ? " true" : " false"));
    EXPECT_EQ(File->ReadBool(c.Section, c.Key, c.Fallback), c.Expected);
  }
}

// Like TReadCase, except that the fallback is colour text and the result is a TColor value.
struct TColorCase {
  std::string Section;
  std::string Key;
  std::string Fallback;
  Protocol::TColor Expected;
};

// The fallback text is parsed only when the key is missing; it may be a name such as clRed or $
// hex, and an unknown fallback gives 0. A stored decimal or $ text is used as its 32 bits, so "-1"
// gives 0xFFFFFFFF, while "0x10", words and empty text give black.
TEST_F(SettingsFileReadTest, Colors)
{
  const std::vector<TColorCase> cases{
      {"Klient", "Barva", "clBlack", 0x00000000},
      {"Klient", "Barva", "clRed", 0x000000FF},
      {"Klient", "Barva", "$00FF8000", 0x00FF8000},
      {"Klient", "Barva", "nesmysl", 0x00000000},
      {"Zobrazeni", "BarvaPozadi", "clRed", 0x00FF8000},
      {"zobrazeni", "barvapozadi", "clRed", 0x00FF8000},
      {"Zobrazeni", "TrayIkona", "clRed", 0x00000000},  // "0x10" is no colour text
      {"Zobrazeni", "Zvuk", "clRed", 0xFFFFFFFF},
      // a stored text that is no colour is black, not the fallback
      {"Plug-in", "Barva", "clRed", 0x00000000},
      {"Klient", "Podpis", "clRed", 0x00000000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Section + "/" + c.Key + " " + c.Fallback);
    EXPECT_EQ(File->ReadColor(c.Section, c.Key, c.Fallback), c.Expected);
  }
}

// Writes every type into a fresh file, then checks the raw lines and reads them back through a
// second object. Booleans are stored as 1 and 0; 0x000000FF is stored as clRed and 0x00FF8000 as
// $00FF8000.
TEST_F(SettingsFileTest, WritesTypedValuesAsTexts)
{
  const QString path = PathOf("Nastaveni.ini");
  TSettingsFile file(path);
  file.WriteString("Klient", "Nick", "Pepa");
  file.WriteInteger("Zobrazeni", "TrayIkona", -3);
  file.WriteBool("Zobrazeni", "Smajl", true);
  file.WriteBool("Zobrazeni", "MinToTray", false);
  file.WriteColor("Klient", "Barva", 0x00FF8000);
  file.WriteColor("Klient", "BarvaPozadi", 0x000000FF);
  file.WriteString("Plug-in", "Cesta", "");

  // The lines are searched for rather than compared whole, so this test does not fix the order of
  // sections and keys.
  const std::string text = ReadRaw(path);
  for (const char* line : {"[Klient]\n", "Nick=Pepa\n", "[Zobrazeni]\n", "TrayIkona=-3\n", "Smajl=1\n", "MinToTray=0\n",
                           "Barva=$00FF8000\n", "BarvaPozadi=clRed\n", "[Plug-in]\n", "Cesta=\n"})
    EXPECT_NE(text.find(line), std::string::npos) << line << "in:\n" << text;

  const TSettingsFile again(path);
  EXPECT_EQ(again.ReadString("Klient", "Nick", "System"), "Pepa");
  EXPECT_EQ(again.ReadInteger("Zobrazeni", "TrayIkona", 3), -3);
  EXPECT_EQ(again.ReadBool("Zobrazeni", "Smajl", false), true);
  EXPECT_EQ(again.ReadBool("Zobrazeni", "MinToTray", true), false);
  EXPECT_EQ(again.ReadColor("Klient", "Barva", "clBlack"), 0x00FF8000u);
  EXPECT_EQ(again.ReadColor("Klient", "BarvaPozadi", "clBlack"), 0x000000FFu);
  EXPECT_EQ(again.ReadString("Plug-in", "Cesta", "x"), "");
}

// A write with names in other letter cases updates the existing key in place. The stored spelling
// of the section and key is kept and no line is added.
TEST_F(SettingsFileTest, NamesInAnotherCaseReplaceTheStoredKey)
{
  const QString path = PathOf("Nastaveni.ini");
  WriteRaw(path, "[Klient]\nNick=Pepa\n");
  TSettingsFile file(path);
  file.WriteString("KLIENT", "nick", "Jana");
  EXPECT_EQ(ReadRaw(path), "[Klient]\nNick=Jana\n");
}

// The nick's bytes are written and read back without any text conversion.
TEST_F(SettingsFileTest, Windows1250BytesPassThroughUnchanged)
{
  const QString path = PathOf("Nastaveni.ini");
  const std::string nick = "Pep\xE8\x9A\xEC\x8A";  // "PepčšěŠ" in Windows-1250
  TSettingsFile file(path);
  file.WriteString("Klient", "Nick", nick);
  EXPECT_EQ(ReadRaw(path), "[Klient]\nNick=" + nick + "\n");
  EXPECT_EQ(TSettingsFile(path).ReadString("Klient", "Nick", ""), nick);

  // The file is changed behind the object's back, and the next read through the same object sees
  // the new bytes, so reads go to the file each time.
  WriteRaw(path,
           "[Klient]\nNick=\xC8"
           "ert\n");
  EXPECT_EQ(file.ReadString("Klient", "Nick", ""),
            "\xC8"
            "ert");
}

// A missing file, even one under missing folders, reads as empty and is not created by reads. The
// first write creates the folders and the file and leaves nothing else beside it.
TEST_F(SettingsFileTest, MissingFileGivesFallbacksUntilTheFirstWriteCreatesIt)
{
  const QString folder = PathOf("a/b");
  const QString path = folder + "/Nastaveni.ini";
  TSettingsFile file(path);
  EXPECT_EQ(file.Path(), path);
  EXPECT_EQ(file.ReadString("Klient", "Nick", "System"), "System");
  EXPECT_EQ(file.ReadInteger("Zobrazeni", "TrayIkona", 3), 3);
  EXPECT_EQ(file.ReadColor("Klient", "Barva", "clBlack"), 0u);
  EXPECT_FALSE(QDir(PathOf("a")).exists()) << "reading created something";

  file.WriteString("Klient", "Nick", "Pepa");
  EXPECT_EQ(file.ReadString("Klient", "Nick", "System"), "Pepa");
  EXPECT_EQ(Entries(folder), std::vector<std::string>{"Nastaveni.ini"});
}

// Two objects on one file interleave their writes with a raw edit. Each write must start from the
// file's current content, so every change, the comment line at the top and the raw edit all
// survive, and only the settings file is left in the folder.
TEST_F(SettingsFileTest, SeesAndKeepsWhatAnotherWriterChanged)
{
  const QString path = PathOf("Nastaveni.ini");
  WriteRaw(path, "; upraveno ručně\n[Klient]\nNick=Pepa\n");
  TSettingsFile first(path);
  TSettingsFile second(path);
  EXPECT_EQ(first.ReadString("Klient", "Nick", ""), "Pepa");

  second.WriteInteger("Zobrazeni", "TrayIkona", 2);
  EXPECT_EQ(first.ReadInteger("Zobrazeni", "TrayIkona", 3), 2);
  first.WriteBool("Zobrazeni", "Smajl", false);
  WriteRaw(path, ReadRaw(path) + "[Plug-in]\nCesta=/opt/chat\n");  // a person with an editor
  second.WriteString("Klient", "Nick", "Jana");

  const TSettingsFile third(path);
  EXPECT_EQ(third.ReadString("Klient", "Nick", ""), "Jana");
  EXPECT_EQ(third.ReadInteger("Zobrazeni", "TrayIkona", 3), 2);
  EXPECT_EQ(third.ReadBool("Zobrazeni", "Smajl", true), false);
  EXPECT_EQ(third.ReadString("Plug-in", "Cesta", ""), "/opt/chat");
  EXPECT_EQ(ReadRaw(path).rfind("; upraveno ručně\n", 0), 0u) << ReadRaw(path);
  EXPECT_EQ(Entries(Dir.path()), std::vector<std::string>{"Nastaveni.ini"});
}

// When the path is a folder, the constructor throws std::runtime_error whose text contains the
// path.
TEST_F(SettingsFileTest, FolderAsThePathThrowsOnOpening)
{
  const QString path = PathOf("Nastaveni.ini");
  ASSERT_TRUE(QDir().mkdir(path));
  try {
    TSettingsFile file(path);
    FAIL() << "opened a folder";
  } catch (const std::runtime_error& error) {
    EXPECT_NE(std::string(error.what()).find(path.toStdString()), std::string::npos) << error.what();
  }
}

// The start of the message that a failed write throws, up to the reason.
std::string SaveFailure(const QString& path)
{
  return "Nelze uložit nastavení do souboru " + path.toStdString() + ": ";
}

// A write that must fail with the user's message: the path, then a reason.
void ExpectWriteFails(TSettingsFile& file)
{
  // The message must begin with SaveFailure's text and go on past it, so that a reason follows.
  try {
    file.WriteString("Klient", "Nick", "Jana");
    ADD_FAILURE() << "the write did not fail";
  } catch (const std::runtime_error& error) {
    const std::string message = error.what();
    EXPECT_EQ(message.rfind(SaveFailure(file.Path()), 0), 0u) << message;
    EXPECT_GT(message.size(), SaveFailure(file.Path()).size()) << "no reason given";
  }
}

// The parent of the settings path is a regular file, so no folder can be made there. The blocking
// file keeps its content and nothing else appears.
TEST_F(SettingsFileTest, WriteBelowARegularFileThrowsAndChangesNothing)
{
  const QString blocker = PathOf("soubor");
  WriteRaw(blocker, "obsah");
  TSettingsFile file(blocker + "/Nastaveni.ini");
  ExpectWriteFails(file);
  EXPECT_EQ(ReadRaw(blocker), "obsah");
  EXPECT_EQ(Entries(Dir.path()), std::vector<std::string>{"soubor"});
}

// The file is replaced by a folder after the object was made. Reads then fall back as for a
// missing file, and the failed write must leave the folder empty and in place.
TEST_F(SettingsFileTest, FileThatBecameUnreadableReadsAsMissingAndRefusesWrites)
{
  const QString path = PathOf("Nastaveni.ini");
  WriteRaw(path, "[Klient]\nNick=Pepa\n");
  TSettingsFile file(path);
  ASSERT_TRUE(QFile::remove(path));
  ASSERT_TRUE(QDir().mkdir(path));

  EXPECT_EQ(file.ReadString("Klient", "Nick", "System"), "System");
  ExpectWriteFails(file);
  EXPECT_TRUE(QFileInfo(path).isDir());
  EXPECT_EQ(Entries(path), std::vector<std::string>{});
  EXPECT_EQ(Entries(Dir.path()), std::vector<std::string>{"Nastaveni.ini"});
}

// Skipped when running as root, because permission bits do not stop root from writing.
TEST_F(SettingsFileTest, WriteIntoReadOnlyFolderThrowsAndKeepsTheOldFile)
{
  if (::geteuid() == 0)
    GTEST_SKIP() << "root writes into any folder";
  const QString folder = PathOf("jen-cteni");
  const QString path = folder + "/Nastaveni.ini";
  ASSERT_TRUE(QDir().mkdir(folder));
  WriteRaw(path, "[Klient]\nNick=Pepa\n");
  TSettingsFile file(path);
  // With only read and execute left, the old file can be read but no file can be created or
  // renamed in the folder.
  ASSERT_TRUE(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));

  ExpectWriteFails(file);
  // The entries are listed while the folder is still read-only. Write permission is then restored
  // so that QTemporaryDir can remove the folder at the end.
  const std::vector<std::string> entries = Entries(folder);
  QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  EXPECT_EQ(ReadRaw(path), "[Klient]\nNick=Pepa\n");
  EXPECT_EQ(entries, std::vector<std::string>{"Nastaveni.ini"});
}

// A line break in a value, section or key would start a new line in the file, such as a new
// section. Each one must throw std::invalid_argument and leave the file as it was.
TEST_F(SettingsFileTest, TextWithALineBreakIsRefused)
{
  const QString path = PathOf("Nastaveni.ini");
  WriteRaw(path, "[Klient]\nNick=Pepa\n");
  TSettingsFile file(path);
  for (const std::string value : {"Jana\n[Zobrazeni]", "Jana\rX=1", "\n"}) {
    SCOPED_TRACE(testing::PrintToString(value));
    EXPECT_THROW(file.WriteString("Klient", "Nick", value), std::invalid_argument);
  }
  EXPECT_THROW(file.WriteString("Klient\n", "Nick", "Jana"), std::invalid_argument);
  EXPECT_THROW(file.WriteString("Klient", "Ni\nck", "Jana"), std::invalid_argument);
  EXPECT_EQ(ReadRaw(path), "[Klient]\nNick=Pepa\n");
}

// Inputs to ChooseSettingsPath: an explicit path, the program's folder, whether that folder is
// writable, and the config home.
struct TPathCase {
  QString Explicit;
  QString ProgramDir;
  bool Writable;
  QString ConfigHome;
  QString Expected;
};

// An explicit path wins as given, even a relative one. Otherwise Nastaveni.ini goes beside a
// writable program folder, or into chat under the config home.
TEST(SettingsPathTest, ChoosesTheFile)
{
  const std::vector<TPathCase> cases{
      {"/tmp/jiny.ini", "/opt/chat", true, "/home/pepa/.config", "/tmp/jiny.ini"},
      {"relativni.ini", "/usr/bin", false, "/home/pepa/.config", "relativni.ini"},
      {"", "/home/pepa/chat", true, "/home/pepa/.config", "/home/pepa/chat/Nastaveni.ini"},
      {"", "/usr/bin", false, "/home/pepa/.config", "/home/pepa/.config/chat/Nastaveni.ini"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE((c.Explicit + " " + c.ProgramDir).toStdString());
    EXPECT_EQ(Settings::ChooseSettingsPath(c.Explicit, c.ProgramDir, c.Writable, c.ConfigHome).toStdString(),
              c.Expected.toStdString());
  }
}

// InstalledPlugInFolder is empty for a bare folder. Once PlugInFolderFromProgram's relative path
// is created under bin, it returns a path inside the prefix that ends in /chat/Plug-Ins.
TEST(SettingsPathTest, AnInstallIsKnownByItsPlugInFolderBesideTheProgramsFolder)
{
  const QTemporaryDir prefix;
  ASSERT_TRUE(prefix.isValid());
  const QString bin = prefix.filePath(QStringLiteral("bin"));
  ASSERT_TRUE(QDir().mkpath(bin));
  // A writable folder with no install around it: the build tree, a portable copy.
  EXPECT_TRUE(Settings::InstalledPlugInFolder(bin).isEmpty());
  ASSERT_TRUE(QDir(bin).mkpath(Settings::PlugInFolderFromProgram()));
  const QString installed = Settings::InstalledPlugInFolder(bin);
  EXPECT_FALSE(installed.isEmpty());
  // The prefix is made canonical because the result is compared as a canonical path.
  EXPECT_TRUE(installed.startsWith(QDir(prefix.path()).canonicalPath() + u'/')) << installed.toStdString();
  EXPECT_TRUE(installed.endsWith(QStringLiteral("/chat/Plug-Ins"))) << installed.toStdString();
}

// A relative XDG_CONFIG_HOME is ignored in favour of an absolute fallback. The variable is saved
// and then restored or unset, so later tests see the environment as it was.
TEST(SettingsPathTest, ConfigHomeTakesOnlyAnAbsoluteXdgFolder)
{
  const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
  const bool wasSet = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
  qputenv("XDG_CONFIG_HOME", "/srv/nastaveni");
  EXPECT_EQ(Settings::DefaultConfigHome().toStdString(), "/srv/nastaveni");
  qputenv("XDG_CONFIG_HOME", "relativni/slozka");
  const QString fallback = Settings::DefaultConfigHome();
  EXPECT_TRUE(QDir::isAbsolutePath(fallback)) << fallback.toStdString();
  EXPECT_FALSE(fallback.endsWith("relativni/slozka")) << fallback.toStdString();
  if (wasSet)
    qputenv("XDG_CONFIG_HOME", saved);
  else
    qunsetenv("XDG_CONFIG_HOME");
}

}  // namespace
