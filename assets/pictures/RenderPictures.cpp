// Renders every picture of the client, at the sizes it is used in, as PNG files into one folder:
// render-pictures FOLDER. Run with QT_QPA_PLATFORM=offscreen where there is no display.
#include <cstdio>
#include <functional>

#include <QApplication>
#include <QDir>
#include <QPixmap>

#include "Artwork.h"
#include "DisguiseArt.h"
#include "PlugInArt.h"

namespace {

// Writes one picture as NAME.png in the folder; a failure is reported on stderr and returned, so
// main can render the rest and still fail at the end.
bool Save(const QDir& folder, const QString& name, const QPixmap& picture)
{
  const QString path = folder.filePath(name + QStringLiteral(".png"));
  if (!picture.save(path)) {
    std::fprintf(stderr, "render-pictures: cannot write %s\n", qPrintable(path));
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv)
{
  // The application object is created before the argument check because Qt needs a GUI application
  // before any QPixmap is painted.
  QApplication application(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: render-pictures FOLDER\n");
    return 2;
  }
  const QDir folder(QString::fromLocal8Bit(argv[1]));
  // mkpath also creates missing parents and succeeds when the folder already exists.
  if (!QDir().mkpath(folder.path()))
    return 1;
  // Every Save result is folded in with &=, so one failure gives exit code 1 while the remaining
  // pictures are still written.
  bool written = true;
  // Renders `paint` once per size and names each file stem-size; stem "chat" at size 32 gives
  // chat-32.png.
  const auto each = [&](const QString& stem, const std::function<QPixmap(int)>& paint, std::initializer_list<int> sizes) {
    for (int size : sizes)
      written &= Save(folder, QStringLiteral("%1-%2").arg(stem).arg(size), paint(size));
  };
  const char* const trayNames[] = {"antivir", "prehravac", "prohlizec", "lebka",
                                   "telefon", "smajl",     "mobil",     "globus"};
  // The count 8 matches trayNames; the first tray picture is saved as tray-0-antivir-16, -32 and
  // -48.
  for (int index = 0; index < 8; ++index)
    each(QStringLiteral("tray-%1-%2").arg(index).arg(QLatin1String(trayNames[index])),
         [index](int size) { return Windows::TrayPicture(index, size); }, {16, 32, 48});
  const char* const sectionNames[] = {"testy",      "ulohy",        "vysledky",  "nastaveni", "aktualizace",
                                      "disketa",    "encyklopedie", "informace", "napoveda"};
  for (int index = 0; index < 9; ++index)
    each(QStringLiteral("section-%1-%2").arg(index).arg(QLatin1String(sectionNames[index])),
         [index](int size) { return Windows::SectionPicture(index, size); }, {16});
  each(QStringLiteral("chat"), Windows::ChatLogo, {16, 32, 48, 64, 128, 256});
  each(QStringLiteral("server"), Windows::ServerArt, {49});
  each(QStringLiteral("disguise"), Windows::DisguiseLogo, {16, 32, 48});
  // The banners take a width and height instead of one size, so they are saved directly, with no
  // size in the name.
  written &= Save(folder, QStringLiteral("disguise-banner"), Windows::DisguiseBanner({260, 56}));
  written &= Save(folder, QStringLiteral("connect-banner"), Windows::ConnectBanner({217, 70}));
  each(QStringLiteral("plugin-puzzle"), Windows::PuzzleArt, {105});
  each(QStringLiteral("plugin-plug"), Windows::PlugArt, {40});
  return written ? 0 : 1;
}
