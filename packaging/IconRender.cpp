// chat-icons: paints the program's icon (the logo the windows use) into PNG files for the desktop's
// icon theme, so the installed icon is the same picture as the one in the title bar.
// Usage: chat-icons FOLDER SIZE...   writes FOLDER/SIZExSIZE/apps/chat.png for each size.
#include <cstdio>
#include <cstdlib>

#include <QDir>
#include <QGuiApplication>
#include <QPixmap>

#include "Artwork.h"

int main(int argc, char** argv)
{
  if (argc < 3) {
    std::fputs("usage: chat-icons FOLDER SIZE...\n", stderr);
    return 2;
  }
  QGuiApplication application(argc, argv);
  const QString root = QString::fromLocal8Bit(argv[1]);
  for (int i = 2; i < argc; ++i) {
    const int size = std::atoi(argv[i]);
    if (size <= 0 || size > 1024) {
      std::fprintf(stderr, "chat-icons: not a size: %s\n", argv[i]);
      return 2;
    }
    const QString folder = root + QStringLiteral("/%1x%1/apps").arg(size);
    if (!QDir().mkpath(folder) || !Windows::ChatLogo(size).save(folder + QStringLiteral("/chat.png"), "PNG")) {
      std::fprintf(stderr, "chat-icons: cannot write %s\n", qPrintable(folder));
      return 1;
    }
  }
  return 0;
}
